// The bench's own workings, where a fault would make a figure lie without a sound: raw-read, the
// yardstick of velunka-cli read, on a real pseudo-terminal with the simulated board; the requests
// of a test plan's run counted from a real pio-board-sim; the goal table's verdicts and limits; the
// medians; the report's sections and its link to the hand-written notes; the README's table.
#include "bench/benchgoals.h"
#include "bench/benchreport.h"
#include "bench/benchrun.h"
#include "bench/benchstats.h"
#include "bench/databasetools.h"
#include "bench/resultsfill.h"
#include "results/resultsschema.h"
#include "results/runqueries.h"
#include "results/yieldquery.h"
#include "tests/support/boardfixture.h"
#include "tests/support/postgresserver.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <cmath>

namespace {

struct RawReadRun
{
    int exitCode = -1;
    QStringList requests;     // "01 3F 3F FC 00 00 00"
    QStringList lineSettings; // "57600 8N1"
};

RawReadRun rawRead(SimulatedBoard &board, const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(RAW_READ), arguments);
    RawReadRun run;
    if (!process.waitForFinished(5000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    for (const BoardRequest &request : board.requests()) {
        run.requests << QString::fromLatin1(request.bytes.toHex(' ').toUpper());
        run.lineSettings << request.lineSettings;
    }
    return run;
}

QString readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void writeFile(const QString &path, const QString &text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

// What a database tool printed for a script on its standard input; empty if it failed.
QString toolOutput(const QString &program, const QStringList &arguments, const QString &script)
{
    const ToolRun run = runTool(program, arguments, script);
    return run.ok ? run.output : QString();
}

QString sqliteValue(const QString &file, const QString &query)
{
    return toolOutput(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), file}, query + QStringLiteral(";\n")).trimmed();
}

// Forty runs of three steps over five days, the newest at 2026-12-14 10:00 UTC, queued for a server.
ResultsFillPlan fortyRuns()
{
    return {40, 3, 5, QDateTime(QDate(2026, 12, 14), QTime(10, 0), QTimeZone::utc()), 4, QStringLiteral("postgresql://line/results")};
}

// The goals whose limits a case sets figures for.
enum class Measured {
    Refresh,
    CliRead,
    Plan,
    SocketIdleWakeUps,
    Recording,
    SqliteQuery,
    PostgresYield,
    Forwarding,
    StationWall,
    StationCpu,
    StationMemory
};

// Figures in which only the named measurement has values: `value` for the program, `yardstick`
// for its yardstick where it has one that was measured.
Figures figuresWith(Measured which, double value, double yardstick)
{
    Figures f;
    f.onX = true;
    switch (which) {
    case Measured::Refresh:
        f.click.toFrameMs = {value};
        break;
    case Measured::CliRead:
        f.cliRead.cli.wallMs = {value};
        f.cliRead.raw.wallMs = {yardstick};
        break;
    case Measured::Plan:
        f.plan.wallMs = {value};
        f.plan.fixedWaitsMs = {yardstick};
        f.plan.requests = {int(yardstick / 100)};
        break;
    case Measured::Recording:
        f.results.recordedMs = {value};
        f.results.unrecordedMs = {yardstick};
        break;
    case Measured::SqliteQuery:
    case Measured::PostgresYield: {
        // 20 ms of `--version`; `yardstick` is the tool's own time.
        QueryFigures &q = which == Measured::SqliteQuery ? f.results.sqliteRuns : f.results.postgresYield;
        q.programMs = {value};
        q.versionMs = {20.0};
        q.toolMs = {yardstick};
        break;
    }
    case Measured::Forwarding:
        f.results.syncMs = {value};
        f.results.copyMs = {yardstick};
        break;
    // A station of 16 and one of 32 beside one board: `value` for both stations, `yardstick` for
    // the one board (the memory: its peak in KiB; `value` the 32 sockets' peak).
    case Measured::StationWall:
    case Measured::StationCpu:
    case Measured::StationMemory:
        f.stations.one = {1, {yardstick}, {yardstick}, {yardstick}, 0};
        f.stations.stations = {{16, {value}, {value}, {value}, 0}, {32, {value}, {value}, {value}, 0}};
        break;
    case Measured::SocketIdleWakeUps: {
        f.idlePrograms = {{IdleRole::PanelOnSocket, QStringLiteral("velunka on socket://"), QString(), {}}};
        // Still before the refresh; `value` wake-ups after it.
        IdleRow row;
        for (IdleFigures *window : {&row.before, &row.after}) {
            window->ok = true;
            window->runMs = 0;
            window->wakeUps = 0;
        }
        row.after.wakeUps = (long long)value;
        f.idle = {row};
        break;
    }
    }
    return f;
}

std::optional<Goal> goalNamed(const std::vector<Goal> &goals, const QString &start)
{
    for (const Goal &goal : goals)
        if (goal.figure.startsWith(start))
            return goal;
    return std::nullopt;
}

} // namespace

Q_DECLARE_METATYPE(Rule)
Q_DECLARE_METATYPE(Measured)

class TestBench : public QObject
{
    Q_OBJECT

private slots:
    // The plan runs velunka-cli makes here keep their results in a folder of the test's own.
    void initTestCase()
    {
        QVERIFY(m_data.isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path()));
        qunsetenv("VELUNKA_RESULTS");
    }

    void rawReadMakesOneReading_data()
    {
        QTest::addColumn<int>("replyLength");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("the board's whole reply") << 8 << false << 0;
        QTest::newRow("a reply a byte short") << 7 << false << 1;
        QTest::newRow("a byte more than the board's reply") << 9 << false << 1;
        QTest::newRow("a silent board") << 8 << true << 1;
    }

    void rawReadMakesOneReading()
    {
        QFETCH(int, replyLength);
        QFETCH(bool, silent);
        QFETCH(int, exitCode);
        BoardFixture fixture;
        fixture.board->setReplyLength(replyLength);
        fixture.board->setSilent(silent);
        const RawReadRun run = rawRead(*fixture.board, {fixture.linkPath(), QStringLiteral("100"), QStringLiteral("013F3FFC000000")});
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(run.requests, QStringList{QStringLiteral("01 3F 3F FC 00 00 00")});
        QCOMPARE(run.lineSettings, QStringList{QStringLiteral("57600 8N1")});
    }

    void rawReadRefusesWrongArguments_data()
    {
        QTest::addColumn<QStringList>("afterDevice");
        QTest::newRow("no wait and no request") << QStringList{};
        QTest::newRow("a wait that is no number") << QStringList{QStringLiteral("1x0"), QStringLiteral("013F3FFC000000")};
        QTest::newRow("a request of one byte") << QStringList{QStringLiteral("100"), QStringLiteral("01")};
        QTest::newRow("a request of eight bytes") << QStringList{QStringLiteral("100"), QStringLiteral("013F3FFC00000000")};
        QTest::newRow("a request that is no hex") << QStringList{QStringLiteral("100"), QStringLiteral("zz3F3FFC000000")};
    }

    void rawReadRefusesWrongArguments()
    {
        QFETCH(QStringList, afterDevice);
        BoardFixture fixture;
        const RawReadRun run = rawRead(*fixture.board, QStringList{fixture.linkPath()} + afterDevice);
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.requests, QStringList{});
    }

    // Ten reads and the all-off request that ends the run: eleven requests, 1100 ms of reply waits.
    void planRunCountsTheBoardsRequests()
    {
        const PlanFigures plan = benchPlan(QCoreApplication::applicationDirPath());
        QCOMPARE(plan.failure, QString());
        QCOMPARE(plan.failures, 0);
        QCOMPARE(plan.requests, std::vector<int>(5, 11));
        QCOMPARE(plan.fixedWaitsMs, std::vector<double>(5, 1100.0));
        QCOMPARE(plan.wallMs.size(), std::size_t(5));
        QCOMPARE(plan.plannedRequests, 11);
    }

    void verdicts_data()
    {
        QTest::addColumn<Rule>("rule");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("yardstick");
        QTest::addColumn<double>("limit");
        QTest::addColumn<bool>("measured");
        QTest::addColumn<QString>("verdict");
        QTest::newRow("at the yardstick's margin") << Rule::AboveYardstickAtMost << 152.0 << 150.0 << 2.0 << true << "yes (+2.0 ms)";
        QTest::newRow("beyond the yardstick's margin") << Rule::AboveYardstickAtMost << 152.1 << 150.0 << 2.0 << true << "**no** (+2.1 ms)";
        QTest::newRow("below the yardstick") << Rule::AboveYardstickAtMost << 149.5 << 150.0 << 2.0 << true << "yes (-0.5 ms)";
        QTest::newRow("at the ratio") << Rule::RatioAtMost << 105.0 << 100.0 << 1.05 << true << "yes (1.05×)";
        QTest::newRow("beyond the ratio") << Rule::RatioAtMost << 106.0 << 100.0 << 1.05 << true << "**no** (1.06×)";
        QTest::newRow("at most, met") << Rule::AtMost << 15.0 << double(NAN) << 15.0 << true << "yes";
        QTest::newRow("at most, missed") << Rule::AtMost << 15.5 << double(NAN) << 15.0 << true << "**no**";
        QTest::newRow("zero") << Rule::Zero << 0.0 << double(NAN) << 0.0 << true << "yes";
        QTest::newRow("one") << Rule::Zero << 1.0 << double(NAN) << 0.0 << true << "**no**";
        QTest::newRow("zero, but not measured") << Rule::Zero << 0.0 << double(NAN) << 0.0 << false << "**no**";
        QTest::newRow("no goal") << Rule::None << 7.0 << 5.0 << double(NAN) << true << "–";
    }

    void verdicts()
    {
        QFETCH(Rule, rule);
        QFETCH(double, value);
        QFETCH(double, yardstick);
        QFETCH(double, limit);
        QFETCH(bool, measured);
        QFETCH(QString, verdict);
        const Goal goal{QStringLiteral("a figure"), value, yardstick, rule, limit, QStringLiteral("ms"), 1, QStringLiteral("yardstick"), measured};
        QCOMPARE(goal.metText(), verdict);
    }

    // The limits the goal table holds: the refresh within 2 ms of its 150 ms of fixed waits,
    // velunka-cli read and the plan within 1.05 times their yardsticks, no wake-up on socket://.
    void goalLimits_data()
    {
        QTest::addColumn<Measured>("which");
        QTest::addColumn<QString>("figure");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("yardstick");
        QTest::addColumn<double>("shownYardstick");
        QTest::addColumn<bool>("met");
        const QString refresh = QStringLiteral("refresh: X click to the box's first frame on screen");
        const QString cli = QStringLiteral("`velunka-cli read`: whole process");
        const QString plan = QStringLiteral("`velunka-cli test`, a plan of 10 read steps");
        const QString idle = QStringLiteral("idle, socket:// through ser2net: wake-ups");
        QTest::newRow("refresh 2 ms over") << Measured::Refresh << refresh << 152.0 << double(NAN) << 150.0 << true;
        QTest::newRow("refresh 2.1 ms over") << Measured::Refresh << refresh << 152.1 << double(NAN) << 150.0 << false;
        QTest::newRow("cli read 1.05×") << Measured::CliRead << cli << 105.0 << 100.0 << 100.0 << true;
        QTest::newRow("cli read 1.06×") << Measured::CliRead << cli << 106.0 << 100.0 << 100.0 << false;
        QTest::newRow("plan 1.05×") << Measured::Plan << plan << 1155.0 << 1100.0 << 1100.0 << true;
        QTest::newRow("plan 1.06×") << Measured::Plan << plan << 1166.0 << 1100.0 << 1100.0 << false;
        const QString station = QStringLiteral("`velunka-cli test`, the same plan on 16 boards at once");
        const QString cpu = QStringLiteral("`velunka-cli test` on 32 boards: CPU time per exchange");
        const QString growth = QStringLiteral("`velunka-cli test` on 32 boards: peak resident growth per socket");
        QTest::newRow("16 boards 1.10×") << Measured::StationWall << station << 1210.0 << 1100.0 << 1100.0 << true;
        QTest::newRow("16 boards 1.11×") << Measured::StationWall << station << 1221.0 << 1100.0 << 1100.0 << false;
        QTest::newRow("32 boards' CPU 1.2×") << Measured::StationCpu << cpu << 0.6 << 0.5 << 0.5 << true;
        QTest::newRow("32 boards' CPU 1.22×") << Measured::StationCpu << cpu << 0.61 << 0.5 << 0.5 << false;
        // 31 sockets beyond the first: 31 MiB more is 1 MiB each.
        QTest::newRow("1 MiB per socket") << Measured::StationMemory << growth << 20480.0 + 31 * 1024 << 20480.0 << double(NAN) << true;
        QTest::newRow("1.1 MiB per socket") << Measured::StationMemory << growth << 20480.0 + 31 * 1127 << 20480.0 << double(NAN) << false;
        QTest::newRow("socket:// idle, no wake-up") << Measured::SocketIdleWakeUps << idle << 0.0 << double(NAN) << double(NAN) << true;
        QTest::newRow("socket:// idle, a wake-up after the refresh") << Measured::SocketIdleWakeUps << idle << 1.0 << double(NAN) << double(NAN) << false;
        const QString recording = QStringLiteral("`velunka-cli test`, a plan of 3 read steps, kept in the default SQLite file");
        const QString unit = QStringLiteral("`velunka-cli results --unit`, 100,000 runs in SQLite");
        const QString yield = QStringLiteral("`velunka-cli yield --since`, 100,000 runs in PostgreSQL 15");
        const QString sync = QStringLiteral("`velunka-cli results sync`, 1,000 waiting runs to PostgreSQL 15");
        QTest::newRow("recording 3 ms") << Measured::Recording << recording << 103.0 << 100.0 << 100.0 << true;
        QTest::newRow("recording 3.5 ms") << Measured::Recording << recording << 103.5 << 100.0 << 100.0 << false;
        QTest::newRow("unit query at version + 1.2 × sqlite3") << Measured::SqliteQuery << unit << 26.0 << 5.0 << 26.0 << true;
        QTest::newRow("unit query beyond it") << Measured::SqliteQuery << unit << 26.5 << 5.0 << 26.0 << false;
        QTest::newRow("yield at version + 1.2 × psql") << Measured::PostgresYield << yield << 80.0 << 50.0 << 80.0 << true;
        QTest::newRow("yield beyond it") << Measured::PostgresYield << yield << 81.0 << 50.0 << 80.0 << false;
        QTest::newRow("sync 1.2× the copy") << Measured::Forwarding << sync << 120.0 << 100.0 << 100.0 << true;
        QTest::newRow("sync 1.25× the copy") << Measured::Forwarding << sync << 125.0 << 100.0 << 100.0 << false;
    }

    void goalLimits()
    {
        QFETCH(Measured, which);
        QFETCH(QString, figure);
        QFETCH(double, value);
        QFETCH(double, yardstick);
        QFETCH(double, shownYardstick);
        QFETCH(bool, met);
        const auto goal = goalNamed(judge(figuresWith(which, value, yardstick)), figure);
        QVERIFY(goal);
        QCOMPARE(goal->met(), std::optional<bool>(met));
        QCOMPARE(std::isnan(goal->yardstick), std::isnan(shownYardstick));
        if (!std::isnan(shownYardstick))
            QCOMPARE(goal->yardstick, shownYardstick);
    }

    // Without a velunka on socket:// the socket:// idle goals are missed, not met by default.
    void idleOnSocketUnmeasuredIsMissed()
    {
        Figures f;
        f.idlePrograms = {{IdleRole::Panel, QStringLiteral("velunka"), QString(), {}}};
        f.idle.resize(1);
        const auto goal = goalNamed(judge(f), QStringLiteral("idle, socket:// through ser2net: CPU time"));
        QVERIFY(goal);
        QVERIFY(!goal->measured);
        QCOMPARE(goal->met(), std::optional<bool>(false));
    }

    // The results database's goals are missed, not met by default, when they were not measured.
    void resultsUnmeasuredAreMissed()
    {
        Figures f;
        f.results.sqliteRuns.programMs = {10.0};
        f.results.sqliteRuns.versionMs = {10.0};
        f.results.sqliteRuns.toolMs = {1.0};
        f.results.sqliteRuns.failure = QStringLiteral("sqlite3: no such table");
        const auto query = goalNamed(judge(f), QStringLiteral("`velunka-cli results --unit`, 100,000 runs in SQLite"));
        QVERIFY(query);
        QCOMPARE(query->met(), std::optional<bool>(false));
        const auto sync = goalNamed(judge(f), QStringLiteral("`velunka-cli results sync`"));
        QVERIFY(sync);
        QCOMPARE(sync->met(), std::optional<bool>(false));
    }

    void placeholders_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("numbered");
        QTest::newRow("two values") << "SELECT a FROM t WHERE b = ? AND c >= ?" << "SELECT a FROM t WHERE b = $1 AND c >= $2";
        QTest::newRow("a question mark in text") << "SELECT '?' || a FROM t WHERE b = ?" << "SELECT '?' || a FROM t WHERE b = $1";
        QTest::newRow("a quote in text") << "SELECT 'it''s ?', ? FROM t" << "SELECT 'it''s ?', $1 FROM t";
        QTest::newRow("a question mark in a name") << "SELECT \"a?\" FROM t WHERE b = ?" << "SELECT \"a?\" FROM t WHERE b = $1";
        QTest::newRow("none") << "SELECT 1" << "SELECT 1";
    }

    void placeholders()
    {
        QFETCH(QString, text);
        QFETCH(QString, numbered);
        QCOMPARE(numberedPlaceholders(text), numbered);
    }

    void literals_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("literal");
        QTest::newRow("a number") << QVariant(51) << "51";
        QTest::newRow("a large number") << QVariant(qint64(5000000000)) << "5000000000";
        QTest::newRow("a day") << QVariant(QStringLiteral("2026-12-07")) << "'2026-12-07'";
        QTest::newRow("text with a quote") << QVariant(QStringLiteral("Platz 'A'")) << "'Platz ''A'''";
        QTest::newRow("null") << QVariant() << "NULL";
        QTest::newRow("a double quote") << QVariant(QStringLiteral("a\"b")) << "";
        QTest::newRow("a backslash") << QVariant(QStringLiteral("a\\b")) << "";
    }

    void literals()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, literal);
        QCOMPARE(sqlLiteral(value).value_or(QString()), literal);
    }

    void toolTimes_data()
    {
        QTest::addColumn<bool>("psql");
        QTest::addColumn<QString>("output");
        QTest::addColumn<double>("ms");
        QTest::newRow("sqlite3, two statements") << false << "2\nRun Time: real 0.012 user 0.000100 sys 0.000200\n7|x\nRun Time: real 0.003 user 0.0 sys 0.0\n" << 15.0;
        QTest::newRow("sqlite3, no timer") << false << "2\n" << -1.0;
        QTest::newRow("psql, prepare and execute") << true << "Time: 0.250 ms\n 2\n\nTime: 1234.500 ms (00:01.235)\n" << 1234.75;
        QTest::newRow("psql, no timing") << true << "PREPARE\n" << -1.0;
    }

    void toolTimes()
    {
        QFETCH(bool, psql);
        QFETCH(QString, output);
        QFETCH(double, ms);
        const auto read = psql ? psqlTimingMs(output) : sqliteRunTimeMs(output);
        QCOMPARE(read.value_or(-1.0), ms);
    }

    // Forty runs: the 17th and 34th retest the unit of the run before, which failed; the 8th fails
    // too (one in 53, from the eighth on). A failed run's steps: passed, then the failed one, then
    // skipped.
    void filledDatabase()
    {
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("results.sqlite"));
        const FilledDatabase filled = fillResults(file, fortyRuns());
        QCOMPARE(filled.failure, QString());
        QCOMPARE(filled.runs, qint64(40));
        QCOMPARE(filled.steps, qint64(120));
        QCOMPARE(filled.queued, qint64(40));
        QCOMPARE(sqliteValue(file, QStringLiteral("SELECT version FROM schema_version")), QStringLiteral("3"));
        QCOMPARE(sqliteValue(file, QStringLiteral("SELECT count(DISTINCT unit) || ' ' || count(DISTINCT id) || ' ' || count(DISTINCT station) FROM runs")),
                 QStringLiteral("38 40 4"));
        QCOMPARE(sqliteValue(file, QStringLiteral("SELECT group_concat(unit || ':' || verdict, ' ') FROM (SELECT unit, verdict FROM runs "
                                                  "WHERE unit IN (SELECT unit FROM runs GROUP BY unit HAVING count(*) = 2) ORDER BY started_at)")),
                 QStringLiteral("VX-1000016:failed VX-1000016:passed VX-1000032:failed VX-1000032:passed"));
        QCOMPARE(sqliteValue(file, QStringLiteral("SELECT count(*) FROM runs WHERE verdict = 'failed'")), QStringLiteral("3"));
        QCOMPARE(sqliteValue(file, QStringLiteral("SELECT max(started_at) || ' ' || min(started_at) FROM runs")),
                 QStringLiteral("2026-12-14T10:00:00.000Z 2026-12-09T13:00:00.000Z"));
        QCOMPARE(sqliteValue(file, QStringLiteral("SELECT group_concat(outcome, ' ') FROM (SELECT s.outcome FROM steps s JOIN runs r ON r.id = s.run_id "
                                                  "WHERE r.unit = 'VX-1000016' AND r.verdict = 'failed' ORDER BY s.number)")),
                 QStringLiteral("passed failed skipped"));
        QCOMPARE(sqliteValue(file, QStringLiteral("SELECT DISTINCT server FROM forward_queue")), QStringLiteral("postgresql://line/results"));
        QCOMPARE(mostTestedUnit(file), QStringLiteral("VX-1000032"));
        QCOMPARE(rowCount(file, QStringLiteral("steps")), qint64(120));
    }

    // sqlite3 given the values as the script sets them: a day stays text (not 2026 − 12 − 07).
    void sqliteScriptBindsTheValues()
    {
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("results.sqlite"));
        QCOMPARE(fillResults(file, fortyRuns()).failure, QString());
        const QList<ResultsSql::Statement> statements{
            {QStringLiteral("SELECT count(*) FROM runs WHERE started_at >= ? AND station = ?"), {QStringLiteral("2026-12-13"), QStringLiteral("Linie 1, Platz 2")}},
            {QStringLiteral("SELECT unit FROM runs WHERE verdict = ? ORDER BY started_at LIMIT ?"), {QStringLiteral("failed"), 1}},
        };
        const QString output = toolOutput(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), file}, sqliteTimedScript(statements).value());
        QCOMPARE(output.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^Run Time: real "))).size(), 2);
        QCOMPARE(output.split(QLatin1Char('\n'), Qt::SkipEmptyParts).filter(QRegularExpression(QStringLiteral("^[^R]"))),
                 (QStringList{QStringLiteral("3"), QStringLiteral("VX-1000007")}));
        QString failure;
        QVERIFY(sqliteTimedMs(file, statements, &failure).has_value());
        QVERIFY(!sqliteTimedMs(file, {{QStringLiteral("SELECT missing FROM nowhere"), {}}}, &failure).has_value());
        QVERIFY2(failure.contains(QLatin1String("no such table")), qPrintable(failure));
    }

    // sqlite3 given the library's statements with their values answers as the library does.
    void sqliteAnswersAsTheLibrary()
    {
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("results.sqlite"));
        QCOMPARE(fillResults(file, fortyRuns()).failure, QString());
        RunFilter filter;
        filter.unit = QStringLiteral("VX-1000032");
        TimeSpan span;
        span.from = QDateTime(QDate(2026, 12, 12), QTime(0, 0), QTimeZone::utc());
        QStringList libraryIds;
        YieldReport yield;
        {
            QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("asked"));
            database.setDatabaseName(file);
            QVERIFY(database.open());
            for (const RecordedRun &run : RunQueries::runs(database, ResultsDialect::Sqlite, filter).runs)
                libraryIds << run.id;
            yield = YieldQuery::yieldOf(database, ResultsDialect::Sqlite, span, YieldGrouping::None);
            database.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("asked"));
        QCOMPARE(libraryIds.size(), 2);
        QCOMPARE(yield.rows.size(), 1);

        const auto answer = [&](const QList<ResultsSql::Statement> &statements) {
            const QString output = toolOutput(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), file}, sqliteTimedScript(statements).value());
            return output.split(QLatin1Char('\n'), Qt::SkipEmptyParts).filter(QRegularExpression(QStringLiteral("^(?!Run Time: )")));
        };
        QStringList toolIds;
        for (const QString &line : answer({RunQueries::runsStatement(ResultsDialect::Sqlite, filter)}))
            toolIds << line.section(QLatin1Char('|'), 0, 0);
        QCOMPARE(toolIds, libraryIds);
        const QStringList yieldLines = answer(YieldQuery::statements(ResultsDialect::Sqlite, span, YieldGrouping::None));
        QVERIFY(!yieldLines.isEmpty());
        const YieldRow &row = yield.rows.first();
        QCOMPARE(yieldLines.first(), QStringLiteral("%1|%2|%3|%4|%5").arg(row.runs).arg(row.failed).arg(row.units).arg(row.firstPassed).arg(row.lastPassed));
        QCOMPARE(yieldLines.size() - 1, yield.failing.size());
    }

    // The rows psql copies from sqlite3's CSV files are the SQLite file's, NULL and empty text
    // apart; psql's prepared statement gets its values as the SQLite script does.
    void copiedIntoPostgresql()
    {
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("results.sqlite"));
        QCOMPARE(fillResults(file, fortyRuns()).failure, QString());
        PostgresServer server;
        QVERIFY2(server.ok(), qPrintable(server.failure()));
        QVERIFY(server.createDatabase(QStringLiteral("line")));
        {
            QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("line"));
            database.setHostName(server.socketFolder());
            database.setPort(server.port());
            database.setUserName(PostgresServer::superuser());
            database.setDatabaseName(QStringLiteral("line"));
            QVERIFY(database.open());
            ResultsSchema::bringUpToDate(database, ResultsDialect::Postgresql);
            database.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("line"));
        QList<CsvTable> tables;
        QString failure;
        for (const QString &table : {QStringLiteral("runs"), QStringLiteral("steps")}) {
            tables << CsvTable{table, sqliteColumns(file, table), folder.filePath(table + QStringLiteral(".csv"))};
            QVERIFY2(exportCsv(file, table, tables.last().columns, tables.last().csvPath, QString(), &failure), qPrintable(failure));
        }
        QCOMPARE(tables.first().columns.size(), 14);
        const PsqlTarget target{server.socketFolder(), server.port(), PostgresServer::superuser(), QStringLiteral("line")};
        QVERIFY2(psqlScript(target, psqlCopyScript(tables), &failure), qPrintable(failure));
        const QString counts = QStringLiteral(
            "SELECT (SELECT count(*) FROM runs WHERE first_failed_step IS NULL) || ' ' || (SELECT count(*) FROM runs WHERE first_failed_name IS NULL) "
            "|| ' ' || (SELECT count(*) FROM steps WHERE read = '') "
            "|| ' ' || (SELECT count(*) FROM steps WHERE mismatches <> '')");
        QCOMPARE(server.value(counts, QStringLiteral("line")), QStringLiteral("37 37 1 3"));
        QCOMPARE(sqliteValue(file, counts), QStringLiteral("37 37 1 3"));
        QCOMPARE(server.value(QStringLiteral("SELECT to_char(max(started_at) AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI:SS') FROM runs"), QStringLiteral("line")),
                 QStringLiteral("2026-12-14 10:00:00"));

        const QList<ResultsSql::Statement> statements{
            {QStringLiteral("SELECT count(*) FROM runs WHERE started_at >= ? AND station = ?"), {QStringLiteral("2026-12-13T00:00:00.000Z"), QStringLiteral("Linie 1, Platz 2")}},
        };
        const QString output = toolOutput(psqlProgram(), target.arguments() + QStringList{QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-t")},
                                          psqlTimedScript(statements, {QStringLiteral("SET TIME ZONE 'UTC'")}).value());
        QCOMPARE(output.split(QLatin1Char('\n'), Qt::SkipEmptyParts).filter(QRegularExpression(QStringLiteral("^[^T]"))), QStringList{QStringLiteral("3")});
        QVERIFY(psqlTimingMs(output).has_value());
        QVERIFY(psqlTimedMs(target, statements, {}, &failure).has_value());
        QVERIFY(!psqlTimedMs(target, {{QStringLiteral("SELECT missing FROM nowhere"), {}}}, {}, &failure).has_value());
        QVERIFY2(failure.contains(QLatin1String("nowhere")), qPrintable(failure));
    }

    void medians_data()
    {
        QTest::addColumn<std::vector<double>>("values");
        QTest::addColumn<double>("middle");
        QTest::addColumn<double>("ninetieth");
        QTest::newRow("odd count") << std::vector<double>{3, 1, 2} << 2.0 << 3.0;
        QTest::newRow("even count") << std::vector<double>{4, 1, 3, 2} << 2.5 << 4.0;
        QTest::newRow("ten") << std::vector<double>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1} << 5.5 << 9.0;
        QTest::newRow("one") << std::vector<double>{7} << 7.0 << 7.0;
    }

    void medians()
    {
        QFETCH(std::vector<double>, values);
        QFETCH(double, middle);
        QFETCH(double, ninetieth);
        QCOMPARE(median(values), middle);
        QCOMPARE(percentile(values, 90), ninetieth);
    }

    void noValuesNoMedian()
    {
        QVERIFY(std::isnan(median({})));
        QVERIFY(std::isnan(percentile({}, 90)));
    }

    void reportLinksTheWorkNotesAndPastesNone()
    {
        Figures f;
        f.onX = true;
        f.startupPrograms.resize(4);
        f.startup.resize(4);
        const QString text = report(f, judge(f), RunFacts{Machine(), QStringLiteral("2026-12-13T20:00:00Z"), QStringLiteral("`velunka-bench`")});
        for (const char *heading : {"## 1. Exchange", "## 2. Refresh", "## 3. Start-up", "## 4. Idle and 5. memory",
                                    "## 6. velunka-cli read", "## 7. A test plan of 10 read steps", "## 8. Lock files",
                                    "## 9. The results database"})
            QVERIFY2(text.contains(QLatin1String(heading)), heading);
        QVERIFY(text.contains(QLatin1String("150 ms are the panel's fixed waits (100 ms exchange, 50 ms settle)")));
        QVERIFY(text.contains(QLatin1String("is written by hand in [WORK.md](WORK.md)")));
        QVERIFY(!text.contains(QLatin1String("Tried and left")));
        QVERIFY(!text.contains(QLatin1String("What was taken down")));
    }

    void readmeTableBetweenItsMarkers()
    {
        QTemporaryDir folder;
        const QString readme = folder.filePath(QStringLiteral("README.md"));
        writeFile(readme, QStringLiteral("# Velunka\n\nBefore.\n\n<!-- bench table: written by velunka-bench, do not edit -->\n"
                                         "| old | table |\n<!-- end of bench table -->\n\nAfter.\n"));
        QVERIFY(writeReadmeTable(readme, QStringLiteral("| new | table |\n")));
        QCOMPARE(readFile(readme), QStringLiteral("# Velunka\n\nBefore.\n\n<!-- bench table: written by velunka-bench, do not edit -->\n"
                                                  "| new | table |\n<!-- end of bench table -->\n\nAfter.\n"));
    }

    void readmeWithoutMarkersIsLeftAlone()
    {
        QTemporaryDir folder;
        const QString readme = folder.filePath(QStringLiteral("README.md"));
        const QString text = QStringLiteral("# Velunka\n\nNo table here.\n<!-- end of bench table -->\n");
        writeFile(readme, text);
        QVERIFY(!writeReadmeTable(readme, QStringLiteral("| new | table |\n")));
        QCOMPARE(readFile(readme), text);
    }

private:
    QTemporaryDir m_data;
};

QTEST_GUILESS_MAIN(TestBench)
#include "test_bench.moc"
