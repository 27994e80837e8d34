#include "results/runqueries.h"

#include "results/resultssql.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace {

const QString ReadingRuns = QStringLiteral("Die Läufe lassen sich nicht aus der Ergebnisdatenbank lesen");

// The columns of a RunRow, in its order, and their reading.
QString runColumns(ResultsDialect dialect)
{
    return QStringLiteral("id, %1, unit, plan_name, station, verdict, duration_ms, first_failed_step, first_failed_name")
        .arg(ResultsSql::timeText(QStringLiteral("started_at"), dialect));
}

RunRow runOf(const QSqlQuery &query)
{
    RunRow row;
    row.id = query.value(0).toString();
    row.started = ResultsSql::fromTimeText(query.value(1).toString());
    row.unit = query.value(2).toString();
    row.plan = query.value(3).toString();
    row.station = query.value(4).toString();
    row.verdict = query.value(5).toString();
    row.durationMs = query.value(6).toLongLong();
    if (!query.isNull(7))
        row.failedStep = query.value(7).toInt();
    row.failedName = query.value(8).toString();
    return row;
}

} // namespace

namespace RunQueries {

ResultsSql::Statement runsStatement(ResultsDialect dialect, const RunFilter &filter)
{
    ResultsSql::Conditions conditions;
    const auto equal = [&conditions](const QString &column, const QString &value) {
        if (!value.isEmpty())
            conditions.add(column + QStringLiteral(" = ?"), {value});
    };
    equal(QStringLiteral("unit"), filter.unit);
    equal(QStringLiteral("plan_name"), filter.plan);
    equal(QStringLiteral("station"), filter.station);
    if (filter.failedOnly)
        conditions.add(QStringLiteral("verdict IN ('failed', 'error')"));
    conditions.addSpan(filter.span, QStringLiteral("started_at"));

    QString statement = QStringLiteral("SELECT %1 FROM runs%2 ORDER BY started_at DESC, %3 DESC")
                            .arg(runColumns(dialect), conditions.where(), ResultsSql::byCode(QStringLiteral("id"), dialect));
    QVariantList values = conditions.values;
    if (filter.limit > 0) {
        // One more than shown tells whether there are more.
        statement += QStringLiteral(" LIMIT ?");
        values << filter.limit + 1;
    }
    return {statement, values};
}

RunList runs(QSqlDatabase &database, ResultsDialect dialect, const RunFilter &filter)
{
    QSqlQuery query(database);
    query.setForwardOnly(true);
    ResultsSql::run(query, runsStatement(dialect, filter), ReadingRuns);
    RunList list;
    while (query.next()) {
        if (filter.limit > 0 && list.rows.size() == filter.limit) {
            list.more = true;
            break;
        }
        list.rows << runOf(query);
    }
    return list;
}

std::optional<RunWithSteps> run(QSqlDatabase &database, ResultsDialect dialect, const QString &id)
{
    QSqlQuery query(database);
    query.setForwardOnly(true);
    ResultsSql::run(query,
                    QStringLiteral("SELECT %1, %2, plan_hash, port, socket, program_version FROM runs WHERE id = ?")
                        .arg(runColumns(dialect), ResultsSql::timeText(QStringLiteral("ended_at"), dialect)),
                    {id}, ReadingRuns);
    if (!query.next())
        return std::nullopt;
    RunWithSteps result;
    result.run = runOf(query);
    result.ended = ResultsSql::fromTimeText(query.value(9).toString());
    result.planHash = query.value(10).toString();
    result.port = query.value(11).toString();
    result.socket = query.value(12).toInt();
    result.programVersion = query.value(13).toString();

    ResultsSql::run(query,
                    QStringLiteral("SELECT number, name, action, outcome, expected, read, mismatches, message, reads, "
                                   "duration_ms FROM steps WHERE run_id = ? ORDER BY number"),
                    {id}, ReadingRuns);
    while (query.next()) {
        StepRow step;
        step.number = query.value(0).toInt();
        step.name = query.value(1).toString();
        step.action = query.value(2).toString();
        step.outcome = query.value(3).toString();
        step.expected = query.value(4).toString();
        step.read = query.value(5).toString();
        step.mismatches = query.value(6).toString();
        step.message = query.value(7).toString();
        step.reads = query.value(8).toInt();
        step.durationMs = query.value(9).toLongLong();
        result.steps << step;
    }
    return result;
}

} // namespace RunQueries
