// The questions asked of the results database, on a real SQLite file and on a PostgreSQL 15 server
// of the test's own, the same answers from both, from rows the test writes itself: the yield of
// unit histories, the yield by day, plan, station and step, the steps that fail most, the runs
// through each filter, newest first, one run's steps, and the dates of the command line.
#include "tests/support/resultsbackends.h"
#include "tests/support/storedruns.h"
#include "results/resultsdatabase.h"
#include "results/resultslocation.h"
#include "results/resultsschema.h"
#include "results/runfilter.h"
#include "results/runqueries.h"
#include "results/yieldquery.h"
#include "errors/velunkaerror.h"

#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>

namespace {

// "2026-12-14T10:00:00.000Z" plus `minutes`.
QString minutesAfterTen(int minutes)
{
    // For example, minutes = 3 gives "2026-12-14T10:03:00.000Z". The result is a UTC time written
    // with milliseconds, the same form the other tests write their start times in.
    return QDateTime(QDate(2026, 12, 14), QTime(10, 0), Qt::UTC).addSecs(60 * minutes).toString(Qt::ISODateWithMs);
}

// Parses only the ISO form with milliseconds that the tests use; a trailing "Z" makes the result a
// UTC QDateTime. Text in any other form gives an invalid QDateTime, so callers pass only literal
// timestamps and skip empty ones.
QDateTime utc(const QString &text)
{
    return QDateTime::fromString(text, Qt::ISODateWithMs);
}

// Keeps the ids in the list's own order, so comparing the result against an expected list also
// checks the order the query returned.
QStringList idsOf(const QList<RecordedRun> &runs)
{
    QStringList ids;
    for (const RecordedRun &run : runs)
        ids << run.id;
    return ids;
}

} // namespace

// Each test function takes its rows from its _data function. Most rows carry a backend index, so
// every case runs once on SQLite and once on PostgreSQL, on the two databases started in
// initTestCase.
class ResultsQueriesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void yieldOfHistories_data();
    void yieldOfHistories();
    void yieldByGroup_data();
    void yieldByGroup();
    void failingSteps_data();
    void failingSteps();
    void runsThroughFilters_data();
    void runsThroughFilters();
    void oneRunWithItsSteps_data();
    void oneRunWithItsSteps();
    void datesOfTheCommandLine_data();
    void datesOfTheCommandLine();
    void badDates_data();
    void badDates();

private:
    // The backend of the row, its runs cleared.

    ResultsBackends m_backends;
};

// If the backends cannot be started, QVERIFY2 fails initTestCase with the failure text, and Qt
// Test then runs none of the test functions.
void ResultsQueriesTest::initTestCase()
{
    QString failure;
    QVERIFY2(m_backends.start(QStringLiteral("queries"), &failure), qPrintable(failure));
}

void ResultsQueriesTest::cleanupTestCase()
{
    m_backends.stop();
}

// Histories: "A:FP B:P" is unit A failing, then B passing, then A passing, each run a minute after
// the one before; "-" is a run without a unit. P passed, F failed, E error, X aborted.
void ResultsQueriesTest::yieldOfHistories_data()
{
    // The lambdas below stream every column after "backend", so forEach supplies the backend
    // value, and the columns must stay in the order the values are streamed.
    QTest::addColumn<int>("backend");
    QTest::addColumn<QString>("histories");
    QTest::addColumn<qint64>("runs");
    QTest::addColumn<qint64>("failed");
    QTest::addColumn<qint64>("units");
    QTest::addColumn<qint64>("firstPassed");
    QTest::addColumn<qint64>("lastPassed");
    // Aborted runs count nowhere, and an error counts as a failure. A unit adds to firstPassed
    // when its earliest counted run passed, and to lastPassed when its latest counted run passed.
    // "A:FX" therefore gives 1 run, 1 failed and lastPassed 0. Runs without a unit add to runs and
    // failed but not to units. For "a line's day" there are 11 counted runs; F from B, C twice, E
    // and F, plus the unit-less F, make 6 failed; units are A to F; A, D and F pass first, and A,
    // B and D pass last.
    const struct
    {
        const char *name;
        const char *histories;
        qint64 runs, failed, units, firstPassed, lastPassed;
    } cases[]{
        {"pass", "A:P", 1, 0, 1, 1, 1},
        {"fail then pass", "A:FP", 2, 1, 1, 0, 1},
        {"fail, fail", "A:FF", 2, 2, 1, 0, 0},
        {"pass then fail", "A:PF", 2, 1, 1, 1, 0},
        {"aborted then pass", "A:XP", 1, 0, 1, 1, 1},
        {"fail then aborted", "A:FX", 1, 1, 1, 0, 0},
        {"aborted only", "A:X", 0, 0, 0, 0, 0},
        {"error", "A:E", 1, 1, 1, 0, 0},
        {"error then pass", "A:EP", 2, 1, 1, 0, 1},
        {"runs without a unit", "-:PF", 2, 1, 0, 0, 0},
        {"interleaved", "A:F B:P A:P C:F B:F", 5, 3, 3, 1, 1},
        {"a line's day", "A:P B:FP C:FF D:XP E:E F:PF G:X -:PF", 11, 6, 6, 3, 3},
    };
    for (const auto &c : cases)
        m_backends.forEach(c.name, [&](QTestData &row) {
            row << QString::fromLatin1(c.histories) << c.runs << c.failed << c.units << c.firstPassed << c.lastPassed;
        });
}

void ResultsQueriesTest::yieldOfHistories()
{
    QFETCH(int, backend);
    QFETCH(QString, histories);
    QList<StoredRun> runs;
    const QHash<QChar, QString> verdicts{{u'P', QStringLiteral("passed")},
                                         {u'F', QStringLiteral("failed")},
                                         {u'E', QStringLiteral("error")},
                                         {u'X', QStringLiteral("aborted")}};
    // Each blank-separated history is a unit, a colon, then one verdict letter per run. For
    // example, "B:FP" becomes unit B with the letters F and P.
    for (const QString &history : histories.split(u' ')) {
        const QString unit = history.section(u':', 0, 0);
        for (const QChar verdict : history.section(u':', 1)) {
            StoredRun run;
            // The minute is the count of runs built so far and runs across histories. In "A:F B:P
            // A:P" the runs start at minutes 0, 1 and 2.
            const int minute = int(runs.size());
            // Ids that sort against time: the order must come from the start.
            run.id = QStringLiteral("run-%1").arg(99 - minute);
            // "-" becomes a null QString, which is a run without a unit.
            run.unit = unit == QLatin1String("-") ? QString() : unit;
            run.started = minutesAfterTen(minute);
            run.verdict = verdicts.value(verdict);
            // Prepending leaves the list in reverse start order, so neither the ids nor the list's
            // order agrees with time.
            runs.prepend(run);
        }
    }
    QVERIFY(m_backends.storeAfresh(backend, runs));

    ResultsDatabase &where = m_backends.at(backend);
    QSqlDatabase &database = where.sql();
    // An empty span and no grouping ask for a single row over all runs.
    const YieldReport report = YieldQuery::yieldOf(database, where.dialect(), {}, YieldGrouping::None);
    // value(0) stays in range when the report has no rows, as in "aborted only". It then yields a
    // default-constructed YieldRow, and the size check below accepts zero rows or one.
    const YieldRow row = report.rows.value(0);
    QVERIFY(report.rows.size() <= 1);
    QTEST(row.runs, "runs");
    QTEST(row.failed, "failed");
    QTEST(row.units, "units");
    QTEST(row.firstPassed, "firstPassed");
    QTEST(row.lastPassed, "lastPassed");
}

// Each row: its group, runs, failed, units, first passed, last passed.
using YieldRows = QList<QStringList>;

// The group is a list of texts: one text for plan, station or day, and two for step (plan, then
// step name). The expected rows are in ascending order of their group texts, so the comparison
// also fixes the order of the rows.
void ResultsQueriesTest::yieldByGroup_data()
{
    QTest::addColumn<int>("backend");
    QTest::addColumn<int>("grouping");
    QTest::addColumn<YieldRows>("expected");
    // U1 fails the final test, passes the input test, passes the final test; U2 fails the input
    // test at another station; U2's aborted run counts nowhere.
    const struct
    {
        const char *name;
        YieldGrouping grouping;
        // Tracing "by plan": Eingang has runs b (U1, passed) and d (U2, failed), giving 2 runs, 1
        // failed, 2 units, and 1 unit each for first and last passed. Endprüfung has a (failed)
        // and c (passed); e is aborted and left out. That gives 2, 1, 1, 0, 1, so first and last
        // are counted per unit within each group.
        YieldRows expected;
    } cases[]{
        {"by plan",
         YieldGrouping::Plan,
         {{QStringLiteral("Eingang"), QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("1"),
           QStringLiteral("1")},
          {QStringLiteral("Endprüfung"), QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("0"),
           QStringLiteral("1")}}},
        {"by station",
         YieldGrouping::Station,
         {{QStringLiteral("Platz-1"), QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("0"),
           QStringLiteral("1")},
          {QStringLiteral("Platz-2"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("0"),
           QStringLiteral("0")}}},
        // 23:30 UTC is half past midnight of the next day in Berlin.
        {"by local day",
         YieldGrouping::Day,
         {{QStringLiteral("2026-12-14"), QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("0"),
           QStringLiteral("1")},
          {QStringLiteral("2026-12-15"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("0"),
           QStringLiteral("0")}}},
        // A step counts where it ran (U1's first final test failed at "B5 auf C0" and skipped
        // "Puls"), without units.
        {"by step",
         YieldGrouping::Step,
         {{QStringLiteral("Eingang"), QStringLiteral("Ruhe"), QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("0"),
           QStringLiteral("0"), QStringLiteral("0")},
          {QStringLiteral("Endprüfung"), QStringLiteral("B5 auf C0"), QStringLiteral("2"), QStringLiteral("1"),
           QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")},
          {QStringLiteral("Endprüfung"), QStringLiteral("Puls"), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0"),
           QStringLiteral("0"), QStringLiteral("0")},
          {QStringLiteral("Endprüfung"), QStringLiteral("Ruhe"), QStringLiteral("2"), QStringLiteral("0"), QStringLiteral("0"),
           QStringLiteral("0"), QStringLiteral("0")}}},
    };
    for (const auto &c : cases)
        m_backends.forEach(c.name, [&](QTestData &row) { row << int(c.grouping) << c.expected; });
}

void ResultsQueriesTest::yieldByGroup()
{
    QFETCH(int, backend);
    QFETCH(int, grouping);
    QFETCH(YieldRows, expected);
    const QString final = QStringLiteral("Endprüfung");
    const QString input = QStringLiteral("Eingang");
    // Builds a step with only number, name and outcome set; every other StoredStep member keeps
    // its default.
    const auto step = [](int number, const char *name, const char *outcome) {
        StoredStep s;
        s.number = number;
        s.name = QString::fromUtf8(name);
        s.outcome = QLatin1String(outcome);
        return s;
    };
    // The members are given in order: id, unit, start, verdict, plan, station, duration in
    // milliseconds, and steps. The duration is confirmed where oneRunWithItsSteps reads 1234 back
    // as durationMs. Run e is aborted and its Ruhe step failed, so "by step" expects Endprüfung
    // Ruhe at 2 runs and 0 failed only if aborted runs' steps are left out. In the same way, a's
    // skipped Puls gives Puls a single run.
    QList<StoredRun> runs{
        {QStringLiteral("a"), QStringLiteral("U1"), QStringLiteral("2026-12-14T08:00:00.000Z"), QStringLiteral("failed"), final,
         QStringLiteral("Platz-1"), 900,
         {step(1, "Ruhe", "passed"), step(2, "B5 auf C0", "failed"), step(3, "Puls", "skipped")}},
        {QStringLiteral("b"), QStringLiteral("U1"), QStringLiteral("2026-12-14T09:00:00.000Z"), QStringLiteral("passed"), input,
         QStringLiteral("Platz-1"), 500, {step(1, "Ruhe", "passed")}},
        {QStringLiteral("c"), QStringLiteral("U1"), QStringLiteral("2026-12-14T10:00:00.000Z"), QStringLiteral("passed"), final,
         QStringLiteral("Platz-1"), 1000,
         {step(1, "Ruhe", "passed"), step(2, "B5 auf C0", "passed"), step(3, "Puls", "passed")}},
        {QStringLiteral("d"), QStringLiteral("U2"), QStringLiteral("2026-12-14T23:30:00.000Z"), QStringLiteral("failed"), input,
         QStringLiteral("Platz-2"), 500, {step(1, "Ruhe", "failed")}},
        {QStringLiteral("e"), QStringLiteral("U2"), QStringLiteral("2026-12-14T23:40:00.000Z"), QStringLiteral("aborted"), final,
         QStringLiteral("Platz-2"), 100, {step(1, "Ruhe", "failed"), step(2, "B5 auf C0", "skipped")}},
    };
    QVERIFY(m_backends.storeAfresh(backend, runs));
    ResultsDatabase &where = m_backends.at(backend);
    QSqlDatabase &database = where.sql();
    // The grouping travels through the data table as an int and is cast back to YieldGrouping
    // here.
    const YieldReport report = YieldQuery::yieldOf(database, where.dialect(), {}, YieldGrouping(grouping));
    YieldRows rows;
    // Flattens each row into texts, so the group and the five counts can be compared in one
    // QCOMPARE.
    for (const YieldRow &row : report.rows)
        rows << row.group + QStringList{QString::number(row.runs), QString::number(row.failed), QString::number(row.units),
                                        QString::number(row.firstPassed), QString::number(row.lastPassed)};
    QCOMPARE(rows, expected);
}

void ResultsQueriesTest::failingSteps_data()
{
    QTest::addColumn<int>("backend");
    // There is only the backend column: one row per backend, with all data built inside the test.
    m_backends.forEach("most first", [](QTestData &) {});
}

void ResultsQueriesTest::failingSteps()
{
    QFETCH(int, backend);
    QList<StoredRun> runs;
    // plan, step, outcome, verdict of the run, start
    const struct
    {
        const char *plan, *step, *outcome, *verdict, *started;
    } failures[]{
        {"A", "x", "failed", "failed", "2026-12-14T10:00:00.000Z"}, {"A", "x", "failed", "failed", "2026-12-14T10:01:00.000Z"},
        {"A", "x", "error", "error", "2026-12-14T10:02:00.000Z"},   {"B", "x", "failed", "failed", "2026-12-14T10:03:00.000Z"},
        {"A", "y", "failed", "failed", "2026-12-14T10:04:00.000Z"}, {"A", "y", "error", "error", "2026-12-14T10:05:00.000Z"},
        {"A", "z", "passed", "passed", "2026-12-14T10:06:00.000Z"}, {"B", "y", "failed", "aborted", "2026-12-14T10:07:00.000Z"},
        {"B", "y", "failed", "aborted", "2026-12-14T10:08:00.000Z"}, {"B", "y", "failed", "failed", "2026-12-15T10:00:00.000Z"},
    };
    for (const auto &f : failures) {
        StoredRun run;
        // Ids run r0 to r9, and each run is its own unit, so only step failures matter here.
        run.id = QStringLiteral("r%1").arg(runs.size());
        run.unit = run.id;
        run.plan = QLatin1String(f.plan);
        run.verdict = QLatin1String(f.verdict);
        run.started = QLatin1String(f.started);
        StoredStep step;
        step.name = QLatin1String(f.step);
        step.outcome = QLatin1String(f.outcome);
        run.steps << step;
        runs << run;
    }
    QVERIFY(m_backends.storeAfresh(backend, runs));
    ResultsDatabase &where = m_backends.at(backend);
    QSqlDatabase &database = where.sql();
    // The last run is on the next day, outside the span.
    const YieldReport report = YieldQuery::yieldOf(database, where.dialect(), {std::nullopt, utc(QStringLiteral("2026-12-15T00:00:00.000Z"))},
                                                   YieldGrouping::None);
    QStringList seen;
    for (const FailingStep &failing : report.failing)
        seen << QStringLiteral("%1 %2 %3").arg(failing.plan, failing.name).arg(failing.failures);
    QCOMPARE(seen, (QStringList{QStringLiteral("A x 3"), QStringLiteral("A y 2"), QStringLiteral("B x 1")}));
}

void ResultsQueriesTest::runsThroughFilters_data()
{
    QTest::addColumn<int>("backend");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("plan");
    QTest::addColumn<QString>("station");
    QTest::addColumn<bool>("failedOnly");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<bool>("more");
    // r5 stores this text as its unit; the "a unit with quotes and semicolons" row expects exactly
    // r5 back, so the filter value must be matched as plain text.
    const QString quoted = QStringLiteral("O'Brien\"; DROP TABLE runs; --");
    const struct
    {
        const char *name;
        QString unit, plan, station;
        bool failedOnly;
        // An empty from or before means the bound is not set; a limit of 0 means no limit, as
        // "all, newest first" shows.
        const char *from, *before;
        int limit;
        QStringList ids;
        bool more;
    } cases[]{
        // r4 and r5 started at the same moment: the larger id first.
        {"all, newest first", {}, {}, {}, false, "", "", 0, {"r6", "r5", "r4", "r3", "r2", "r1"}, false},
        {"the newest two", {}, {}, {}, false, "", "", 2, {"r6", "r5"}, true},
        {"as many as there are", {}, {}, {}, false, "", "", 6, {"r6", "r5", "r4", "r3", "r2", "r1"}, false},
        {"a unit", QStringLiteral("SN-1"), {}, {}, false, "", "", 0, {"r3", "r1"}, false},
        {"a unit with quotes and semicolons", quoted, {}, {}, false, "", "", 0, {"r5"}, false},
        {"a unit as written, not a pattern", QStringLiteral("SN-%"), {}, {}, false, "", "", 0, {}, false},
        {"a unit in another case", QStringLiteral("sn-1"), {}, {}, false, "", "", 0, {}, false},
        {"a plan", {}, QStringLiteral("Eingang"), {}, false, "", "", 0, {"r4", "r2"}, false},
        {"a station", {}, {}, QStringLiteral("Platz-2"), false, "", "", 0, {"r6", "r3"}, false},
        {"failed and error, not aborted", {}, {}, {}, true, "", "", 0, {"r6", "r4", "r2"}, false},
        {"filters together", QStringLiteral("SN-1"), QStringLiteral("Endprüfung"), QStringLiteral("Platz-2"), false, "", "", 0,
         {"r3"}, false},
        // From takes in its own moment, before does not.
        {"a span", {}, {}, {}, false, "2026-12-14T09:00:00.000Z", "2026-12-14T11:00:00.000Z", 0, {"r5", "r4", "r3"}, false},
        {"since", {}, {}, {}, false, "2026-12-14T11:00:00.000Z", "", 0, {"r6"}, false},
        {"before", {}, {}, {}, false, "", "2026-12-14T09:00:00.001Z", 0, {"r3", "r2", "r1"}, false},
    };
    for (const auto &c : cases)
        m_backends.forEach(c.name, [&](QTestData &row) {
            row << c.unit << c.plan << c.station << c.failedOnly << QString::fromLatin1(c.from) << QString::fromLatin1(c.before)
                << c.limit << c.ids << c.more;
        });
}

void ResultsQueriesTest::runsThroughFilters()
{
    QFETCH(int, backend);
    const QString final = QStringLiteral("Endprüfung");
    const QString input = QStringLiteral("Eingang");
    // Each run gives only its first six members; r6 has a null unit, so it matches no unit filter.
    const QList<StoredRun> runs{
        {QStringLiteral("r1"), QStringLiteral("SN-1"), QStringLiteral("2026-12-14T07:00:00.000Z"), QStringLiteral("passed"), final,
         QStringLiteral("Platz-1")},
        {QStringLiteral("r2"), QStringLiteral("SN-2"), QStringLiteral("2026-12-14T08:00:00.000Z"), QStringLiteral("failed"), input,
         QStringLiteral("Platz-1")},
        {QStringLiteral("r3"), QStringLiteral("SN-1"), QStringLiteral("2026-12-14T09:00:00.000Z"), QStringLiteral("aborted"), final,
         QStringLiteral("Platz-2")},
        {QStringLiteral("r4"), QStringLiteral("SN-3"), QStringLiteral("2026-12-14T10:00:00.000Z"), QStringLiteral("error"), input,
         QStringLiteral("Platz-1")},
        {QStringLiteral("r5"), QStringLiteral("O'Brien\"; DROP TABLE runs; --"), QStringLiteral("2026-12-14T10:00:00.000Z"),
         QStringLiteral("passed"), final, QStringLiteral("Platz-1")},
        {QStringLiteral("r6"), QString(), QStringLiteral("2026-12-14T11:00:00.000Z"), QStringLiteral("failed"), final,
         QStringLiteral("Platz-2")},
    };
    QVERIFY(m_backends.storeAfresh(backend, runs));
    RunFilter filter;
    QFETCH(QString, unit);
    QFETCH(QString, plan);
    QFETCH(QString, station);
    QFETCH(bool, failedOnly);
    QFETCH(QString, from);
    QFETCH(QString, before);
    QFETCH(int, limit);
    filter.unit = unit;
    filter.plan = plan;
    filter.station = station;
    filter.failedOnly = failedOnly;
    // Only non-empty texts set a bound, which leaves the span open on that side.
    if (!from.isEmpty())
        filter.span.from = utc(from);
    if (!before.isEmpty())
        filter.span.before = utc(before);
    filter.limit = limit;
    ResultsDatabase &where = m_backends.at(backend);
    QSqlDatabase &database = where.sql();
    const RunList list = RunQueries::runs(database, where.dialect(), filter);
    QTEST(idsOf(list.runs), "ids");
    QTEST(list.more, "more");
}

void ResultsQueriesTest::oneRunWithItsSteps_data()
{
    QTest::addColumn<int>("backend");
    m_backends.forEach("steps in order", [](QTestData &) {});
}

void ResultsQueriesTest::oneRunWithItsSteps()
{
    QFETCH(int, backend);
    // The seventh member, 1234, is read back as durationMs. The run starts with no steps; they are
    // added below.
    StoredRun run{QStringLiteral("2f6c1e"), QStringLiteral("SN-7"), QStringLiteral("2026-12-14T10:29:03.123Z"),
                  QStringLiteral("failed"), QStringLiteral("Endprüfung"), QStringLiteral("Platz-3"), 1234, {}};
    // Only number and name are set; the fields it leaves alone read back as the expected text
    // below shows: passed, 1 read and 100 ms.
    StoredStep quiet;
    quiet.number = 1;
    quiet.name = QStringLiteral("Ruhe");
    StoredStep wired;
    wired.number = 2;
    wired.name = QStringLiteral("B5 auf C0");
    wired.outcome = QStringLiteral("failed");
    wired.expected = QStringLiteral("C0=1");
    wired.read = QStringLiteral("B=0x21 C=0x00 D=0x0C");
    wired.mismatches = QStringLiteral("C0 erwartet 1, gelesen 0");
    wired.reads = 5;
    wired.ms = 512;
    StoredStep pulse;
    pulse.number = 3;
    pulse.name = QStringLiteral("Puls D3");
    pulse.action = QStringLiteral("pulse");
    pulse.outcome = QStringLiteral("skipped");
    pulse.message = QStringLiteral("übersprungen nach dem Fehler in Schritt 2: B5 auf C0");
    // Stored out of order.
    run.steps = {pulse, quiet, wired};
    // Its id starts with "2f6c1e", and its own step is also number 1, named Ruhe. The lookup must
    // match the id exactly and must not mix in this run's steps.
    StoredRun other{QStringLiteral("2f6c1e0"), QStringLiteral("SN-8"), QStringLiteral("2026-12-14T10:30:00.000Z")};
    other.steps = {quiet};
    QVERIFY(m_backends.storeAfresh(backend, {run, other}));

    ResultsDatabase &where = m_backends.at(backend);
    QSqlDatabase &database = where.sql();
    const std::optional<RecordedRun> found = RunQueries::run(database, where.dialect(), QStringLiteral("2f6c1e"));
    QVERIFY(found);
    QCOMPARE(found->unit, QStringLiteral("SN-7"));
    // The same text from both dialects, PostgreSQL's timestamptz too.
    QCOMPARE(found->startedAt, QStringLiteral("2026-12-14T10:29:03.123Z"));
    QCOMPARE(found->verdict, QStringLiteral("failed"));
    QCOMPARE(found->durationMs, qint64(1234));
    // 2 is the number of wired, the only failed step, and its name follows on the next line.
    QCOMPARE(found->firstFailedStep.toInt(), 2);
    QCOMPARE(found->firstFailedName.toString(), QStringLiteral("B5 auf C0"));
    QCOMPARE(found->socket, 2);
    QStringList steps;
    for (const RecordedStep &step : found->steps)
        steps << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                     .arg(step.number)
                     .arg(step.name, step.outcome, step.read, step.mismatches + step.message)
                     .arg(step.reads)
                     .arg(step.durationMs);
    QCOMPARE(steps, (QStringList{QStringLiteral("1 Ruhe passed   1 100"),
                                 QStringLiteral("2 B5 auf C0 failed B=0x21 C=0x00 D=0x0C C0 erwartet 1, gelesen 0 5 512"),
                                 QStringLiteral("3 Puls D3 skipped  übersprungen nach dem Fehler in Schritt 2: B5 auf C0 1 100")}));
    // "2f6c1" is a prefix of both stored ids and finds nothing, so ids are not matched by prefix.
    QVERIFY(!RunQueries::run(database, where.dialect(), QStringLiteral("2f6c1")));
    // An id carrying quotes and an OR clause must find nothing, so the id is compared as a value.
    QVERIFY(!RunQueries::run(database, where.dialect(), QStringLiteral("2f6c1e' OR '1'='1")));
}

// There is no backend column: these rows test only the parsing of command-line dates, once each.
// The expected bounds hold only when the local zone is Berlin's.
void ResultsQueriesTest::datesOfTheCommandLine_data()
{
    QTest::addColumn<bool>("until");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("bound");
    // Berlin: an hour ahead of UTC in winter, two in summer.
    QTest::newRow("since a winter day") << false << "2026-12-14" << "2026-12-13T23:00:00.000Z";
    // Until a whole day gives the next local midnight, an exclusive bound that takes in the entire
    // day.
    QTest::newRow("until a winter day, all of it") << true << "2026-12-14" << "2026-12-14T23:00:00.000Z";
    QTest::newRow("since a summer day") << false << "2026-07-01" << "2026-06-30T22:00:00.000Z";
    // Until a time moves the exclusive bound one millisecond later, so a run at exactly 08:00
    // local is still included.
    QTest::newRow("until a local time, its millisecond in") << true << "2026-12-14T08:00" << "2026-12-14T07:00:00.001Z";
    QTest::newRow("since with a blank and seconds") << false << "2026-12-14 08:00:30" << "2026-12-14T07:00:30.000Z";
    QTest::newRow("since in UTC") << false << "2026-12-14T08:00:00Z" << "2026-12-14T08:00:00.000Z";
    // An explicit offset replaces the local zone: 08:00+02:00 is 06:00Z, plus the one millisecond
    // that until adds.
    QTest::newRow("until with an offset") << true << "2026-12-14T08:00+02:00" << "2026-12-14T06:00:00.001Z";
}

void ResultsQueriesTest::datesOfTheCommandLine()
{
    QFETCH(bool, until);
    QFETCH(QString, text);
    const QDateTime bound = until ? RunDates::until(text) : RunDates::since(text);
    // Converting to UTC before formatting makes the text independent of how the returned QDateTime
    // carries its zone.
    QTEST(bound.toUTC().toString(Qt::ISODateWithMs), "bound");
}

void ResultsQueriesTest::badDates_data()
{
    QTest::addColumn<QString>("text");
    // The cases are an impossible day, month 13, a dotted format, hour 25, empty text, a word, an
    // hour without minutes, an offset without minutes, and trailing characters. Each text also
    // serves as its row name.
    for (const char *text : {"2026-02-30", "2026-13-01", "14.12.2026", "2026-12-14T25:00", "", "gestern", "2026-12-14T08",
                             "2026-12-14T08:00+1", "2026-12-14x"})
        QTest::newRow(text) << QString::fromLatin1(text);
}

// Only since is called, so the expected message names --since. An exception of any type other than
// VelunkaError is not caught here and fails the test, as does returning without a throw.
void ResultsQueriesTest::badDates()
{
    QFETCH(QString, text);
    try {
        RunDates::since(text);
        QFAIL("a bad date taken");
    } catch (const VelunkaError &error) {
        QCOMPARE(error.kind(), ErrorKind::Usage);
        // startsWith lets the description carry more text after the quoted date; on failure, the
        // actual description is printed.
        QVERIFY2(error.description().startsWith(QStringLiteral("Ungültiges Datum für --since: \"%1\"").arg(text)),
                 qPrintable(error.description()));
    }
}

// Builds main without a GUI application, so the test runs headless.
QTEST_GUILESS_MAIN(ResultsQueriesTest)
#include "test_resultsqueries.moc"
