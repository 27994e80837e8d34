// How often a unit has failed a plan, for the retest rule (results/retestrule.h): counted as the
// yield counts (results/yieldquery.h), a failed run or one that ended in an error; an aborted run
// says nothing about the unit. The index runs_by_unit_plan answers it without reading a run. Here
// the questions asked of one database; which databases are asked is the rule's.
#pragma once

#include "results/resultsschema.h"
#include "results/resultssql.h"

#include <QString>
#include <QStringList>

class QSqlDatabase;
struct ResultsLocation;

// The counted runs of `plan` that `unit` failed. Raises the database's error.
qint64 failedAttempts(QSqlDatabase &database, ResultsDialect dialect, const QString &plan, const QString &unit);

// The ids of the counted runs of `plan` that `unit` failed which wait in a station's own file to
// be forwarded to `server`, however the queue writes its address. Raises the database's error.
QStringList waitingFailures(QSqlDatabase &stationFile, const ResultsLocation &server, const QString &plan, const QString &unit);

// A line's server's counted runs of `plan` that `unit` failed, and besides those of `waiting`
// (ids of the station's waiting runs) that it does not hold yet: a run that arrived while its
// note in the queue stayed (a forward cut off after the server's commit) is counted once. Raises
// the database's error.
qint64 failedAttemptsOnServer(QSqlDatabase &server, const QString &plan, const QString &unit, const QStringList &waiting);

namespace UnitAttempts {
// The statement failedAttempts() runs, with its values.
ResultsSql::Statement statement(const QString &plan, const QString &unit);
}
