// The retest rule's count and the shift's figures, on a real SQLite file and on a PostgreSQL 15
// server of the test's own, from rows the test writes itself: a unit's failed runs of a plan
// (aborted runs and other plans not counted), answered by the index; today's units, passed and
// failed, the first-pass yield, the steps that fail most and the last eight hours, at a day's
// boundary and at the change to summer time, another station's and another plan's runs left out.
#include "tests/support/resultsbackends.h"
#include "tests/support/storedruns.h"
#include "results/resultsdatabase.h"
#include "results/resultslocation.h"
#include "results/shiftquery.h"
#include "results/unitattempts.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>

#include <ctime>

namespace {

// "2026-12-14 08:10" as local (Europe/Berlin) time, stored as the runs keep it, in UTC.
QString local(const QString &text)
{
    // Reads the text as local time, in the exact form "yyyy-MM-dd HH:mm:ss.zzz", and writes it
    // back as ISO UTC with milliseconds. Under Berlin's winter offset of one hour, "2026-12-14
    // 08:10:00.000" becomes "2026-12-14T07:10:00.000Z". A text in any other form gives an invalid
    // time, which prints as an empty string.
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
        .toUTC()
        .toString(Qt::ISODateWithMs);
}

// Same parse as local() but kept as a local QDateTime. It serves as the "now" handed to
// shiftFiguresOf, and figuresOfAShift takes the expected day start from its date.
QDateTime localTime(const QString &text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

// "U unit plan station local-time verdict [step:outcome ...]" in a row of the table: one run.
// The unit "-" is none.
StoredRun runOf(const QString &line, int index)
{
    // Fields are split on '|': unit, plan, station, local start time, verdict, and optionally the
    // steps as a sixth field.
    const QStringList parts = line.split(u'|');
    StoredRun run;
    // Each row's index gives a distinct id counting down from 100: row 0 is "run-100", row 2 is
    // "run-98".
    run.id = QStringLiteral("run-%1").arg(100 - index);
    // "-" becomes an empty unit, so the run belongs to no unit. The shift cases rely on this for
    // runs whose steps count but which form no unit.
    run.unit = parts.at(0) == QLatin1String("-") ? QString() : parts.at(0);
    run.plan = parts.at(1);
    run.station = parts.at(2);
    // Runs are stored with UTC starts, so every local time written in the tables passes through
    // local().
    run.started = local(parts.at(3));
    run.verdict = parts.at(4);
    // Only a row with a sixth field gets steps; otherwise run.steps stays empty.
    if (parts.size() > 5) {
        int number = 1;
        // Steps are separated by single spaces and numbered from 1 in the order written. The name
        // is the text before the first ':' and the outcome is everything after it, so
        // "Spannung:failed Strom:skipped" gives step 1 Spannung/failed and step 2 Strom/skipped.
        for (const QString &step : parts.at(5).split(u' ')) {
            StoredStep stored;
            stored.number = number++;
            stored.name = step.section(u':', 0, 0);
            stored.outcome = step.section(u':', 1);
            run.steps << stored;
        }
    }
    return run;
}

} // namespace

// Each data row is run once per backend of m_backends. Each test function writes its own runs
// before querying, so no row depends on another's data.
class ShiftFiguresTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void failedAttemptsOfAUnit_data();
    void failedAttemptsOfAUnit();
    void failedAttemptsFromTheIndex_data();
    void failedAttemptsFromTheIndex();
    void figuresOfAShift_data();
    void figuresOfAShift();
    void hoursOfAShift_data();
    void hoursOfAShift();
    void aDayWhoseMidnightIsSkipped();

private:
    // Turns each table line into a StoredRun, passing its position so the ids differ. It returns
    // storeAfresh's result, and callers wrap that in QVERIFY so a failed write stops the row.
    bool store(int backend, const QStringList &runs);

    // Started once in initTestCase and stopped in cleanupTestCase. Every test function shares it,
    // reaching a database by index through at() and adding one data row per backend through
    // forEach().
    ResultsBackends m_backends;
};

void ShiftFiguresTest::initTestCase()
{
    QString failure;
    // Every test needs both backends, so a start failure aborts the whole run and shows the reason
    // the backends reported.
    QVERIFY2(m_backends.start(QStringLiteral("shift"), &failure), qPrintable(failure));
}

void ShiftFiguresTest::cleanupTestCase()
{
    m_backends.stop();
}

bool ShiftFiguresTest::store(int backend, const QStringList &runs)
{
    QList<StoredRun> stored;
    for (qsizetype k = 0; k < runs.size(); ++k)
        stored << runOf(runs.at(k), int(k));
    return m_backends.storeAfresh(backend, stored);
}

void ShiftFiguresTest::failedAttemptsOfAUnit_data()
{
    // The backend column comes first because forEach fills it; the lambdas below append only the
    // columns after it.
    QTest::addColumn<int>("backend");
    QTest::addColumn<QStringList>("runs");
    QTest::addColumn<qint64>("failures");
    // The query always asks for unit 4711 under "Endprüfung". In "two failures" the failed and
    // error runs count even on different stations, and the passed run does not, giving 2. "47110"
    // shows the unit must match exactly, not by prefix.
    const struct
    {
        const char *name;
        QStringList runs;
        qint64 failures;
    } cases[]{
        {"never tested", {"4712|Endprüfung|Platz-1|2026-12-14 08:00:00.000|failed"}, 0},
        {"passed only", {"4711|Endprüfung|Platz-1|2026-12-14 08:00:00.000|passed"}, 0},
        {"two failures",
         {"4711|Endprüfung|Platz-1|2026-12-14 08:00:00.000|failed", "4711|Endprüfung|Platz-2|2026-12-14 09:00:00.000|error",
          "4711|Endprüfung|Platz-1|2026-12-14 10:00:00.000|passed"},
         2},
        {"three failures on two days",
         {"4711|Endprüfung|Platz-1|2026-12-12 08:00:00.000|failed", "4711|Endprüfung|Platz-1|2026-12-13 08:00:00.000|failed",
          "4711|Endprüfung|Platz-3|2026-12-14 08:00:00.000|failed"},
         3},
        {"aborted runs not counted",
         {"4711|Endprüfung|Platz-1|2026-12-14 08:00:00.000|aborted", "4711|Endprüfung|Platz-1|2026-12-14 08:01:00.000|aborted",
          "4711|Endprüfung|Platz-1|2026-12-14 08:02:00.000|failed"},
         1},
        {"another plan's failures not counted",
         {"4711|Vorprüfung|Platz-1|2026-12-14 08:00:00.000|failed", "4711|Vorprüfung|Platz-1|2026-12-14 08:01:00.000|error",
          "4711|Endprüfung|Platz-1|2026-12-14 08:02:00.000|failed"},
         1},
        {"another unit's failures not counted",
         {"47110|Endprüfung|Platz-1|2026-12-14 08:00:00.000|failed", "-|Endprüfung|Platz-1|2026-12-14 08:01:00.000|failed"},
         0},
    };
    for (const auto &c : cases)
        m_backends.forEach(c.name, [&](QTestData &row) { row << c.runs << c.failures; });
}

void ShiftFiguresTest::failedAttemptsOfAUnit()
{
    QFETCH(int, backend);
    QFETCH(QStringList, runs);
    QVERIFY(store(backend, runs));
    ResultsDatabase &where = m_backends.at(backend);
    // QTEST compares the count with this row's "failures" column.
    QTEST(failedAttempts(where.sql(), where.dialect(), QStringLiteral("Endprüfung"), QStringLiteral("4711")), "failures");
}

// The count reads the index only, never a run: SQLite names the covering index, PostgreSQL an
// index-only scan where it may not read the table through.
void ShiftFiguresTest::failedAttemptsFromTheIndex_data()
{
    // Index 0 is SQLite and 1 is PostgreSQL. The plan column holds text expected somewhere in that
    // backend's EXPLAIN output.
    QTest::addColumn<int>("backend");
    QTest::addColumn<QString>("plan");
    QTest::newRow("sqlite") << 0 << QStringLiteral("USING COVERING INDEX runs_by_unit_plan");
    QTest::newRow("postgresql") << 1 << QStringLiteral("Index Only Scan using runs_by_unit_plan");
}

void ShiftFiguresTest::failedAttemptsFromTheIndex()
{
    QFETCH(int, backend);
    QFETCH(QString, plan);
    // One stored row is enough for the tables and the index to exist.
    QVERIFY(store(backend, {"4711|Endprüfung|Platz-1|2026-12-14 08:00:00.000|failed"}));
    ResultsDatabase &where = m_backends.at(backend);
    const ResultsSql::Statement statement = UnitAttempts::statement(QStringLiteral("Endprüfung"), QStringLiteral("4711"));
    QSqlQuery query(where.sql());
    // With a one-row table PostgreSQL's planner would rather scan the table. Turning sequential
    // scans off leaves the index as the path being tested, and the setting is restored after the
    // plan has been read.
    if (where.dialect() == ResultsDialect::Postgresql)
        QVERIFY(query.exec(QStringLiteral("SET enable_seqscan = off")));
    // PostgreSQL prepares no EXPLAIN: the values (the test's own, without quotes) written in.
    QString text = statement.text;
    // Each '?' is replaced in turn by the next value in quotes. indexOf restarts from the front
    // each time, which works only while no value itself contains '?'.
    for (const QVariant &value : statement.values)
        text.replace(text.indexOf(u'?'), 1, u'\'' + value.toString() + u'\'');
    // SQLite reports its plan through EXPLAIN QUERY PLAN, while PostgreSQL's plain EXPLAIN already
    // gives the plan as text.
    const QString explain = where.dialect() == ResultsDialect::Sqlite ? QStringLiteral("EXPLAIN QUERY PLAN ") : QStringLiteral("EXPLAIN ");
    QVERIFY2(query.exec(explain + text), qPrintable(query.lastError().text()));
    QStringList lines;
    // The plan text is the last column of each row: SQLite's detail column, and PostgreSQL's
    // single QUERY PLAN column.
    while (query.next())
        lines << query.value(query.record().count() - 1).toString();
    if (where.dialect() == ResultsDialect::Postgresql)
        QVERIFY(query.exec(QStringLiteral("SET enable_seqscan = on")));
    QVERIFY2(lines.join(u'\n').contains(plan), qPrintable(lines.join(u'\n')));
}

// Every case at "Platz-1" for "Endprüfung"; now is 2026-12-14 15:20 local unless the case says.
void ShiftFiguresTest::figuresOfAShift_data()
{
    QTest::addColumn<int>("backend");
    QTest::addColumn<QStringList>("runs");
    QTest::addColumn<QString>("now");
    QTest::addColumn<qint64>("units");
    QTest::addColumn<qint64>("passedUnits");
    QTest::addColumn<qint64>("failedUnits");
    QTest::addColumn<double>("firstPassYield"); // -1: none
    QTest::addColumn<QStringList>("failing");   // "name count"
    QTest::addColumn<QStringList>("hours");     // "HH:mm passed/failed", oldest first
    // The eight hours ending with the hour that holds 15:20, oldest first, all empty when no runs
    // exist.
    const QStringList quietHours{"08:00 0/0", "09:00 0/0", "10:00 0/0", "11:00 0/0",
                                 "12:00 0/0", "13:00 0/0", "14:00 0/0", "15:00 0/0"};
    // In "a shift" the units are A, B, C and E, each judged by its last run: A and B passed, C and
    // E failed. Only B and E passed at their first run, so the yield is 2/4 = 0.5. Spannung fails
    // for A, C and the unit-less run (3). Strom counts C's error and E's failure (2), and skipped
    // is not counted. Hours count runs, not units: 08:00 holds A's failure and pass (1/1), and an
    // error counts as failed (10:00 0/2). A run at exactly now (15:20:00.000) is included, and one
    // a millisecond later is not. With six steps failing, counts sort descending with ties by
    // name, and only five are kept, so S5 drops. Past midnight, C's run yesterday evening is not
    // today's, so only C's pass today decides its first-pass result.
    const struct
    {
        const char *name;
        QStringList runs;
        const char *now;
        qint64 units, passedUnits, failedUnits;
        double firstPassYield;
        QStringList failing;
        QStringList hours;
    } cases[]{
        {"no runs", {}, "2026-12-14 15:20:00.000", 0, 0, 0, -1, {}, quietHours},
        {"a shift",
         {"A|Endprüfung|Platz-1|2026-12-14 08:10:00.000|failed|Spannung:failed Strom:skipped",
          "A|Endprüfung|Platz-1|2026-12-14 08:30:00.000|passed|Spannung:passed Strom:passed",
          "B|Endprüfung|Platz-1|2026-12-14 09:05:00.000|passed|Spannung:passed Strom:passed",
          "C|Endprüfung|Platz-1|2026-12-14 10:00:00.000|failed|Spannung:failed Strom:skipped",
          "C|Endprüfung|Platz-1|2026-12-14 10:20:00.000|error|Spannung:passed Strom:error",
          // Aborted: no unit, no step, no hour of it counts.
          "D|Endprüfung|Platz-1|2026-12-14 11:00:00.000|aborted|Spannung:failed",
          // Without a unit: its steps count, it is no unit and in no hour.
          "-|Endprüfung|Platz-1|2026-12-14 12:00:00.000|failed|Spannung:failed",
          "E|Endprüfung|Platz-1|2026-12-14 14:59:59.999|passed|Spannung:passed Strom:passed",
          "E|Endprüfung|Platz-1|2026-12-14 15:10:00.000|failed|Spannung:passed Strom:failed",
          // Another station's, another plan's, yesterday's and one after now.
          "F|Endprüfung|Platz-2|2026-12-14 09:00:00.000|failed|Spannung:failed",
          "G|Vorprüfung|Platz-1|2026-12-14 09:00:00.000|failed|Spannung:failed",
          "H|Endprüfung|Platz-1|2026-12-13 23:59:59.999|failed|Spannung:failed",
          "I|Endprüfung|Platz-1|2026-12-14 15:20:00.001|failed|Spannung:failed"},
         "2026-12-14 15:20:00.000",
         4, 2, 2, 0.5,
         {"Spannung 3", "Strom 2"},
         {"08:00 1/1", "09:00 1/0", "10:00 0/2", "11:00 0/0", "12:00 0/0", "13:00 0/0", "14:00 1/0", "15:00 0/1"}},
        {"all passed at first",
         {"A|Endprüfung|Platz-1|2026-12-14 13:00:00.000|passed", "B|Endprüfung|Platz-1|2026-12-14 13:01:00.000|passed",
          "C|Endprüfung|Platz-1|2026-12-14 15:20:00.000|passed"},
         "2026-12-14 15:20:00.000", 3, 3, 0, 1.0, {}, {"08:00 0/0", "09:00 0/0", "10:00 0/0", "11:00 0/0", "12:00 0/0", "13:00 2/0", "14:00 0/0", "15:00 1/0"}},
        {"six failing steps, five shown",
         {"A|Endprüfung|Platz-1|2026-12-14 09:00:00.000|failed|S1:failed S2:failed S3:failed S4:failed S5:failed S6:failed",
          "B|Endprüfung|Platz-1|2026-12-14 09:10:00.000|failed|S1:passed S2:passed S3:failed S4:passed S5:passed S6:failed"},
         "2026-12-14 15:20:00.000", 2, 0, 2, 0.0,
         {"S3 2", "S6 2", "S1 1", "S2 1", "S4 1"},
         {"08:00 0/0", "09:00 0/2", "10:00 0/0", "11:00 0/0", "12:00 0/0", "13:00 0/0", "14:00 0/0", "15:00 0/0"}},
        // Past midnight, today is an hour and a half old; the hours reach back into yesterday.
        {"a day's boundary",
         {"A|Endprüfung|Platz-1|2026-12-14 17:59:59.999|passed", "B|Endprüfung|Platz-1|2026-12-14 18:00:00.000|passed",
          "C|Endprüfung|Platz-1|2026-12-14 23:59:59.999|failed|Spannung:failed",
          "C|Endprüfung|Platz-1|2026-12-15 00:00:00.000|passed", "D|Endprüfung|Platz-1|2026-12-15 01:29:00.000|failed|Strom:failed"},
         "2026-12-15 01:30:00.000", 2, 1, 1, 0.5,
         {"Strom 1"},
         {"18:00 1/0", "19:00 0/0", "20:00 0/0", "21:00 0/0", "22:00 0/0", "23:00 0/1", "00:00 1/0", "01:00 0/1"}},
    };
    for (const auto &c : cases)
        m_backends.forEach(c.name, [&](QTestData &row) {
            row << c.runs << QString::fromLatin1(c.now) << c.units << c.passedUnits << c.failedUnits << c.firstPassYield
                << c.failing << c.hours;
        });
}

void ShiftFiguresTest::figuresOfAShift()
{
    QFETCH(int, backend);
    QFETCH(QStringList, runs);
    QFETCH(QString, now);
    QFETCH(double, firstPassYield);
    QVERIFY(store(backend, runs));
    ResultsDatabase &where = m_backends.at(backend);
    const ShiftFigures figures = shiftFiguresOf(where.sql(), where.dialect(), QStringLiteral("Platz-1"),
                                                QStringLiteral("Endprüfung"), localTime(now));
    // The shift's day starts at local midnight of now's date.
    QCOMPARE(figures.since, QDateTime(localTime(now).date(), QTime(0, 0)));
    QTEST(figures.units, "units");
    QTEST(figures.passedUnits, "passedUnits");
    QTEST(figures.failedUnits, "failedUnits");
    // A negative expected yield means none: with no units, the optional stays empty.
    if (firstPassYield < 0) {
        QVERIFY(!figures.firstPassYield.has_value());
    } else {
        QVERIFY(figures.firstPassYield.has_value());
        QCOMPARE(*figures.firstPassYield, firstPassYield);
    }
    QStringList failing;
    for (const FailingStep &step : figures.failing) {
        // Every failing step must carry the queried plan, so another plan's steps cannot leak into
        // the list.
        QCOMPARE(step.plan, QStringLiteral("Endprüfung"));
        failing << QStringLiteral("%1 %2").arg(step.name).arg(step.failures);
    }
    QTEST(failing, "failing");
    QStringList hours;
    for (const HourFigures &hour : figures.hours)
        hours << QStringLiteral("%1 %2/%3").arg(hour.start.toLocalTime().toString(QStringLiteral("HH:mm"))).arg(hour.passed).arg(hour.failed);
    QTEST(hours, "hours");
}

// The hours' starts themselves, as local times: across midnight and across the hour that summer
// time skips (2026-03-29, 02:00 becomes 03:00 in Berlin).
void ShiftFiguresTest::hoursOfAShift_data()
{
    QTest::addColumn<QString>("now");
    QTest::addColumn<QStringList>("starts");
    QTest::newRow("afternoon") << "2026-12-14 15:20:00.000"
                               << QStringList{"2026-12-14 08:00", "2026-12-14 09:00", "2026-12-14 10:00", "2026-12-14 11:00",
                                              "2026-12-14 12:00", "2026-12-14 13:00", "2026-12-14 14:00", "2026-12-14 15:00"};
    // At exactly 15:00 the hour that has just begun is the last one, with seven full hours before
    // it.
    QTest::newRow("on the hour") << "2026-12-14 15:00:00.000"
                                 << QStringList{"2026-12-14 08:00", "2026-12-14 09:00", "2026-12-14 10:00", "2026-12-14 11:00",
                                                "2026-12-14 12:00", "2026-12-14 13:00", "2026-12-14 14:00", "2026-12-14 15:00"};
    QTest::newRow("past midnight") << "2026-12-15 01:30:00.000"
                                   << QStringList{"2026-12-14 18:00", "2026-12-14 19:00", "2026-12-14 20:00", "2026-12-14 21:00",
                                                  "2026-12-14 22:00", "2026-12-14 23:00", "2026-12-15 00:00", "2026-12-15 01:00"};
    // Going back eight real hours from 04:30, 02:00 never occurs on that morning, so 01:00 is
    // followed by 03:00 and the list reaches back to 20:00 the day before.
    QTest::newRow("summer time begins") << "2026-03-29 04:30:00.000"
                                        << QStringList{"2026-03-28 20:00", "2026-03-28 21:00", "2026-03-28 22:00", "2026-03-28 23:00",
                                                       "2026-03-29 00:00", "2026-03-29 01:00", "2026-03-29 03:00", "2026-03-29 04:00"};
}

void ShiftFiguresTest::hoursOfAShift()
{
    QFETCH(QString, now);
    // Hour starts do not depend on stored runs, so the empty SQLite backend is enough.
    QVERIFY(store(0, {}));
    ResultsDatabase &where = m_backends.at(0);
    const ShiftFigures figures = shiftFiguresOf(where.sql(), where.dialect(), QStringLiteral("Platz-1"),
                                                QStringLiteral("Endprüfung"), localTime(now));
    QStringList starts;
    for (const HourFigures &hour : figures.hours)
        starts << hour.start.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    QTEST(starts, "starts");
}

// Chile's summer time begins on 2026-09-06: at 00:00 the clocks go to 01:00, and the day begins
// then (04:00 UTC). A unit tested at 23:30 the evening before (03:30 UTC) is not today's.
void ShiftFiguresTest::aDayWhoseMidnightIsSkipped()
{
    // The C library reads TZ only on tzset(), so both the change and its restore call it. The
    // scope guard restores the zone even when a QCOMPARE leaves the function early.
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "America/Santiago");
    ::tzset();
    const auto restore = qScopeGuard([&] {
        qputenv("TZ", zone);
        ::tzset();
    });
    // Parses ISO texts with a "Z" as UTC times, so the case does not depend on the local zone it
    // sets.
    const auto utc = [](const char *text) { return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs); };
    for (int backend = 0; backend < m_backends.count(); ++backend) {
        StoredRun evening(QStringLiteral("abend"), QStringLiteral("4711"), QStringLiteral("2026-09-06T03:30:00.000Z"),
                          QStringLiteral("failed"), QStringLiteral("Endprüfung"), QStringLiteral("Platz-1"), 100);
        StoredRun night(QStringLiteral("nacht"), QStringLiteral("4712"), QStringLiteral("2026-09-06T04:30:00.000Z"),
                        QStringLiteral("passed"), QStringLiteral("Endprüfung"), QStringLiteral("Platz-1"), 100);
        // In Santiago (UTC−4 before the change) 03:30Z is 23:30 on the evening of 5 September, and
        // 04:30Z is 01:30 on the new day.
        QVERIFY(m_backends.storeAfresh(backend, {evening, night}));
        ResultsDatabase &where = m_backends.at(backend);
        const ShiftFigures figures = shiftFiguresOf(where.sql(), where.dialect(), QStringLiteral("Platz-1"),
                                                    QStringLiteral("Endprüfung"), utc("2026-09-06T05:00:00.000Z"));
        // The day begins at 04:00Z, the first moment that exists on 6 September, not at a midnight
        // the clocks skipped.
        QCOMPARE(figures.since, utc("2026-09-06T04:00:00.000Z"));
        // Only the night run is today's: one unit, passed, and the evening's failure is not
        // counted.
        QCOMPARE(figures.units, 1);
        QCOMPARE(figures.passedUnits, 1);
        QCOMPARE(figures.failedUnits, 0);
    }
}

QTEST_GUILESS_MAIN(ShiftFiguresTest)
#include "test_shiftfigures.moc"
