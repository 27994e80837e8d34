/*
 * Reads runs back from the results database: runsStatement builds one SELECT from a filter's
 * conditions and limit, runs executes it and turns each row into a run, and run fetches one run by
 * id and then its steps. Both select the recorded columns through columnsOf and read each row by
 * position through valuesOf.
 */
#include "results/runqueries.h"

#include "results/recordedcolumns.h"
#include "results/recordedrows.h"
#include "results/resultssql.h"
#include "results/resultswords.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

const QString ReadingRuns = QStringLiteral("Die Läufe lassen sich nicht aus der Ergebnisdatenbank lesen");

// The columns of a recorded run or step, in their order; times as the runs keep them.
template <typename Recorded>
QString columnsOf(std::span<const RecordedColumn<Recorded>> columns, ResultsDialect dialect)
{
    // Joins the column names into a select list; a time column goes through ResultsSql::timeText
    // for the dialect instead of its bare name.
    QStringList selected;
    for (const RecordedColumn<Recorded> &column : columns) {
        const QString name = QLatin1String(column.name);
        selected << (column.kind == ColumnKind::Time ? ResultsSql::timeText(name, dialect) : name);
    }
    return selected.join(QStringLiteral(", "));
}

// Every value of the current row by position, in the order the select list named the columns.
QVariantList valuesOf(const QSqlQuery &query)
{
    QVariantList values;
    const QSqlRecord record = query.record();
    for (int k = 0; k < record.count(); ++k)
        values << query.value(k);
    return values;
}

} // namespace

namespace RunQueries {

ResultsSql::Statement runsStatement(ResultsDialect dialect, const RunFilter &filter)
{
    ResultsSql::Conditions conditions;
    conditions.addEqual(QStringLiteral("unit"), filter.unit);
    conditions.addEqual(QStringLiteral("plan_name"), filter.plan);
    conditions.addEqual(QStringLiteral("station"), filter.station);
    if (filter.failedOnly)
        conditions.add(QStringLiteral("verdict IN (%1)").arg(ResultsWords::sqlList({RunVerdict::Failed, RunVerdict::Error})));
    conditions.addSpan(filter.span, QStringLiteral("started_at"));

    // Newest first by start; runs with the same started_at are ordered by id, the larger first.
    QString statement = QStringLiteral("SELECT %1 FROM runs%2 ORDER BY started_at DESC, %3 DESC")
                            .arg(columnsOf(RecordedColumns::ofRuns(), dialect), conditions.where(),
                                 ResultsSql::byCode(QStringLiteral("id"), dialect));
    QVariantList values = conditions.values;
    // A limit of 0 adds no LIMIT clause and returns every run that passes the filter; a limit of
    // 50 asks for 51 rows.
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
    // The rows are read once, in order, so the query need not keep them for going back.
    query.setForwardOnly(true);
    ResultsSql::run(query, runsStatement(dialect, filter), ReadingRuns);
    RunList list;
    while (query.next()) {
        // Stops at the row after the limit without adding it: with limit 50, a 51st row sets more
        // and ends the loop, leaving 50 runs.
        if (filter.limit > 0 && list.runs.size() == filter.limit) {
            list.more = true;
            break;
        }
        list.runs << runFromValues(valuesOf(query));
    }
    return list;
}

std::optional<RecordedRun> run(QSqlDatabase &database, ResultsDialect dialect, const QString &id)
{
    QSqlQuery query(database);
    query.setForwardOnly(true);
    ResultsSql::run(query, QStringLiteral("SELECT %1 FROM runs WHERE id = ?").arg(columnsOf(RecordedColumns::ofRuns(), dialect)),
                    {id}, ReadingRuns);
    // No row for the id: no such run, and the steps are not asked for.
    if (!query.next())
        return std::nullopt;
    RecordedRun found = runFromValues(valuesOf(query));
    // The same query object is reused for the steps once the run's row has been read; the steps
    // come by number, ascending.
    ResultsSql::run(query,
                    QStringLiteral("SELECT %1 FROM steps WHERE run_id = ? ORDER BY number")
                        .arg(columnsOf(RecordedColumns::ofSteps(), dialect)),
                    {id}, ReadingRuns);
    while (query.next())
        found.steps << stepFromValues(valuesOf(query));
    return found;
}

} // namespace RunQueries
