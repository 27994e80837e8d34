#include "results/unitattempts.h"

#include "results/forwardqueue.h"
#include "results/resultswords.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace {

// The runs of `table` (a name or an alias) that count against a unit, with the unit and the plan
// to bind in this order: the columns in the index's order, so that it alone answers.
QString countedRuns(const QString &table)
{
    return QStringLiteral("%1.unit = ? AND %1.plan_name = ? AND %1.verdict IN (%2)")
        .arg(table, ResultsWords::sqlList({RunVerdict::Failed, RunVerdict::Error}));
}

QString readFailure(const QString &unit)
{
    return QStringLiteral("Die Fehlversuche von Prüfling %1 lassen sich nicht aus der Ergebnisdatenbank lesen").arg(unit);
}

qint64 countOf(QSqlQuery &query)
{
    return query.next() ? query.value(0).toLongLong() : 0;
}

} // namespace

namespace UnitAttempts {

ResultsSql::Statement statement(const QString &plan, const QString &unit)
{
    return {QStringLiteral("SELECT COUNT(*) FROM runs WHERE ") + countedRuns(QStringLiteral("runs")), {unit, plan}};
}

} // namespace UnitAttempts

qint64 failedAttempts(QSqlDatabase &database, ResultsDialect, const QString &plan, const QString &unit)
{
    QSqlQuery query(database);
    query.setForwardOnly(true);
    ResultsSql::run(query, UnitAttempts::statement(plan, unit), readFailure(unit));
    return countOf(query);
}

QStringList waitingFailures(QSqlDatabase &stationFile, const ResultsLocation &server, const QString &plan, const QString &unit)
{
    QSqlQuery query(stationFile);
    query.setForwardOnly(true);
    ResultsSql::run(query,
                    QStringLiteral("SELECT DISTINCT r.id FROM runs r JOIN forward_queue q ON q.run_id = r.id WHERE %1 "
                                   "AND q.server IN (SELECT value FROM json_each(?))")
                        .arg(countedRuns(QStringLiteral("r"))),
                    {unit, plan, ForwardQueue::boundList(ForwardQueue::namesOf(stationFile, server))}, readFailure(unit));
    QStringList ids;
    while (query.next())
        ids << query.value(0).toString();
    return ids;
}

qint64 failedAttemptsOnServer(QSqlDatabase &server, const QString &plan, const QString &unit, const QStringList &waiting)
{
    // One statement, one snapshot: a waiting run is either on the server by now or it is not.
    const QString waitingIds = QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(waiting)).toJson(QJsonDocument::Compact));
    QSqlQuery query(server);
    query.setForwardOnly(true);
    ResultsSql::run(query,
                    QStringLiteral("SELECT (SELECT COUNT(*) FROM runs WHERE %1)"
                                   " + (SELECT COUNT(*) FROM json_array_elements_text(?::json) AS waiting(id)"
                                   " WHERE NOT EXISTS (SELECT 1 FROM runs WHERE runs.id = waiting.id))")
                        .arg(countedRuns(QStringLiteral("runs"))),
                    {unit, plan, waitingIds}, readFailure(unit));
    return countOf(query);
}
