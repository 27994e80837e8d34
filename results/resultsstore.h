// Keeps plan runs in a results database: each run with its steps in one transaction, written with
// prepared statements and bound values only, so that any text a plan or a unit's name carries is
// kept as written. A run that is there already (its id decides) is left as it is, so that a run
// sent twice is kept once.
#pragma once

#include "results/recordedrun.h"
#include "results/resultsschema.h"

#include <QList>
#include <QString>
#include <QStringList>

class ResultsDatabase;
class QSqlDatabase;

class ResultsStore
{
public:
    explicit ResultsStore(ResultsDatabase &database);

    // The run and its steps, and with `forwardTo` (a server's address) the note that the run
    // waits for that server, in one transaction. Raises resultsError.
    void store(const RecordedRun &run, const QString &forwardTo = {});

    // The runs and their steps in as few statements as the database takes, inside a transaction
    // the caller holds; runs already there are skipped. Raises resultsError.
    static void insertRuns(QSqlDatabase &database, ResultsDialect dialect, const QList<RecordedRun> &runs);
    // Rows into a PostgreSQL table, given as one JSON array of objects keyed by `columns`, inside
    // a transaction the caller holds; rows already there are skipped. Raises resultsError.
    static void insertJsonRows(QSqlDatabase &database, const QString &table, const QStringList &columns, const QString &json);

private:
    ResultsDatabase &m_database;
};
