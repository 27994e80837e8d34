/*
 * Reads the forward_queue table of a station's SQLite file, whose server column holds address
 * names. names lists the distinct names. namesOf and servers group those names by the identity of
 * their parsed location and skip names that no longer parse. waitingCount counts the rows of every
 * name belonging to one server. A failed statement is raised as a results error.
 */
#include "results/forwardqueue.h"

#include "errors/velunkaerror.h"
#include "results/resultserror.h"
#include "results/resultslocation.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// The location a queue's name reads as; none for a name no address form takes any more.
std::optional<ResultsLocation> locationOf(const QString &name)
{
    // A name that no longer parses is dropped rather than failing the whole listing.
    try {
        return parseResultsLocation(name);
    } catch (const VelunkaError &) {
        return std::nullopt;
    }
}

} // namespace

namespace ForwardQueue {

VelunkaError readFailed(const QSqlQuery &query)
{
    return resultsError(ResultsErrorNumber::StatementFailed, QStringLiteral("Die wartenden Läufe lassen sich nicht lesen"),
                        query.lastError());
}

QString boundList(const QStringList &names)
{
    // Binding the names as one compact JSON array lets a single parameter carry any number of
    // names for json_each.
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(names)).toJson(QJsonDocument::Compact));
}

QStringList names(QSqlDatabase &stationFile)
{
    QSqlQuery query(stationFile);
    // Sorted and distinct, so the callers below see each name once, in a stable order.
    if (!query.exec(QStringLiteral("SELECT DISTINCT server FROM forward_queue ORDER BY server")))
        throw readFailed(query);
    QStringList found;
    while (query.next())
        found << query.value(0).toString();
    return found;
}

QStringList namesOf(QSqlDatabase &stationFile, const ResultsLocation &server)
{
    const QString identity = server.identity();
    QStringList found;
    for (const QString &name : names(stationFile))
        if (const std::optional<ResultsLocation> location = locationOf(name); location && location->identity() == identity)
            found << name;
    return found;
}

QList<ResultsLocation> servers(QSqlDatabase &stationFile)
{
    QList<ResultsLocation> found;
    QStringList identities;
    for (const QString &name : names(stationFile)) {
        const std::optional<ResultsLocation> location = locationOf(name);
        // Keeps the first location of each identity in name order, so each server is listed once.
        if (!location || identities.contains(location->identity()))
            continue;
        identities << location->identity();
        found << *location;
    }
    return found;
}

int waitingCount(QSqlDatabase &stationFile, const ResultsLocation &server)
{
    QSqlQuery query(stationFile);
    query.prepare(QStringLiteral("SELECT count(*) FROM forward_queue WHERE server IN (SELECT value FROM json_each(?))"));
    query.addBindValue(boundList(namesOf(stationFile, server)));
    // A failed statement and a missing count row raise the same read error.
    if (!query.exec() || !query.next())
        throw readFailed(query);
    return query.value(0).toInt();
}

} // namespace ForwardQueue
