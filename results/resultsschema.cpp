#include "results/resultsschema.h"

#include "results/recordedcolumns.h"
#include "results/resultswords.h"

namespace ResultsSchema {

namespace {

// A table's columns as CREATE TABLE writes them, in their order: each with its type in the
// dialect, and NOT NULL unless it may be NULL.
template <typename Recorded>
QString columnsOf(std::span<const RecordedColumn<Recorded>> columns, ResultsDialect dialect)
{
    QStringList written;
    for (const RecordedColumn<Recorded> &column : columns)
        written << QStringLiteral("%1 %2%3").arg(QLatin1String(column.name), RecordedColumns::sqlType(column.kind, dialect),
                                                 column.nullable() ? QString() : QStringLiteral(" NOT NULL"));
    return written.join(QStringLiteral(", "));
}

// The table of runs as CREATE TABLE writes it under `name`, a verdict one of `verdicts`.
QString runsTable(const QString &name, ResultsDialect dialect, const QList<RunVerdict> &verdicts)
{
    return QStringLiteral("CREATE TABLE %1 (%2, PRIMARY KEY (id), CHECK (verdict IN (%3)))")
        .arg(name, columnsOf(RecordedColumns::ofRuns(), dialect), ResultsWords::sqlList(verdicts));
}

QStringList runsIndexes()
{
    return {
        QStringLiteral("CREATE INDEX runs_by_started ON runs (started_at)"),
        QStringLiteral("CREATE INDEX runs_by_unit ON runs (unit, started_at)"),
        QStringLiteral("CREATE INDEX runs_by_plan ON runs (plan_name, started_at)"),
        QStringLiteral("CREATE INDEX runs_by_station ON runs (station, started_at)"),
    };
}

QStringList unitPlanIndex()
{
    return {QStringLiteral("CREATE INDEX runs_by_unit_plan ON runs (unit, plan_name, verdict)")};
}

// The first version's tables of runs and steps (their columns results/recordedcolumns.h's) and
// their indexes, alike in both dialects but for the types. A verdict and an outcome are one of
// their stored words (plans/outcomekeys.h); the first version knew four verdicts.
QStringList firstTables(ResultsDialect dialect)
{
    return QStringList{
        QStringLiteral("CREATE TABLE schema_version (version INTEGER NOT NULL)"),
        QStringLiteral("INSERT INTO schema_version (version) VALUES (0)"),
        runsTable(QStringLiteral("runs"), dialect, {RunVerdict::Passed, RunVerdict::Failed, RunVerdict::Error, RunVerdict::Aborted}),
        QStringLiteral("CREATE TABLE steps (%1, PRIMARY KEY (run_id, number), "
                       "FOREIGN KEY (run_id) REFERENCES runs (id) ON DELETE CASCADE, CHECK (outcome IN (%2)))")
            .arg(columnsOf(RecordedColumns::ofSteps(), dialect), ResultsWords::sqlList(ResultsWords::allOutcomes())),
    } + runsIndexes()
           // The steps of the runs asked about, with what the yield counts of them, without the rows.
           << QStringLiteral("CREATE INDEX steps_by_run ON steps (run_id, outcome, name)");
}

// Every verdict of plans/outcomekeys.h allowed, "not_opened" among them. SQLite can't change a
// table's CHECK: the table of runs is made anew, its rows copied, the old one dropped and the new
// one named in its place, its indexes made again; the steps' and the queue's references to it by
// name hold on to the new one. (The migration runs with the foreign keys off, so that dropping the
// old table takes no step with it.)
QStringList everyVerdictSqlite()
{
    const QString columns = RecordedColumns::runs().join(QStringLiteral(", "));
    return QStringList{runsTable(QStringLiteral("runs_new"), ResultsDialect::Sqlite, ResultsWords::allVerdicts()),
                       QStringLiteral("INSERT INTO runs_new (%1) SELECT %1 FROM runs").arg(columns),
                       QStringLiteral("DROP TABLE runs"),
                       QStringLiteral("ALTER TABLE runs_new RENAME TO runs")}
           + runsIndexes() + unitPlanIndex();
}

QStringList everyVerdictPostgresql()
{
    return {QStringLiteral("ALTER TABLE runs DROP CONSTRAINT runs_verdict_check"),
            QStringLiteral("ALTER TABLE runs ADD CONSTRAINT runs_verdict_check CHECK (verdict IN (%1))")
                .arg(ResultsWords::sqlList(ResultsWords::allVerdicts()))};
}

} // namespace

// Times are UTC. SQLite keeps them as ISO 8601 text with milliseconds and a "Z"
// ("2026-12-14T10:29:03.123Z"), which sorts as time does; PostgreSQL as timestamptz.
const QList<Migration> &migrations()
{
    static const QList<Migration> list{
        {1,
         firstTables(ResultsDialect::Sqlite)
             // The runs that wait for a server, by the server's address (without a password,
             // which an address never holds): only in a station's own file.
             << QStringLiteral("CREATE TABLE forward_queue ("
                               " run_id TEXT NOT NULL REFERENCES runs (id) ON DELETE CASCADE,"
                               " server TEXT NOT NULL,"
                               " PRIMARY KEY (server, run_id))"),
         firstTables(ResultsDialect::Postgresql)},
        // A unit's failed runs of a plan, counted from the index alone before a retest starts.
        {2, unitPlanIndex(), unitPlanIndex()},
        // A run whose port could not be opened is kept as that: "not_opened".
        {3, everyVerdictSqlite(), everyVerdictPostgresql(), true},
    };
    return list;
}

int currentVersion()
{
    return migrations().constLast().version;
}

} // namespace ResultsSchema

#include "results/resultserror.h"
#include "results/resultstransaction.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QScopeGuard>
#include <QSqlQuery>

namespace ResultsSchema {

namespace {
// The key of the advisory lock under which a PostgreSQL database is brought up to date: "velu".
constexpr qint64 MigrationLock = 0x76656c75;
}

int versionOf(QSqlDatabase &database)
{
    if (!database.tables().contains(QStringLiteral("schema_version")))
        return 0;
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("SELECT version FROM schema_version")) || !query.next())
        throw resultsError(ResultsErrorNumber::StatementFailed, QStringLiteral("Die Version der Ergebnisdatenbank ist nicht lesbar"),
                           query.lastError());
    return query.value(0).toInt();
}

namespace {
// The version in one statement, the one round trip a database of the tables costs on PostgreSQL;
// only where it fails, the database's list of tables (a catalog query of its own) decides.
// Outside a transaction: on PostgreSQL a failed statement spoils the transaction it is in.
int quickVersionOf(QSqlDatabase &database)
{
    QSqlQuery query(database);
    query.setForwardOnly(true);
    if (query.exec(QStringLiteral("SELECT version FROM schema_version")) && query.next())
        return query.value(0).toInt();
    return versionOf(database);
}
} // namespace

void bringUpToDate(QSqlDatabase &database, ResultsDialect dialect)
{
    const auto refuseNewer = [](int version) {
        if (version > currentVersion())
            throw resultsError(ResultsErrorNumber::NewerSchema,
                               QStringLiteral("Die Ergebnisdatenbank hat die Version %1, dieses Programm kennt nur bis %2")
                                   .arg(version)
                                   .arg(currentVersion()));
    };
    const int seen = quickVersionOf(database);
    refuseNewer(seen);
    if (seen == currentVersion())
        return;
    for (const Migration &migration : migrations()) {
        if (migration.version <= seen)
            continue;
        const QString doing = QStringLiteral("Die Ergebnisdatenbank kann nicht auf Version %1 gebracht werden").arg(migration.version);
        // Outside the transaction, where SQLite takes it; on again once it has ended.
        const bool keysOff = dialect == ResultsDialect::Sqlite && migration.sqliteRemakesTables;
        QSqlQuery keys(database);
        if (keysOff && !keys.exec(QStringLiteral("PRAGMA foreign_keys = OFF")))
            throw resultsError(ResultsErrorNumber::StatementFailed, doing, keys.lastError());
        const auto keysOn = qScopeGuard([&] {
            if (keysOff)
                keys.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
        });
        ResultsTransaction transaction(database, dialect, doing);
        QSqlQuery query(database);
        // Other processes may bring the same database up to date at the same time: one at a time
        // (SQLite's write lock is the transaction's own), and each looks again once it has its turn.
        if (dialect == ResultsDialect::Postgresql
            && !query.exec(QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(MigrationLock)))
            throw resultsError(ResultsErrorNumber::StatementFailed, doing, query.lastError());
        const int version = versionOf(database);
        refuseNewer(version);
        if (version >= migration.version)
            continue;
        const QStringList &statements = dialect == ResultsDialect::Sqlite ? migration.sqlite : migration.postgresql;
        for (const QString &statement : statements)
            if (!query.exec(statement))
                throw resultsError(ResultsErrorNumber::StatementFailed, doing, query.lastError());
        // Every step and every waiting run still has its run.
        if (keysOff && (!query.exec(QStringLiteral("PRAGMA foreign_key_check")) || query.next()))
            throw resultsError(ResultsErrorNumber::StatementFailed,
                               QStringLiteral("%1: ein Verweis auf einen Lauf ginge verloren").arg(doing));
        query.prepare(QStringLiteral("UPDATE schema_version SET version = ?"));
        query.addBindValue(migration.version);
        if (!query.exec())
            throw resultsError(ResultsErrorNumber::StatementFailed, doing, query.lastError());
        transaction.commit();
    }
}

} // namespace ResultsSchema
