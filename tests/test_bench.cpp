// The bench's own workings, where a fault would make a figure lie without a sound: raw-read, the
// yardstick of velunka-cli read, on a real pseudo-terminal with the simulated board; the requests
// of a test plan's run counted from a real pio-board-sim; the goal table's verdicts and limits; the
// medians; the report's sections and its link to the hand-written notes; the README's table.
#include "bench/benchgoals.h"
#include "bench/benchreport.h"
#include "bench/benchrun.h"
#include "bench/benchstats.h"
#include "tests/support/boardfixture.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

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

// The goals whose limits a case sets figures for.
enum class Measured { Refresh, CliRead, Plan, SocketIdleWakeUps, StationWall, StationCpu, StationMemory };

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
                                    "## 6. velunka-cli read", "## 7. A test plan of 10 read steps", "## 8. Lock files"})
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
};

QTEST_GUILESS_MAIN(TestBench)
#include "test_bench.moc"
