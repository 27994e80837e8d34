/*
 * Opens one Qt SQL connection per object under a name made unique with a UUID, so objects in one
 * process never share a registration, and removes it when the object dies. The constructor sets
 * the dialect and opens SQLite or PostgreSQL, each with its own set-up statements, then brings the
 * schema up to date. Every failure raises resultsError.
 */
#include "results/resultsdatabase.h"

#include "results/resultserror.h"
#include "results/sqldriverloader.h"
#include "results/sqlitelog.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

ResultsDatabase::ResultsDatabase(const ResultsLocation &location)
    : m_connectionName(QStringLiteral("velunka-results-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    if (location.kind == ResultsLocation::Kind::Postgresql)
        openPostgresql(location);
    else
        openSqlite(location.sqlitePath);
    // A constructor that throws runs no destructor, so when the schema can't be brought up to date
    // the connection is closed and unregistered here before the error goes on.
    try {
        ResultsSchema::bringUpToDate(m_database, m_dialect);
    } catch (...) {
        m_database.close();
        // The member's handle is dropped before removeDatabase, so no QSqlDatabase still refers to
        // the connection when Qt removes it.
        m_database = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
        throw;
    }
}

ResultsDatabase::~ResultsDatabase()
{
    m_database.close();
    m_database = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

void ResultsDatabase::openSqlite(const QString &path)
{
    m_dialect = ResultsDialect::Sqlite;
    const QString doing = QStringLiteral("Die Ergebnisdatenbank %1 lässt sich nicht öffnen").arg(path);
    // The folder is made first; mkpath also succeeds when the folder is already there.
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw resultsError(ResultsErrorNumber::NotOpened,
                           QStringLiteral("%1: der Ordner %2 lässt sich nicht anlegen").arg(doing, folder));
    m_database = SqlDriverLoader::addConnection(QStringLiteral("QSQLITE"), m_connectionName);
    m_database.setDatabaseName(path);
    // Another process holding the file's lock makes a writer wait up to 30000 ms instead of
    // failing at once.
    m_database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(ResultsTimes::SqliteBusyTimeoutMs));
    if (!m_database.open())
        throw resultsError(ResultsErrorNumber::NotOpened, doing, m_database.lastError());
    // SQLite opens lazily: the first statement shows whether the file can be made and read.
    setUp(QStringLiteral("PRAGMA journal_mode = WAL"), doing);
    setUp(QStringLiteral("PRAGMA synchronous = NORMAL"), doing);
    setUp(QStringLiteral("PRAGMA foreign_keys = ON"), doing);
    SqliteLog::keepOnClose(m_database);
}

void ResultsDatabase::openPostgresql(const ResultsLocation &location)
{
    m_dialect = ResultsDialect::Postgresql;
    m_database = SqlDriverLoader::addConnection(QStringLiteral("QPSQL"), m_connectionName);
    m_database.setHostName(location.host);
    // Port 0 leaves the port unset, so libpq uses its default.
    if (location.port != 0)
        m_database.setPort(location.port);
    m_database.setUserName(location.user);
    m_database.setDatabaseName(location.database);
    m_database.setConnectOptions(location.connectOptions());
    if (!m_database.open())
        throw resultsError(ResultsErrorNumber::NotOpened, location.serverText(), m_database.lastError());
    // The server's notices and warnings stay out of the program's output (libpq would print them
    // raw on stderr); its errors come as the statements' own. No statement waits without end.
    setUp(QStringLiteral("SET client_min_messages = error; SET lock_timeout = '%1s'; SET statement_timeout = '%2s'")
              .arg(ResultsTimes::ServerLockTimeoutS)
              .arg(ResultsTimes::ServerStatementTimeoutS),
          location.serverText());
}

// Any set-up statement that fails counts as NotOpened, with `doing` naming what was being opened.
void ResultsDatabase::setUp(const QString &statement, const QString &doing)
{
    QSqlQuery query(m_database);
    if (!query.exec(statement))
        throw resultsError(ResultsErrorNumber::NotOpened, doing, query.lastError());
}
