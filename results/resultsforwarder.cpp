#include "results/resultsforwarder.h"

#include "results/recordedcolumns.h"
#include "results/recordedrun.h"
#include "results/resultsdatabase.h"
#include "results/resultserror.h"
#include "results/resultsstore.h"
#include "results/resultstransaction.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// The batch's ids as one bound value, a JSON array, for `IN (SELECT value FROM json_each(?))`:
// Qt's SQLite driver looks up each bound value's name among all of a statement's, which for a
// thousand values of their own took longer than reading the rows.
QString idList(const QStringList &ids)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(ids)).toJson(QJsonDocument::Compact));
}

VelunkaError readFailed(const QSqlQuery &query)
{
    return resultsError(ResultsErrorNumber::StatementFailed,
                        QStringLiteral("Die wartenden Läufe lassen sich nicht lesen"), query.lastError());
}

} // namespace

ResultsForwarder::ResultsForwarder(ResultsDatabase &station) : m_station(station) {}

QStringList ResultsForwarder::waitingServers()
{
    QSqlQuery query(m_station.sql());
    if (!query.exec(QStringLiteral("SELECT DISTINCT server FROM forward_queue ORDER BY server")))
        throw readFailed(query);
    QStringList servers;
    while (query.next())
        servers << query.value(0).toString();
    return servers;
}

int ResultsForwarder::waitingCount(const QString &server)
{
    QSqlQuery query(m_station.sql());
    query.prepare(QStringLiteral("SELECT count(*) FROM forward_queue WHERE server = ?"));
    query.addBindValue(server);
    if (!query.exec() || !query.next())
        throw readFailed(query);
    return query.value(0).toInt();
}

QStringList ResultsForwarder::nextBatch(const QString &serverText)
{
    QSqlQuery query(m_station.sql());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT r.id FROM runs r JOIN forward_queue q ON q.run_id = r.id WHERE q.server = ? "
                                 "ORDER BY r.started_at, r.id LIMIT ?"));
    query.addBindValue(serverText);
    query.addBindValue(ResultsForwarding::BatchRuns);
    if (!query.exec())
        throw readFailed(query);
    QStringList ids;
    while (query.next())
        ids << query.value(0).toString();
    return ids;
}

QString ResultsForwarder::jsonRows(const QString &table, const QStringList &columns, const QString &idColumn,
                                   const QStringList &ids)
{
    QStringList members;
    for (const QString &column : columns)
        members << QStringLiteral("'%1', %1").arg(column);
    QSqlQuery query(m_station.sql());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT json_group_array(json_object(%1)) FROM %2 WHERE %3 IN (SELECT value FROM json_each(?))")
                      .arg(members.join(u','), table, idColumn));
    query.addBindValue(idList(ids));
    if (!query.exec() || !query.next())
        throw readFailed(query);
    return query.value(0).toString();
}

void ResultsForwarder::dequeue(const QString &serverText, const QStringList &ids)
{
    ResultsTransaction transaction(m_station.sql(), m_station.dialect(),
                                   QStringLiteral("Die weitergeleiteten Läufe lassen sich nicht austragen"));
    QSqlQuery query(m_station.sql());
    query.prepare(QStringLiteral("DELETE FROM forward_queue WHERE server = ? AND run_id IN (SELECT value FROM json_each(?))"));
    query.addBindValue(serverText);
    query.addBindValue(idList(ids));
    if (!query.exec())
        throw resultsError(ResultsErrorNumber::StatementFailed,
                           QStringLiteral("Die weitergeleiteten Läufe lassen sich nicht austragen"), query.lastError());
    transaction.commit();
}

int ResultsForwarder::forward(const QString &serverText, ResultsDatabase &server)
{
    int forwarded = 0;
    for (;;) {
        const QStringList ids = nextBatch(serverText);
        if (ids.isEmpty())
            return forwarded;
        // A run and its steps were written in one transaction and never change: the two reads
        // need no snapshot of their own.
        const QString runs = jsonRows(QStringLiteral("runs"), RecordedColumns::runs(), QStringLiteral("id"), ids);
        const QString steps = jsonRows(QStringLiteral("steps"), RecordedColumns::steps(), QStringLiteral("run_id"), ids);
        ResultsTransaction transaction(server.sql(), server.dialect(),
                                       QStringLiteral("Die Läufe lassen sich nicht an den Server weitergeben"));
        ResultsStore::insertJsonRows(server.sql(), QStringLiteral("runs"), RecordedColumns::runs(), runs);
        ResultsStore::insertJsonRows(server.sql(), QStringLiteral("steps"), RecordedColumns::steps(), steps);
        transaction.commit();
        // Only now: a forward cut off before the commit sends the batch again, and the server
        // keeps each run once.
        dequeue(serverText, ids);
        forwarded += int(ids.size());
    }
}
