// The queue in a station's own file of the runs that wait for a line's server. A run waits under
// the server's address as it was written when the run was kept; the same server written otherwise
// (another connect_timeout, sslmode, the port left out) is the same server
// (ResultsLocation::identity), so every question about what waits for a server asks by the server,
// never by the spelling.
#pragma once

#include "errors/velunkaerror.h"

#include <QString>
#include <QStringList>

class QSqlDatabase;
class QSqlQuery;
struct ResultsLocation;

namespace ForwardQueue {

// Every address runs wait for, as the queue names them.
QStringList names(QSqlDatabase &stationFile);
// The queue's names of `server`: the addresses, however written, that name it.
QStringList namesOf(QSqlDatabase &stationFile, const ResultsLocation &server);
// The servers runs wait for, each once (the first of its names in the queue's order).
QList<ResultsLocation> servers(QSqlDatabase &stationFile);
// How many runs wait for `server`.
int waitingCount(QSqlDatabase &stationFile, const ResultsLocation &server);
// Names or ids as one value to bind, a JSON array, for "IN (SELECT value FROM json_each(?))":
// Qt's SQLite driver looks up each bound value's name among all of a statement's, which for a
// thousand values of their own took longer than reading the rows.
QString boundList(const QStringList &values);
// "Die wartenden Läufe lassen sich nicht lesen: …", the station's file's words.
VelunkaError readFailed(const QSqlQuery &query);

} // namespace ForwardQueue
