/*
 * Fills a SQLite results file with generated runs, their steps and, if asked, forward-queue rows,
 * and reads counts and the most tested unit back. Each function opens a Connection of its own
 * under a fresh name, which closes and unregisters it when it goes. fillResults first brings the
 * file's schema up to date, then runs three INSERTs in one transaction: runs from a recursive
 * sequence, then steps joined to those runs, then the queue rows, which also read runs. The rows
 * are counted after the commit, and the time covers everything from opening the connection to
 * closing it.
 */
#include "bench/resultsfill.h"

#include "errors/velunkaerror.h"
#include "results/resultsschema.h"
#include "tests/support/monotonicclock.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace {

// A run fails when (n + 1) % 17 is 0, and the next run repeats its unit: n = 16 fails with unit
// 1000016, and n = 17 gets 1000000 + 17 − 1 = 1000016 again.
constexpr int RetestEvery = 17;
// Runs with n % 53 = 7 fail as well (n = 7, 60, 113 …), whatever the retest rule says.
constexpr int ScrapEvery = 53;

// The runs, numbered n = 0 … runs − 1 oldest first. Run n tests unit n − n / 17, so that a run
// whose number is a multiple of 17 has the unit of the run before it; that run failed. Times are
// kept as the product keeps them in SQLite: UTC text with milliseconds and a "Z".
const QString RunsStatement = QStringLiteral(R"(
WITH RECURSIVE k(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM k WHERE n + 1 < :runs),
r AS (
  SELECT n,
         1000000 + n - n / :retest AS unit_number,
         ((n + 1) % :retest = 0 OR n % :scrap = 7) AS failed,
         :newest_ms - CAST((:runs - 1 - n) AS INTEGER) * :span_ms / :runs AS started_ms,
         3000 + (n * 7919) % 2500 AS duration_ms,
         n % 10 AS plan_pick
  FROM k)
INSERT INTO runs (id, plan_name, plan_hash, unit, station, socket, port, started_at, ended_at, duration_ms,
                  verdict, first_failed_step, first_failed_name, program_version)
SELECT printf('%08x-%04x-4%03x-a%03x-%012x', (n * 2654435761) % 4294967296, (n * 40503) % 65536,
              (n * 977) % 4096, (n * 131) % 4096, n),
       CASE WHEN plan_pick < 7 THEN 'Endprüfung PIO-3' WHEN plan_pick < 9 THEN 'Eingangsprüfung' ELSE 'Kurztest' END,
       CASE WHEN plan_pick < 7 THEN '5d41402abc4b2a76b9719d911017c592ae0e5f8b2c37a1f0c6d4a9e3b8f1d2c4'
            WHEN plan_pick < 9 THEN '7a38d8cbd20d9932ba948efaa364bb62651d5ad4b1e0f3c9a2d7e6b5c4a3f2e1'
            ELSE 'c4ca4238a0b923820dcc509a6f75849b1f0e3dad9e7c4b2a6d5f8e1c3b9a7d60' END,
       printf('VX-%07d', unit_number),
       printf('Linie 1, Platz %d', 1 + n % :stations),
       1 + (n / 4) % 2,
       '/dev/ttyS2',
       strftime('%Y-%m-%dT%H:%M:%fZ', started_ms / 1000.0, 'unixepoch'),
       strftime('%Y-%m-%dT%H:%M:%fZ', (started_ms + duration_ms) / 1000.0, 'unixepoch'),
       duration_ms,
       CASE WHEN failed THEN 'failed' ELSE 'passed' END,
       CASE WHEN failed THEN 2 + n % (:steps - 1) END,
       CASE WHEN failed THEN printf('Schritt %d', 2 + n % (:steps - 1)) END,
       'velunka-cli 1.0'
FROM r
)");

// Each run's steps: send, expect, pulse and wait in turn; the failed step read D=0x7D where 0x7C
// was expected.
const QString StepsStatement = QStringLiteral(R"(
WITH RECURSIVE s(number) AS (SELECT 1 UNION ALL SELECT number + 1 FROM s WHERE number < :steps)
INSERT INTO steps (run_id, number, name, action, outcome, expected, read, mismatches, message, reads, duration_ms)
SELECT r.id, s.number, printf('Schritt %d', s.number),
       CASE s.number % 4 WHEN 1 THEN 'send' WHEN 2 THEN 'expect' WHEN 3 THEN 'pulse' ELSE 'wait' END,
       CASE WHEN r.first_failed_step IS NULL OR s.number < r.first_failed_step THEN 'passed'
            WHEN s.number = r.first_failed_step THEN 'failed' ELSE 'skipped' END,
       'B=0x21 C=0x00 D=0x7C',
       CASE WHEN s.number = r.first_failed_step THEN 'B=0x21 C=0x00 D=0x7D'
            WHEN s.number > r.first_failed_step THEN '' ELSE 'B=0x21 C=0x00 D=0x7C' END,
       CASE WHEN s.number = r.first_failed_step THEN 'D0 erwartet 0, gelesen 1' ELSE '' END,
       CASE WHEN s.number > r.first_failed_step THEN 'nicht ausgeführt' ELSE '' END,
       CASE WHEN s.number > r.first_failed_step THEN 0 ELSE 1 END,
       CASE WHEN s.number > r.first_failed_step THEN 0 ELSE 100 + (s.number * 37) % 200 END
FROM runs r CROSS JOIN s
ORDER BY r.id, s.number
)");

// Returns -1 when the statement fails or gives no row, for example when the table does not exist;
// the table name is pasted into the SQL, so callers pass only fixed names.
qint64 countOf(QSqlDatabase &database, const QString &table)
{
    QSqlQuery query(database);
    return query.exec(QStringLiteral("SELECT count(*) FROM ") + table) && query.next() ? query.value(0).toLongLong() : -1;
}

// One connection of its own, closed and removed when it goes.
class Connection
{
public:
    // The UUID in the name keeps this connection apart from any other in Qt's process-wide
    // register of named connections.
    explicit Connection(const QString &file)
        : m_name(QStringLiteral("bench-fill-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        database.setDatabaseName(file);
    }
    // Callers declare their QSqlDatabase and queries after the Connection, so those are destroyed
    // first and no handle is live when the name is removed.
    ~Connection()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    // The false stops Qt from opening the connection here; callers open it and check the result.
    QSqlDatabase database() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
};

} // namespace

FilledDatabase fillResults(const QString &file, const ResultsFillPlan &plan)
{
    FilledDatabase filled;
    // The clock starts before the connection opens, so opening, the schema, the inserts, the
    // counts and the close are all in ms.
    const long long start = monotonicNs();
    {
        // The inner block makes every handle and the Connection go before the time is read, so the
        // close is timed; the early returns leave ms at 0.
        Connection connection(file);
        QSqlDatabase database = connection.database();
        if (!database.open()) {
            filled.failure = database.lastError().text();
            return filled;
        }
        try {
            // Makes or upgrades the product's tables; its VelunkaError becomes the fill's failure
            // text.
            ResultsSchema::bringUpToDate(database, ResultsDialect::Sqlite);
        } catch (const VelunkaError &error) {
            filled.failure = error.description();
            return filled;
        }
        QSqlQuery query(database);
        // Records the failing query's error, rolls the transaction back so no part of the fill
        // stays, and returns the result without a time.
        const auto fail = [&](const QSqlQuery &failed) {
            filled.failure = failed.lastError().text();
            database.rollback();
            return filled;
        };
        if (!database.transaction())
            return fail(query);
        // Runs go in first because the steps and the queue rows are both selected from the runs
        // table.
        query.prepare(RunsStatement);
        query.bindValue(QStringLiteral(":runs"), plan.runs);
        query.bindValue(QStringLiteral(":retest"), RetestEvery);
        query.bindValue(QStringLiteral(":scrap"), ScrapEvery);
        query.bindValue(QStringLiteral(":newest_ms"), plan.newest.toMSecsSinceEpoch());
        // The cast to qint64 is needed: 60 days are 5,184,000,000 ms, past the range of int. Run n
        // starts (runs − 1 − n) · span / runs before the newest, so 100,000 runs over 60 days lie
        // 51,840 ms apart.
        query.bindValue(QStringLiteral(":span_ms"), qint64(plan.days) * 24 * 3600 * 1000);
        // A failed run's first failed step is 2 + n % (steps − 1): with 10 steps, n = 16 fails at
        // step 2 + 7 = 9.
        query.bindValue(QStringLiteral(":steps"), plan.stepsPerRun);
        // The station text is "Linie 1, Platz k" with k = 1 + n % stations, so four stations take
        // places 1 to 4 in turn.
        query.bindValue(QStringLiteral(":stations"), plan.stations);
        if (!query.exec())
            return fail(query);
        // The cross join gives one row per run and step number, so 100,000 runs of 10 steps make
        // 1,000,000 rows.
        query.prepare(StepsStatement);
        query.bindValue(QStringLiteral(":steps"), plan.stepsPerRun);
        if (!query.exec())
            return fail(query);
        // With no server named, no queue rows are made.
        if (!plan.queuedFor.isEmpty()) {
            query.prepare(QStringLiteral("INSERT INTO forward_queue (run_id, server) SELECT id, :server FROM runs"));
            query.bindValue(QStringLiteral(":server"), plan.queuedFor);
            if (!query.exec())
                return fail(query);
        }
        if (!database.commit())
            return fail(query);
        // The tables are counted whole after the commit; a count that cannot be read shows as -1.
        filled.runs = countOf(database, QStringLiteral("runs"));
        filled.steps = countOf(database, QStringLiteral("steps"));
        filled.queued = countOf(database, QStringLiteral("forward_queue"));
    }
    filled.ms = double(monotonicNs() - start) / 1e6;
    return filled;
}

qint64 rowCount(const QString &file, const QString &table)
{
    Connection connection(file);
    QSqlDatabase database = connection.database();
    return database.open() ? countOf(database, table) : -1;
}

// Ties in the number of runs go to the unit whose last run started latest; the time texts share
// one fixed UTC format, so comparing them as text orders them by time. The result is empty when
// the file cannot be opened or holds no runs.
QString mostTestedUnit(const QString &file)
{
    Connection connection(file);
    QSqlDatabase database = connection.database();
    if (!database.open())
        return {};
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("SELECT unit FROM runs GROUP BY unit ORDER BY count(*) DESC, max(started_at) DESC LIMIT 1")) || !query.next())
        return {};
    return query.value(0).toString();
}
