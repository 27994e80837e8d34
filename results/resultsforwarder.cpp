#include "results/resultsforwarder.h"

#include "results/recordedrun.h"
#include "results/resultsdatabase.h"
#include "results/resultserror.h"
#include "results/resultsstore.h"
#include "results/resultstransaction.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

namespace {

QString placeholders(qsizetype count)
{
    return QStringList(count, QStringLiteral("?")).join(u',');
}

PanelError readFailed(const QSqlQuery &query)
{
    return resultsError(ResultsErrorNumber::StatementFailed,
                        QStringLiteral("Die wartenden Läufe lassen sich nicht lesen"), query.lastError());
}

QVariantList rowValues(const QSqlQuery &query, qsizetype columns)
{
    QVariantList values;
    for (int k = 0; k < columns; ++k)
        values << query.value(k);
    return values;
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

QList<RecordedRun> ResultsForwarder::nextBatch(const QString &serverText)
{
    QStringList runColumns;
    for (const QString &column : RecordedColumns::runs())
        runColumns << QStringLiteral("r.") + column;
    QSqlQuery query(m_station.sql());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT %1 FROM runs r JOIN forward_queue q ON q.run_id = r.id WHERE q.server = ? "
                                 "ORDER BY r.started_at, r.id LIMIT ?")
                      .arg(runColumns.join(u',')));
    query.addBindValue(serverText);
    query.addBindValue(ResultsForwarding::BatchRuns);
    if (!query.exec())
        throw readFailed(query);
    QList<RecordedRun> runs;
    QHash<QString, qsizetype> index;
    while (query.next()) {
        runs << runFromValues(rowValues(query, RecordedColumns::runs().size()));
        index.insert(runs.last().id, runs.size() - 1);
    }
    if (runs.isEmpty())
        return runs;

    QSqlQuery steps(m_station.sql());
    steps.setForwardOnly(true);
    steps.prepare(QStringLiteral("SELECT %1 FROM steps WHERE run_id IN (%2) ORDER BY run_id, number")
                      .arg(RecordedColumns::steps().join(u','), placeholders(runs.size())));
    for (const RecordedRun &run : runs)
        steps.addBindValue(run.id);
    if (!steps.exec())
        throw readFailed(steps);
    while (steps.next()) {
        const QVariantList values = rowValues(steps, RecordedColumns::steps().size());
        runs[index.value(values.first().toString())].steps << stepFromValues(values);
    }
    return runs;
}

void ResultsForwarder::dequeue(const QString &serverText, const QList<RecordedRun> &runs)
{
    ResultsTransaction transaction(m_station.sql(), m_station.dialect(),
                                   QStringLiteral("Die weitergeleiteten Läufe lassen sich nicht austragen"));
    QSqlQuery query(m_station.sql());
    query.prepare(QStringLiteral("DELETE FROM forward_queue WHERE server = ? AND run_id IN (%1)").arg(placeholders(runs.size())));
    query.addBindValue(serverText);
    for (const RecordedRun &run : runs)
        query.addBindValue(run.id);
    if (!query.exec())
        throw resultsError(ResultsErrorNumber::StatementFailed,
                           QStringLiteral("Die weitergeleiteten Läufe lassen sich nicht austragen"), query.lastError());
    transaction.commit();
}

int ResultsForwarder::forward(const QString &serverText, ResultsDatabase &server)
{
    int forwarded = 0;
    for (;;) {
        const QList<RecordedRun> runs = nextBatch(serverText);
        if (runs.isEmpty())
            return forwarded;
        ResultsTransaction transaction(server.sql(), server.dialect(),
                                       QStringLiteral("Die Läufe lassen sich nicht an den Server weitergeben"));
        ResultsStore::insertRuns(server.sql(), server.dialect(), runs);
        transaction.commit();
        // Only now: a forward cut off before the commit sends the batch again, and the server
        // keeps each run once.
        dequeue(serverText, runs);
        forwarded += int(runs.size());
    }
}
