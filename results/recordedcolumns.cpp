#include "results/recordedcolumns.h"

namespace {

constexpr RecordedColumn<RecordedRun> RunColumns[] = {
    {"id", ColumnKind::Text, &RecordedRun::id},
    {"plan_name", ColumnKind::Text, &RecordedRun::planName},
    {"plan_hash", ColumnKind::Text, &RecordedRun::planHash},
    {"unit", ColumnKind::Text, &RecordedRun::unit},
    {"station", ColumnKind::Text, &RecordedRun::station},
    {"socket", ColumnKind::Integer, &RecordedRun::socket},
    {"port", ColumnKind::Text, &RecordedRun::port},
    {"started_at", ColumnKind::Time, &RecordedRun::startedAt},
    {"ended_at", ColumnKind::Time, &RecordedRun::endedAt},
    {"duration_ms", ColumnKind::Milliseconds, &RecordedRun::durationMs},
    {"verdict", ColumnKind::Text, &RecordedRun::verdict},
    {"first_failed_step", ColumnKind::Integer, &RecordedRun::firstFailedStep},
    {"first_failed_name", ColumnKind::Text, &RecordedRun::firstFailedName},
    {"program_version", ColumnKind::Text, &RecordedRun::programVersion},
};

constexpr RecordedColumn<RecordedStep> StepColumns[] = {
    {"run_id", ColumnKind::Text, std::monostate()},
    {"number", ColumnKind::Integer, &RecordedStep::number},
    {"name", ColumnKind::Text, &RecordedStep::name},
    {"action", ColumnKind::Text, &RecordedStep::action},
    {"outcome", ColumnKind::Text, &RecordedStep::outcome},
    {"expected", ColumnKind::Text, &RecordedStep::expected},
    {"read", ColumnKind::Text, &RecordedStep::read},
    {"mismatches", ColumnKind::Text, &RecordedStep::mismatches},
    {"message", ColumnKind::Text, &RecordedStep::message},
    {"reads", ColumnKind::Integer, &RecordedStep::reads},
    {"duration_ms", ColumnKind::Milliseconds, &RecordedStep::durationMs},
};

template <typename Recorded, typename Part>
QStringList listed(std::span<const RecordedColumn<Recorded>> columns, Part part)
{
    QStringList list;
    for (const RecordedColumn<Recorded> &column : columns)
        list << part(column);
    return list;
}

template <typename Recorded>
QStringList namesOf(std::span<const RecordedColumn<Recorded>> columns)
{
    return listed(columns, [](const RecordedColumn<Recorded> &column) { return QString::fromLatin1(column.name); });
}

template <typename Recorded>
QStringList postgresqlTypesOf(std::span<const RecordedColumn<Recorded>> columns)
{
    return listed(columns, [](const RecordedColumn<Recorded> &column) {
        return RecordedColumns::sqlType(column.kind, ResultsDialect::Postgresql);
    });
}

} // namespace

namespace RecordedColumns {

std::span<const RecordedColumn<RecordedRun>> ofRuns()
{
    return RunColumns;
}

std::span<const RecordedColumn<RecordedStep>> ofSteps()
{
    return StepColumns;
}

const QStringList &runs()
{
    static const QStringList names = namesOf(ofRuns());
    return names;
}

const QStringList &steps()
{
    static const QStringList names = namesOf(ofSteps());
    return names;
}

const QStringList &runTypes()
{
    static const QStringList types = postgresqlTypesOf(ofRuns());
    return types;
}

const QStringList &stepTypes()
{
    static const QStringList types = postgresqlTypesOf(ofSteps());
    return types;
}

QString sqlType(ColumnKind kind, ResultsDialect dialect)
{
    const bool sqlite = dialect == ResultsDialect::Sqlite;
    switch (kind) {
    case ColumnKind::Text:
        return QStringLiteral("TEXT");
    case ColumnKind::Integer:
        return QStringLiteral("INTEGER");
    case ColumnKind::Time:
        return sqlite ? QStringLiteral("TEXT") : QStringLiteral("TIMESTAMPTZ");
    case ColumnKind::Milliseconds:
        break;
    }
    return sqlite ? QStringLiteral("INTEGER") : QStringLiteral("BIGINT");
}

} // namespace RecordedColumns
