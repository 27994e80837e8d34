#include "results/recordedrun.h"

#include "plans/planrecord.h"

#include <QUuid>

namespace {

// Qt's drivers bind a null QString as NULL: every text column is NOT NULL, an empty text is "".
QVariant text(const QString &value)
{
    return value.isNull() ? QVariant(QStringLiteral("")) : QVariant(value);
}


RecordedStep recordedStep(const StepResult &result)
{
    RecordedStep step;
    step.number = result.number;
    step.name = result.name;
    step.action = result.action;
    step.outcome = outcomeKey(result.outcome);
    step.expected = result.expected;
    step.read = result.read ? result.read->text() : QString();
    QStringList mismatches;
    for (const Mismatch &mismatch : result.mismatches)
        mismatches << mismatch.text();
    step.mismatches = mismatches.join(QStringLiteral("; "));
    step.message = result.message;
    step.reads = result.reads;
    step.durationMs = result.ms;
    return step;
}

} // namespace

namespace {

struct Column
{
    const char *name;
    const char *postgresqlType; // of the table's column, for a whole column of values at once
};

// The columns in the order of runValues and stepValues.
constexpr Column RunColumns[] = {
    {"id", "text"},           {"plan_name", "text"},  {"plan_hash", "text"},       {"unit", "text"},
    {"station", "text"},      {"socket", "integer"},  {"port", "text"},            {"started_at", "timestamptz"},
    {"ended_at", "timestamptz"}, {"duration_ms", "bigint"}, {"verdict", "text"}, {"first_failed_step", "integer"},
    {"first_failed_name", "text"}, {"program_version", "text"},
};
constexpr Column StepColumns[] = {
    {"run_id", "text"},    {"number", "integer"},    {"name", "text"},    {"action", "text"},
    {"outcome", "text"},   {"expected", "text"},     {"read", "text"},    {"mismatches", "text"},
    {"message", "text"},   {"reads", "integer"},     {"duration_ms", "bigint"},
};

template <std::size_t N>
QStringList field(const Column (&columns)[N], const char *Column::*part)
{
    QStringList list;
    for (const Column &column : columns)
        list << QLatin1String(column.*part);
    return list;
}

} // namespace

QString recordedTime(const QDateTime &time)
{
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

QDateTime timeOfRecorded(const QString &text)
{
    return QDateTime::fromString(text, Qt::ISODateWithMs);
}

namespace RecordedColumns {
const QStringList &runs()
{
    static const QStringList names = field(RunColumns, &Column::name);
    return names;
}

const QStringList &steps()
{
    static const QStringList names = field(StepColumns, &Column::name);
    return names;
}

const QStringList &runTypes()
{
    static const QStringList types = field(RunColumns, &Column::postgresqlType);
    return types;
}

const QStringList &stepTypes()
{
    static const QStringList types = field(StepColumns, &Column::postgresqlType);
    return types;
}
} // namespace RecordedColumns

QString verdictOf(const PlanRunRecord &record)
{
    if (record.stopSignal != 0)
        return verdictKey(RunVerdict::Aborted);
    if (record.error || !record.teardownError.isEmpty())
        return verdictKey(RunVerdict::Error);
    if (record.count(StepOutcome::Failed) > 0)
        return verdictKey(RunVerdict::Failed);
    return verdictKey(RunVerdict::Passed);
}

RecordedRun recordedRun(const PlanRunRecord &record, const QString &station, int socket)
{
    RecordedRun run;
    run.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    run.planName = record.planName;
    run.planHash = record.planHash;
    run.unit = record.unit;
    run.station = station;
    run.socket = socket;
    run.port = record.port;
    run.startedAt = recordedTime(record.started);
    run.endedAt = recordedTime(record.started.addMSecs(record.ms));
    run.durationMs = record.ms;
    run.verdict = verdictOf(record);
    if (const StepResult *failed = record.firstFailed()) {
        run.firstFailedStep = failed->number;
        run.firstFailedName = failed->name;
    } else {
        run.firstFailedStep = QVariant(QMetaType::fromType<int>());
        run.firstFailedName = QVariant(QMetaType::fromType<QString>());
    }
    run.programVersion = record.programVersion;
    for (const StepResult &result : record.steps)
        run.steps << recordedStep(result);
    return run;
}

QVariantList runValues(const RecordedRun &run)
{
    return {text(run.id),        text(run.planName), text(run.planHash), text(run.unit),
            text(run.station),   run.socket,         text(run.port),     text(run.startedAt),
            text(run.endedAt),   run.durationMs,     text(run.verdict),  run.firstFailedStep,
            run.firstFailedName, text(run.programVersion)};
}

QVariantList stepValues(const QString &runId, const RecordedStep &step)
{
    return {text(runId),      step.number,           text(step.name),    text(step.action),
            text(step.outcome), text(step.expected), text(step.read),    text(step.mismatches),
            text(step.message), step.reads,          step.durationMs};
}

RecordedRun runFromValues(const QVariantList &values)
{
    RecordedRun run;
    run.id = values.value(0).toString();
    run.planName = values.value(1).toString();
    run.planHash = values.value(2).toString();
    run.unit = values.value(3).toString();
    run.station = values.value(4).toString();
    run.socket = values.value(5).toInt();
    run.port = values.value(6).toString();
    run.startedAt = values.value(7).toString();
    run.endedAt = values.value(8).toString();
    run.durationMs = values.value(9).toLongLong();
    run.verdict = values.value(10).toString();
    run.firstFailedStep = values.value(11).isNull() ? QVariant(QMetaType::fromType<int>()) : QVariant(values.value(11).toInt());
    run.firstFailedName = values.value(12).isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(values.value(12).toString());
    run.programVersion = values.value(13).toString();
    return run;
}

RecordedStep stepFromValues(const QVariantList &values)
{
    RecordedStep step;
    step.number = values.value(1).toInt();
    step.name = values.value(2).toString();
    step.action = values.value(3).toString();
    step.outcome = values.value(4).toString();
    step.expected = values.value(5).toString();
    step.read = values.value(6).toString();
    step.mismatches = values.value(7).toString();
    step.message = values.value(8).toString();
    step.reads = values.value(9).toInt();
    step.durationMs = values.value(10).toLongLong();
    return step;
}
