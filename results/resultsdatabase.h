// One open connection to a results database, for as long as the object lives: a station's SQLite
// file (made with its folder on first use; write-ahead log, kept on close (sqlitelog.h), a busy
// time-out, foreign keys on) or a PostgreSQL server, each through its driver's own plug-in file.
// Its tables are brought up to date when it opens, which any number of processes may do at once;
// a database of the current tables costs one statement for that.
#pragma once

#include "results/resultslocation.h"
#include "results/resultsschema.h"

#include <QSqlDatabase>
#include <QString>

namespace ResultsTimes {
// How long a writer to a station's file waits for the others before it gives up.
inline constexpr int SqliteBusyTimeoutMs = 30000;
// A line's server: a statement waits this long for a lock another session holds (a table locked
// for maintenance) and runs at most the other; either way the run stays in the station's file.
inline constexpr int ServerLockTimeoutS = 5;
inline constexpr int ServerStatementTimeoutS = 60;
}

class ResultsDatabase
{
public:
    // Opens the database at `location` (Sqlite or Postgresql). Raises resultsError with the
    // database's own words when it can't be opened or brought up to date.
    explicit ResultsDatabase(const ResultsLocation &location);
    ~ResultsDatabase();

    ResultsDatabase(const ResultsDatabase &) = delete;
    ResultsDatabase &operator=(const ResultsDatabase &) = delete;

    QSqlDatabase &sql() { return m_database; }
    ResultsDialect dialect() const { return m_dialect; }

private:
    void openSqlite(const QString &path);
    void openPostgresql(const ResultsLocation &location);
    // A statement that sets up the connection; raises with `doing`.
    void setUp(const QString &statement, const QString &doing);

    QString m_connectionName;
    ResultsDialect m_dialect = ResultsDialect::Sqlite;
    QSqlDatabase m_database;
};
