// The results database's tables as its migrations make them, on a real SQLite file and on a
// PostgreSQL 15 server of the test's own: the columns of runs and of steps in their order, each
// with its type and whether it may be NULL; what the tables take and refuse of rows written
// straight into them (the stored words of a verdict and an outcome, a run's id once, a step's
// number once in its run, no step without its run, no NULL where a value belongs); and a run
// deleted takes its steps along.
#include "tests/support/resultsbackends.h"
#include "tests/support/storedruns.h"
#include "results/resultsdatabase.h"
#include "results/resultslocation.h"
#include "results/resultsschema.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A column as the test expects it: its name, its type on SQLite and on PostgreSQL, and whether
// it may be NULL.
struct ExpectedColumn
{
    const char *name;
    // Declared type as SQLite keeps it, e.g. TEXT for started_at, where PostgreSQL has a real
    // timestamp type.
    const char *sqliteType;
    // PostgreSQL's data_type spelling, so "timestamp with time zone" and "bigint" rather than
    // their short aliases.
    const char *postgresqlType;
    // Becomes "nullable" or "not null", the same words both catalogue queries produce from notnull
    // or is_nullable.
    bool nullable;
};

// Listed in the order the query reads the columns (cid or ordinal_position), so a migration that
// adds or moves a column in another place fails the comparison. Only first_failed_step and
// first_failed_name may be NULL.
const ExpectedColumn RunColumns[] = {
    {"id", "TEXT", "text", false},
    {"plan_name", "TEXT", "text", false},
    {"plan_hash", "TEXT", "text", false},
    {"unit", "TEXT", "text", false},
    {"station", "TEXT", "text", false},
    {"socket", "INTEGER", "integer", false},
    {"port", "TEXT", "text", false},
    {"started_at", "TEXT", "timestamp with time zone", false},
    {"ended_at", "TEXT", "timestamp with time zone", false},
    {"duration_ms", "INTEGER", "bigint", false},
    {"verdict", "TEXT", "text", false},
    {"first_failed_step", "INTEGER", "integer", true},
    {"first_failed_name", "TEXT", "text", true},
    {"program_version", "TEXT", "text", false},
};

// Every step column is NOT NULL; duration_ms is bigint on PostgreSQL while reads and number stay
// integer.
const ExpectedColumn StepColumns[] = {
    {"run_id", "TEXT", "text", false},
    {"number", "INTEGER", "integer", false},
    {"name", "TEXT", "text", false},
    {"action", "TEXT", "text", false},
    {"outcome", "TEXT", "text", false},
    {"expected", "TEXT", "text", false},
    {"read", "TEXT", "text", false},
    {"mismatches", "TEXT", "text", false},
    {"message", "TEXT", "text", false},
    {"reads", "INTEGER", "integer", false},
    {"duration_ms", "INTEGER", "bigint", false},
};

// "name|type|nullable" for each column, in order, as the dialect names the type.
template <std::size_t N>
QStringList expectedLines(const ExpectedColumn (&columns)[N], ResultsDialect dialect)
{
    QStringList lines;
    // For example {"socket","INTEGER","integer",false} on PostgreSQL becomes "socket|integer|not
    // null", the same shape the catalogue query concatenates.
    for (const ExpectedColumn &column : columns)
        lines << QStringLiteral("%1|%2|%3")
                     .arg(QLatin1String(column.name),
                          QLatin1String(dialect == ResultsDialect::Sqlite ? column.sqliteType : column.postgresqlType),
                          column.nullable ? QStringLiteral("nullable") : QStringLiteral("not null"));
    return lines;
}

// Reads only the first column of each row as text, so every statement passed here builds a single
// concatenated value per row.
QStringList rowsOf(QSqlDatabase &database, const QString &statement)
{
    QSqlQuery query(database);
    // A statement that fails yields the single line "(failed)", with the driver's error logged, so
    // the caller's QCOMPARE fails and shows what went wrong.
    if (!query.exec(statement)) {
        qWarning("%s", qPrintable(query.lastError().text()));
        return {QStringLiteral("(failed)")};
    }
    QStringList rows;
    while (query.next())
        rows << query.value(0).toString();
    return rows;
}

// A run "%1" of the verdict %3 (an SQL literal), its plan's name %2 (an SQL literal or NULL).
const QString RunInsert = QStringLiteral(
    "INSERT INTO runs (id, plan_name, plan_hash, unit, station, socket, port, started_at, ended_at, duration_ms, verdict, "
    "first_failed_step, first_failed_name, program_version) VALUES ('%1', %2, '9f2c', '4711', 'Platz-1', 1, '/dev/ttyUSB0', "
    "'2026-12-14T10:00:00.000Z', '2026-12-14T10:00:01.000Z', 1000, %3, NULL, NULL, 'velunka-cli 1.0')");
// Step %2 of the run "%1", of the outcome %3 (an SQL literal or NULL).
const QString StepInsert = QStringLiteral(
    "INSERT INTO steps (run_id, number, name, action, outcome, expected, read, mismatches, message, reads, duration_ms) "
    "VALUES ('%1', %2, 'Ruhe', 'expect', %3, '', '', '', '', 1, 100)");

} // namespace

// Every slot shares m_backends. Rows made through forEach carry the backend first; the lambda
// appends the values for the columns added after "backend", in their order.
class ResultsTablesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString failure;
        // If either backend cannot be brought up, the whole test stops here, with the reason that
        // start wrote into failure.
        QVERIFY2(m_backends.start(QStringLiteral("tables"), &failure), qPrintable(failure));
    }

    void cleanupTestCase() { m_backends.stop(); }

    void columnsInTheirOrder_data()
    {
        QTest::addColumn<int>("backend");
        QTest::addColumn<QString>("table");
        // Each table is checked once per backend, the row tag naming the table.
        m_backends.forEach("runs", [](QTestData &row) { row << QStringLiteral("runs"); });
        m_backends.forEach("steps", [](QTestData &row) { row << QStringLiteral("steps"); });
    }
    void columnsInTheirOrder()
    {
        QFETCH(int, backend);
        QFETCH(QString, table);
        ResultsDatabase &database = m_backends.at(backend);
        const ResultsDialect dialect = database.dialect();
        const QString statement =
            dialect == ResultsDialect::Sqlite
                ? QStringLiteral("SELECT name || '|' || type || '|' || CASE \"notnull\" WHEN 1 THEN 'not null' ELSE 'nullable' END "
                                 "FROM pragma_table_info('%1') ORDER BY cid")
                : QStringLiteral("SELECT column_name || '|' || data_type || '|' || CASE is_nullable WHEN 'NO' THEN 'not null' "
                                 "ELSE 'nullable' END FROM information_schema.columns WHERE table_schema = current_schema() "
                                 "AND table_name = '%1' ORDER BY ordinal_position");
        const QStringList expected = table == QLatin1String("runs") ? expectedLines(RunColumns, dialect)
                                                                     : expectedLines(StepColumns, dialect);
        // Comparing QStringLists checks order as well as content, so a column in the wrong
        // position fails just as a wrong type does.
        QCOMPARE(rowsOf(database.sql(), statement.arg(table)), expected);
    }

    // Each case on a database that holds the run "r1" with its step 1, passed.
    void rowsTakenAndRefused_data()
    {
        QTest::addColumn<int>("backend");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<bool>("taken");
        // Every statement is literal SQL with its values quoted inline, so "NULL" in a case
        // reaches the table as SQL NULL and tests the NOT NULL constraint.
        const struct
        {
            const char *name;
            QString statement;
            bool taken;
        } cases[]{
            {"a passed run", RunInsert.arg("r2", "'Endprüfung'", "'passed'"), true},
            {"a failed run", RunInsert.arg("r2", "'Endprüfung'", "'failed'"), true},
            {"a run that ended in an error", RunInsert.arg("r2", "'Endprüfung'", "'error'"), true},
            {"an aborted run", RunInsert.arg("r2", "'Endprüfung'", "'aborted'"), true},
            {"a run whose port did not open", RunInsert.arg("r2", "'Endprüfung'", "'not_opened'"), true},
            {"a verdict in a person's words", RunInsert.arg("r2", "'Endprüfung'", "'BESTANDEN'"), false},
            {"a verdict of no run", RunInsert.arg("r2", "'Endprüfung'", "'skipped'"), false},
            {"a run without a verdict", RunInsert.arg("r2", "'Endprüfung'", "NULL"), false},
            {"a run without its plan's name", RunInsert.arg("r2", "NULL", "'passed'"), false},
            {"a run's id twice", RunInsert.arg("r1", "'Endprüfung'", "'passed'"), false},
            {"a passed step", StepInsert.arg("r1", "2", "'passed'"), true},
            {"a failed step", StepInsert.arg("r1", "2", "'failed'"), true},
            {"a step that ended in an error", StepInsert.arg("r1", "2", "'error'"), true},
            {"a skipped step", StepInsert.arg("r1", "2", "'skipped'"), true},
            {"an outcome in a person's words", StepInsert.arg("r1", "2", "'ok'"), false},
            {"an outcome of no step", StepInsert.arg("r1", "2", "'aborted'"), false},
            {"a step without its outcome", StepInsert.arg("r1", "2", "NULL"), false},
            {"a step's number twice in its run", StepInsert.arg("r1", "1", "'passed'"), false},
            {"a step of no run", StepInsert.arg("nirgends", "1", "'passed'"), false},
        };
        // Each case becomes one row per backend, named by its description.
        for (const auto &c : cases)
            m_backends.forEach(c.name, [&](QTestData &row) { row << c.statement << c.taken; });
    }
    void rowsTakenAndRefused()
    {
        QFETCH(int, backend);
        QFETCH(QString, statement);
        QFETCH(bool, taken);
        // Each case starts from this one run and step, never from what an earlier case inserted.
        // The expected counts of 1 and 2 below rely on that.
        QVERIFY(m_backends.storeAfresh(backend, {StoredRun(QStringLiteral("r1"), QStringLiteral("4711"),
                                                           QStringLiteral("2026-12-14T09:00:00.000Z"), QStringLiteral("passed"),
                                                           QStringLiteral("Endprüfung"), QStringLiteral("Platz-1"), 1000,
                                                           {StoredStep{1, QStringLiteral("Ruhe")}})}));
        QSqlQuery query(m_backends.at(backend).sql());
        // Executed unprepared; exec returns false when a CHECK, UNIQUE, NOT NULL or foreign-key
        // constraint refuses the row.
        const bool ran = query.exec(statement);
        // An unexpected refusal shows the driver's error; an unexpected acceptance shows an empty
        // message.
        QVERIFY2(ran == taken, qPrintable(query.lastError().text()));
        // What was refused left nothing behind, what was taken is there: one row more.
        const QString count = statement.startsWith(QLatin1String("INSERT INTO runs")) ? QStringLiteral("SELECT count(*) FROM runs")
                                                                                     : QStringLiteral("SELECT count(*) FROM steps");
        // Example: "a passed run" is taken, so runs counts 2. "a step of no run" is refused, so
        // steps stays at 1, showing that nothing partial was written.
        QCOMPARE(rowsOf(m_backends.at(backend).sql(), count), QStringList{taken ? QStringLiteral("2") : QStringLiteral("1")});
    }

    void aRunDeletedTakesItsSteps_data()
    {
        QTest::addColumn<int>("backend");
        // Only the backend column exists, so the lambda adds nothing; one row per backend.
        m_backends.forEach("two runs", [](QTestData &) {});
    }
    void aRunDeletedTakesItsSteps()
    {
        QFETCH(int, backend);
        // Both runs get steps numbered 1 and 2, which the tables must take because a step's number
        // is unique only within its run.
        const QList<StoredStep> steps{StoredStep{1, QStringLiteral("Ruhe")}, StoredStep{2, QStringLiteral("Puls")}};
        QVERIFY(m_backends.storeAfresh(
            backend, {StoredRun(QStringLiteral("r1"), QStringLiteral("4711"), QStringLiteral("2026-12-14T09:00:00.000Z"),
                                QStringLiteral("passed"), QStringLiteral("Endprüfung"), QStringLiteral("Platz-1"), 1000, steps),
                      StoredRun(QStringLiteral("r2"), QStringLiteral("4712"), QStringLiteral("2026-12-14T09:01:00.000Z"),
                                QStringLiteral("passed"), QStringLiteral("Endprüfung"), QStringLiteral("Platz-1"), 1000, steps)}));
        QSqlDatabase &database = m_backends.at(backend).sql();
        QSqlQuery query(database);
        // Only r1 is deleted; its two steps must go with it through the foreign key, while r2's
        // remain.
        QVERIFY2(query.exec(QStringLiteral("DELETE FROM runs WHERE id = 'r1'")), qPrintable(query.lastError().text()));
        // PostgreSQL's || takes the integer number beside text, so both backends give lines such
        // as "r2 1".
        QCOMPARE(rowsOf(database, QStringLiteral("SELECT run_id || ' ' || number FROM steps ORDER BY run_id, number")),
                 (QStringList{QStringLiteral("r2 1"), QStringLiteral("r2 2")}));
    }

    // A station's file of the second version, with runs, their steps and runs waiting for a
    // server, brought up to date as it is opened: the table of runs is made anew for the new
    // verdict, and not one run, step or waiting run is lost; a step still needs its run.
    void aSecondVersionFileKeepsEveryRun()
    {
        // The folder and the file in it are removed when this function returns.
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("alt.sqlite"));
        {
            // A named connection leaves Qt's default connection alone. The inner block destroys
            // old and query before removeDatabase, which Qt requires of a connection that is still
            // referenced.
            QSqlDatabase old = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("alt"));
            old.setDatabaseName(path);
            QVERIFY(old.open());
            QSqlQuery query(old);
            // Only the statements of migrations 1 and 2 run, giving the file the tables of the
            // second version.
            for (const ResultsSchema::Migration &migration : ResultsSchema::migrations())
                if (migration.version <= 2)
                    for (const QString &statement : migration.sqlite)
                        QVERIFY2(query.exec(statement), qPrintable(query.lastError().text()));
            // Recorded as version 2, so opening the file below applies only what comes after it; 3
            // is expected afterwards.
            QVERIFY(query.exec(QStringLiteral("UPDATE schema_version SET version = 2")));
            // Three runs with two steps each: r2 failed at its second step, r1 and r3 passed. That
            // gives 3 runs and 6 steps to find again after the upgrade.
            for (int k = 1; k <= 3; ++k) {
                QVERIFY2(query.exec(RunInsert.arg(QStringLiteral("r%1").arg(k), "'Endprüfung'", k == 2 ? "'failed'" : "'passed'")),
                         qPrintable(query.lastError().text()));
                QVERIFY(query.exec(StepInsert.arg(QStringLiteral("r%1").arg(k), "1", "'passed'")));
                QVERIFY(query.exec(StepInsert.arg(QStringLiteral("r%1").arg(k), "2", k == 2 ? "'failed'" : "'passed'")));
            }
            // A waiting run for r3 must survive the rebuild of runs, since forward_queue refers to
            // it.
            QVERIFY(query.exec(QStringLiteral("INSERT INTO forward_queue (run_id, server) VALUES ('r3', 'postgresql://linie/velunka')")));
            // The old table refuses the new verdict.
            QVERIFY(!query.exec(RunInsert.arg("r9", "'Endprüfung'", "'not_opened'")));
            old.close();
        }
        // Removed only after the connection has closed, so that ResultsDatabase opens the file
        // afresh.
        QSqlDatabase::removeDatabase(QStringLiteral("alt"));

        // Opening through a "sqlite:" location is what brings the file up to the current version.
        ResultsDatabase database(parseResultsLocation(QStringLiteral("sqlite:") + path));
        QSqlDatabase &sql = database.sql();
        QCOMPARE(rowsOf(sql, QStringLiteral("SELECT version FROM schema_version")), QStringList{"3"});
        QCOMPARE(rowsOf(sql, QStringLiteral("SELECT id || ' ' || verdict FROM runs ORDER BY id")),
                 (QStringList{"r1 passed", "r2 failed", "r3 passed"}));
        QCOMPARE(rowsOf(sql, QStringLiteral("SELECT count(*) FROM steps")), QStringList{"6"});
        QCOMPARE(rowsOf(sql, QStringLiteral("SELECT run_id FROM forward_queue")), QStringList{"r3"});
        // The sqlite_ prefix excludes SQLite's automatic indexes for keys, leaving the five named
        // indexes that the rebuilt runs table must carry again.
        QCOMPARE(rowsOf(sql, QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'index' AND tbl_name = 'runs' "
                                            "AND name NOT LIKE 'sqlite_%' ORDER BY name")),
                 (QStringList{"runs_by_plan", "runs_by_started", "runs_by_station", "runs_by_unit", "runs_by_unit_plan"}));
        QSqlQuery query(sql);
        // After the upgrade the new verdict is taken, a step still needs an existing run, and
        // deleting r1 cascades, leaving 6 − 2 = 4 steps.
        QVERIFY2(query.exec(RunInsert.arg("r9", "'Endprüfung'", "'not_opened'")), qPrintable(query.lastError().text()));
        QVERIFY(!query.exec(StepInsert.arg("nirgends", "1", "'passed'")));
        QVERIFY(query.exec(QStringLiteral("DELETE FROM runs WHERE id = 'r1'")));
        QCOMPARE(rowsOf(sql, QStringLiteral("SELECT count(*) FROM steps")), QStringList{"4"});
    }

private:
    ResultsBackends m_backends;
};

// Uses a QCoreApplication, without a GUI; only databases are involved.
QTEST_GUILESS_MAIN(ResultsTablesTest)
#include "test_resultstables.moc"
