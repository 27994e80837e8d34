// How often a unit has failed a plan, for the retest rule: a unit that failed too often is sorted
// out before it is tested again. Counted as the yield counts (results/yieldquery.h): a failed run
// or one that ended in an error; an aborted run says nothing about the unit. The index
// runs_by_unit_plan answers it without reading a run.
#pragma once

#include "results/resultsschema.h"
#include "results/resultssql.h"

#include "results/resultslocation.h"

#include <QList>
#include <QString>
#include <QStringList>

class QSqlDatabase;

// The counted runs of `plan` that `unit` failed. Raises the database's error.
qint64 failedAttempts(QSqlDatabase &database, ResultsDialect dialect, const QString &plan, const QString &unit);

namespace UnitAttempts {
// The statement failedAttempts() runs, with its values.
ResultsSql::Statement statement(const QString &plan, const QString &unit);
}

// Each unit's failed runs of `plan` where the station's results go.
struct AttemptsCount
{
    QList<qint64> failures; // in the order of the units
    // A server that could not be reached, in its own words: the count is then the station's own
    // file's, which holds this station's runs only.
    QString serverUnreachable;
};

// Asks the server of a PostgreSQL location, or the station's file when it can't be reached; a
// SQLite location's file. Raises the results error of a file that can't be opened or read.
AttemptsCount countFailedAttempts(const ResultsLocation &location, const QString &plan, const QStringList &units);
