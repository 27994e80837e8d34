#include "results/resultsforwarder.h"

#include "link/escapedtext.h"
#include "results/forwardqueue.h"
#include "results/recordedcolumns.h"
#include "results/recordedrun.h"
#include "results/resultsdatabase.h"
#include "results/resultserror.h"
#include "results/resultsstore.h"
#include "results/resultslocation.h"
#include "results/resultstransaction.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// A run's value the server can't take, as against a server out of reach, a time-out or a lock:
// only such a refusal is the run's own.
bool refusesValue(const VelunkaError &error)
{
    return error.number() == ResultsErrorNumber::ValueRefused;
}

} // namespace

QString RefusedRun::message() const
{
    // An older program's run may hold any character: shown on one line.
    return QStringLiteral("Lauf %1 (Prüfling %2) nimmt der Server nicht an: %3; er wartet weiter")
        .arg(id, withControlCharactersEscaped(unit), withControlCharactersEscaped(reason));
}

ResultsForwarder::ResultsForwarder(ResultsDatabase &station) : m_station(station) {}

QStringList ResultsForwarder::nextBatch(const QStringList &queueNames, const QStringList &passedOver)
{
    QSqlQuery query(m_station.sql());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT r.id FROM runs r JOIN forward_queue q ON q.run_id = r.id "
                                 "WHERE q.server IN (SELECT value FROM json_each(?)) "
                                 "AND r.id NOT IN (SELECT value FROM json_each(?)) "
                                 "ORDER BY r.started_at, r.id LIMIT ?"));
    query.addBindValue(ForwardQueue::boundList(queueNames));
    query.addBindValue(ForwardQueue::boundList(passedOver));
    query.addBindValue(ResultsForwarding::BatchRuns);
    if (!query.exec())
        throw ForwardQueue::readFailed(query);
    QStringList ids;
    while (query.next())
        ids << query.value(0).toString();
    // A run meant for two spellings of one server waits twice: it goes once.
    ids.removeDuplicates();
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
    query.addBindValue(ForwardQueue::boundList(ids));
    if (!query.exec() || !query.next())
        throw ForwardQueue::readFailed(query);
    return query.value(0).toString();
}

QString ResultsForwarder::unitOf(const QString &id)
{
    QSqlQuery query(m_station.sql());
    query.prepare(QStringLiteral("SELECT unit FROM runs WHERE id = ?"));
    query.addBindValue(id);
    if (!query.exec())
        throw ForwardQueue::readFailed(query);
    return query.next() ? query.value(0).toString() : QString();
}

void ResultsForwarder::send(const QStringList &ids, ResultsDatabase &target)
{
    // A run and its steps were written in one transaction and never change: the two reads need no
    // snapshot of their own.
    const QString runs = jsonRows(QStringLiteral("runs"), RecordedColumns::runs(), QStringLiteral("id"), ids);
    const QString steps = jsonRows(QStringLiteral("steps"), RecordedColumns::steps(), QStringLiteral("run_id"), ids);
    ResultsTransaction transaction(target.sql(), target.dialect(),
                                   QStringLiteral("Die Läufe lassen sich nicht an den Server weitergeben"));
    ResultsStore::insertJsonRows(target.sql(), QStringLiteral("runs"), RecordedColumns::runs(), runs);
    ResultsStore::insertJsonRows(target.sql(), QStringLiteral("steps"), RecordedColumns::steps(), steps);
    transaction.commit();
}

void ResultsForwarder::dequeue(const QStringList &queueNames, const QStringList &ids)
{
    ResultsTransaction transaction(m_station.sql(), m_station.dialect(),
                                   QStringLiteral("Die weitergeleiteten Läufe lassen sich nicht austragen"));
    QSqlQuery query(m_station.sql());
    query.prepare(QStringLiteral("DELETE FROM forward_queue WHERE server IN (SELECT value FROM json_each(?)) "
                                 "AND run_id IN (SELECT value FROM json_each(?))"));
    query.addBindValue(ForwardQueue::boundList(queueNames));
    query.addBindValue(ForwardQueue::boundList(ids));
    if (!query.exec())
        throw resultsError(ResultsErrorNumber::StatementFailed,
                           QStringLiteral("Die weitergeleiteten Läufe lassen sich nicht austragen"), query.lastError());
    transaction.commit();
}

ForwardOutcome ResultsForwarder::forward(const ResultsLocation &server, ResultsDatabase &target)
{
    const QStringList queueNames = ForwardQueue::namesOf(m_station.sql(), server);
    ForwardOutcome outcome;
    QStringList refusedIds;
    for (;;) {
        const QStringList ids = nextBatch(queueNames, refusedIds);
        if (ids.isEmpty())
            return outcome;
        if (ids.size() > 1) {
            try {
                send(ids, target);
                // Only now: a forward cut off before the commit sends the batch again, and the
                // server keeps each run once.
                dequeue(queueNames, ids);
                outcome.forwarded += int(ids.size());
                continue;
            } catch (const VelunkaError &error) {
                if (!refusesValue(error))
                    throw;
            }
        }
        // The server took the batch whole or not at all: run by run, so that the one it refuses
        // stays behind alone.
        for (const QString &id : ids) {
            try {
                send({id}, target);
            } catch (const VelunkaError &error) {
                if (!refusesValue(error))
                    throw;
                refusedIds << id;
                outcome.refused << RefusedRun{id, unitOf(id), error.description()};
                continue;
            }
            dequeue(queueNames, {id});
            ++outcome.forwarded;
        }
    }
}
