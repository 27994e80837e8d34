// The retest rule (--max-attempts) as velunka-cli test and velunka-station keep it, on a line's
// PostgreSQL server of the test's own and a station's real SQLite file: one unit's history (two
// failures at station A, one at station B) asked through both programs with the server up, down
// and up again, with the same decision and the same words from both; a failing run that waits in
// the station's file while the server is away counts once the server is back; a run that is on
// the server and still waits is counted once; one failure and several in the message's words;
// a limit with results that go nowhere refused by both. The units are pio-board-sim processes,
// the station's window runs offscreen and is given its scans through its field.
#include "results/resultsdatabase.h"
#include "results/resultslocation.h"
#include "results/retestrule.h"
#include "station/socketcolumn.h"
#include "station/socketdesk.h"
#include "station/stationwindow.h"
#include "tests/support/boardprocess.h"
#include "tests/support/expectedtexts.h"
#include "tests/support/planfile.h"
#include "tests/support/postgresserver.h"
#include "tests/support/programrun.h"
#include "tests/support/resultsfile.h"
#include "tests/support/storedruns.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

namespace {
const ProgramRun Cli{QStringLiteral(VELUNKA_CLI_BINARY)};
const ProgramRun StationProgram{QStringLiteral(VELUNKA_STATION_BINARY)};
const QString Simulator = QStringLiteral(PIO_BOARD_SIM);
constexpr int TimeoutMs = 60000; // generous: two cores shared with other tests

const QByteArray Plan = "name: Endprüfung\nsteps:\n  - name: B lesen\n    expect: {B: 0x21}\n";
const QString PlanName = QStringLiteral("Endprüfung");
const QString Unit = QStringLiteral("4711");

// A unit whose inputs read as the plan expects them, or one that fails the plan.
QStringList unitInputs(bool passes)
{
    return {"--inputs", passes ? "B=0x21,C=0,D=0" : "B=0x00,C=0,D=0"};
}

// What a program did with a unit: tested it or sorted it out, and what it said of the count.
struct Seen
{
    bool tested = false;
    QString sortedOut; // the line that sorts the unit out; empty where it was tested
    QString countedLocally; // the words that only the station's file was counted; empty where not
    qint64 requests = 0;    // the requests its board received meanwhile
    QString recorded;       // what was said of the run's recording, once it is kept
};

// The words that only the station's file was counted, where they are among `lines`.
QString countedLocallyAmong(const QStringList &lines)
{
    for (const QString &line : lines)
        if (line.startsWith(Expected::AttemptsCountedLocally))
            return line;
    return {};
}

// Station "A": its data folder with its own results file, a unit in a nest for velunka-cli and
// one for the station's window (each a pio-board-sim of its own), the plan, and the window.
struct StationA
{
    QTemporaryDir folder;
    std::unique_ptr<BoardProcess> cliBoard;
    std::unique_ptr<BoardProcess> windowBoard;
    QString plan;
    std::unique_ptr<StationWindow> window;

    QString dataFolder() const { return folder.filePath(QStringLiteral("data")); }
    QString file() const { return folder.filePath(QStringLiteral("data/velunka/results.sqlite")); }

    bool start(bool unitPasses)
    {
        // The station's own file for the window in this process, as velunka-cli's below.
        qputenv("XDG_DATA_HOME", dataFolder().toLocal8Bit());
        plan = writeFile(folder, QStringLiteral("plan.yaml"), Plan);
        cliBoard = std::make_unique<BoardProcess>(Simulator, folder.filePath(QStringLiteral("ttyCli")), unitInputs(unitPasses));
        windowBoard = std::make_unique<BoardProcess>(Simulator, folder.filePath(QStringLiteral("ttyNest1")), unitInputs(unitPasses));
        return !plan.isEmpty() && cliBoard->start() && windowBoard->start();
    }

    // The window with the rule's limit, its runs going to `results`.
    void open(const QString &results, int maxAttempts)
    {
        StationSetup setup;
        setup.planFile = plan;
        setup.ports = {parsePortChoice(windowBoard->link())};
        setup.results = parseResultsLocation(results);
        setup.stationName = QStringLiteral("A");
        setup.maxAttempts = maxAttempts;
        setup.programVersion = QStringLiteral("velunka-station 1.0");
        window = std::make_unique<StationWindow>(setup);
        window->show();
    }

    ProgramRun cli() const
    {
        ProgramRun run = Cli;
        run.environment.insert(QStringLiteral("XDG_DATA_HOME"), dataFolder());
        run.environment.remove(QStringLiteral("VELUNKA_RESULTS"));
        for (const QString &name : run.environment.keys())
            if (name.startsWith(QLatin1String("PG")))
                run.environment.remove(name);
        return run;
    }

    // velunka-cli test on the unit, as station A.
    Seen throughCli(const QString &results, int maxAttempts)
    {
        const qsizetype before = cliBoard->requests().size();
        const Finished finished = cli().run({"test", plan, "--port", cliBoard->link(), "--unit", Unit, "--max-attempts",
                                             QString::number(maxAttempts), "--results", results, "--station", "A"},
                                            TimeoutMs);
        Seen seen;
        seen.tested = finished.exitStatus == 0 || finished.exitStatus == 1;
        if (finished.exitStatus == 7)
            seen.sortedOut = finished.out.trimmed();
        else if (!seen.tested)
            qWarning("velunka-cli ended with %d: %s", finished.exitStatus, qPrintable(finished.err));
        QStringList lines = finished.err.split(u'\n', Qt::SkipEmptyParts);
        for (QString &line : lines)
            if (line.startsWith(QLatin1String("velunka-cli: ")))
                line.remove(0, int(qstrlen("velunka-cli: ")));
        seen.countedLocally = countedLocallyAmong(lines);
        for (const QString &line : std::as_const(lines))
            if (line.startsWith(Expected::ResultKeptLocally))
                seen.recorded = line;
        seen.requests = cliBoard->requests().size() - before;
        return seen;
    }

    // The unit scanned into the window's socket, until the socket is idle again: the status line
    // as it is then, before the run's recording may say something else in it.
    Seen throughWindow()
    {
        SocketDesk &desk = *window->desk(1);
        SocketColumn &column = *window->column(1);
        const qsizetype before = windowBoard->requests().size();
        QSignalSpy recorded(window.get(), &StationWindow::runRecorded);
        QString status;
        bool idle = false;
        const QMetaObject::Connection noted = QObject::connect(&desk, &SocketDesk::idle, [&] {
            status = window->statusText();
            idle = true;
        });
        QTest::keyClicks(column.field(), Unit);
        QTest::keyClick(column.field(), Qt::Key_Return);
        (void)QTest::qWaitFor([&] { return idle; }, TimeoutMs);
        QObject::disconnect(noted);
        Seen seen;
        if (!idle) {
            qWarning("the socket did not become idle again");
            return seen;
        }
        seen.tested = !column.verdictText().isEmpty();
        seen.sortedOut = column.refusalText();
        seen.countedLocally = countedLocallyAmong({status});
        seen.requests = windowBoard->requests().size() - before;
        // A run tested is kept before the next question is asked of the station's file.
        if (seen.tested && (!recorded.isEmpty() || recorded.wait(TimeoutMs)))
            seen.recorded = recorded.first().at(1).toString();
        return seen;
    }
};

// Both programs decided alike, and as expected: `sortedOut` empty for a unit that is tested;
// `unreachable` the server's socket where only the station's file could be counted, else empty.
void compareDecisions(const Seen &cli, const Seen &window, const QString &sortedOut, const QString &unreachable)
{
    for (const Seen *seen : {&cli, &window}) {
        const char *program = seen == &cli ? "velunka-cli" : "the station's window";
        QVERIFY2(seen->tested == sortedOut.isEmpty(), program);
        QCOMPARE(seen->sortedOut, sortedOut);
        // A unit sorted out gets nothing on its line; one tested gets the plan's requests.
        QVERIFY2((seen->requests > 0) == sortedOut.isEmpty(), program);
        // The words, and as their reason the socket that did not answer.
        QVERIFY2(seen->countedLocally.isEmpty() == unreachable.isEmpty(),
                 qPrintable(QStringLiteral("%1: \"%2\"").arg(QLatin1String(program), seen->countedLocally)));
        if (!unreachable.isEmpty())
            QVERIFY2(seen->countedLocally.contains(QStringLiteral("\"%1\"").arg(unreachable)), qPrintable(seen->countedLocally));
    }
    QCOMPARE(window.tested, cli.tested);
    QCOMPARE(window.sortedOut, cli.sortedOut);
}

// The runs of a database of the server, its tables made as a program makes them.
bool storeOnServer(const QString &url, const QList<StoredRun> &runs)
{
    ResultsDatabase database(parseResultsLocation(url));
    for (const StoredRun &run : runs)
        if (!storeRun(database.sql(), run))
            return false;
    return true;
}

// The runs of the station's own file, and the ids among them that wait for `server`.
bool storeInStationFile(const QString &path, const QList<StoredRun> &runs, const QStringList &waiting, const QString &server)
{
    ResultsDatabase database(parseResultsLocation(QStringLiteral("sqlite:") + path));
    for (const StoredRun &run : runs)
        if (!storeRun(database.sql(), run))
            return false;
    QSqlQuery queue(database.sql());
    for (const QString &id : waiting) {
        queue.prepare(QStringLiteral("INSERT INTO forward_queue (run_id, server) VALUES (?, ?)"));
        queue.addBindValue(id);
        queue.addBindValue(server);
        if (!queue.exec()) {
            qWarning("%s", qPrintable(queue.lastError().text()));
            return false;
        }
    }
    return true;
}

QString earlier(int minutes)
{
    return QStringLiteral("2026-12-14T08:%1:00.000Z").arg(minutes, 2, 10, QLatin1Char('0'));
}

} // namespace

class RetestTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<PostgresServer> m_server;
    int m_databases = 0;

    PostgresServer &server() { return *m_server; }
    QString m_database; // the case's own

    // A database of its own for each case; its address as a station is given it.
    QString freshDatabase()
    {
        m_database = QStringLiteral("linie_%1").arg(++m_databases);
        return server().createDatabase(m_database) ? server().socketUrl(m_database)
                                                   : QStringLiteral("(not made: %1)").arg(server().failure());
    }
    QString serverValue(const QString &query) { return server().value(query, m_database); }

private slots:
    void initTestCase()
    {
        m_server = std::make_unique<PostgresServer>();
        QVERIFY2(m_server->ok(), qPrintable(m_server->failure()));
    }
    void cleanupTestCase() { m_server.reset(); }
    // A case that stopped the server leaves it running for the next.
    void cleanup()
    {
        QVERIFY2(server().value("SELECT 1", "postgres") == QLatin1String("1") || server().start(), qPrintable(server().failure()));
    }

    // Two failures at station A (in its own file and on the server), one at station B (on the
    // server): with three allowed, the unit is sorted out while the server answers; with the
    // server away, station A's file counts its two and the unit is tested again, which both
    // programs say; with the server back, it is sorted out again. The same from both programs.
    void oneHistoryThroughBothPrograms()
    {
        StationA station;
        QVERIFY(station.start(true));
        const QString url = freshDatabase();
        const QList<StoredRun> atA{{"a1", Unit, earlier(1), "failed", PlanName, "A"}, {"a2", Unit, earlier(2), "error", PlanName, "A"}};
        QList<StoredRun> onServer = atA;
        onServer << StoredRun{"b1", Unit, earlier(3), "failed", PlanName, "B"}
                 // Neither an aborted run, nor another plan's failure, nor another unit's count.
                 << StoredRun{"b2", Unit, earlier(4), "aborted", PlanName, "B"}
                 << StoredRun{"b3", Unit, earlier(5), "failed", "Vorprüfung", "B"}
                 << StoredRun{"b4", "4712", earlier(6), "failed", PlanName, "B"};
        QVERIFY(storeOnServer(url, onServer));
        QVERIFY(storeInStationFile(station.file(), atA, {}, url));
        station.open(url, 3);

        // The server answers: three failures.
        Seen cli = station.throughCli(url, 3);
        Seen window = station.throughWindow();
        compareDecisions(cli, window, Expected::sortOutAfterFailures(Unit, 3), QString());
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(serverValue("SELECT count(*) FROM runs"), QStringLiteral("6"));

        // The server away: station A's own two; the unit passes and its runs wait.
        QVERIFY2(server().stop(), qPrintable(server().failure()));
        cli = station.throughCli(url, 3);
        window = station.throughWindow();
        compareDecisions(cli, window, QString(),
                         QStringLiteral("%1/.s.PGSQL.%2").arg(server().socketFolder()).arg(server().port()));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(station.window->column(1)->verdictText(), QStringLiteral("BESTANDEN"));
        QVERIFY2(cli.recorded.startsWith(Expected::ResultKeptLocally), qPrintable(cli.recorded));
        QVERIFY2(window.recorded.startsWith(Expected::ResultKeptLocally), qPrintable(window.recorded));
        QCOMPARE(sqliteValue(station.file(), "SELECT count(*) FROM forward_queue"), QStringLiteral("2"));

        // The server back: three failures again (the runs that passed count for nothing).
        QVERIFY2(server().start(), qPrintable(server().failure()));
        cli = station.throughCli(url, 3);
        window = station.throughWindow();
        compareDecisions(cli, window, Expected::sortOutAfterFailures(Unit, 3), QString());
        // Nothing recorded for a unit sorted out: the two runs still wait, the server has its six.
        QCOMPARE(sqliteValue(station.file(), "SELECT count(*) FROM runs"), QStringLiteral("4"));
        QCOMPARE(serverValue("SELECT count(*) FROM runs"), QStringLiteral("6"));
    }

    // A unit fails at station A while the server is away: its run waits in the station's file.
    // With the server back, that run counts before it has been forwarded.
    void aFailureWaitingForTheServerCounts_data()
    {
        QTest::addColumn<bool>("window"); // the station's window, else velunka-cli
        QTest::newRow("velunka-cli") << false;
        QTest::newRow("the station's window") << true;
    }
    void aFailureWaitingForTheServerCounts()
    {
        QFETCH(bool, window);
        StationA station;
        QVERIFY(station.start(false));
        const QString url = freshDatabase();
        QVERIFY(storeOnServer(url, {{"b1", Unit, earlier(1), "failed", PlanName, "B"}}));
        if (window)
            station.open(url, 2);
        const auto test = [&] { return window ? station.throughWindow() : station.throughCli(url, 2); };

        QVERIFY2(server().stop(), qPrintable(server().failure()));
        Seen seen = test();
        QVERIFY(seen.tested);
        QVERIFY2(seen.countedLocally.startsWith(Expected::AttemptsCountedLocally), qPrintable(seen.countedLocally));
        QCOMPARE(sqliteRows(station.file(), "SELECT r.unit, r.verdict FROM runs r JOIN forward_queue q ON q.run_id = r.id"),
                 QStringList{"4711|failed"});

        QVERIFY2(server().start(), qPrintable(server().failure()));
        seen = test();
        QVERIFY(!seen.tested);
        QCOMPARE(seen.sortedOut, Expected::sortOutAfterFailures(Unit, 2));
        QCOMPARE(seen.countedLocally, QString());
        QCOMPARE(seen.requests, qint64(0));
        // Counted where it waits: nothing has forwarded it yet.
        QCOMPARE(sqliteValue(station.file(), "SELECT count(*) FROM forward_queue"), QStringLiteral("1"));
        QCOMPARE(serverValue("SELECT count(*) FROM runs"), QStringLiteral("1"));
    }

    // Which runs the rule counts, asked of a real server and station file: the server's of every
    // station, and this station's failures that wait for this server and are not on it yet.
    void eachRunCountedOnce_data()
    {
        QTest::addColumn<QList<StoredRun>>("onServer");
        QTest::addColumn<QList<StoredRun>>("inFile");
        QTest::addColumn<QStringList>("waiting");   // ids in the file's queue for the server
        QTest::addColumn<QStringList>("elsewhere"); // ids in the file's queue for another server
        QTest::addColumn<QString>("server"); // "up", "stopped", or "held up" (its runs locked)
        QTest::addColumn<qint64>("failures");
        const StoredRun a1{"a1", Unit, earlier(1), "failed", PlanName, "A"};
        const StoredRun a2{"a2", Unit, earlier(2), "error", PlanName, "A"};
        const StoredRun b1{"b1", Unit, earlier(3), "failed", PlanName, "B"};
        QTest::newRow("every station's on the server") << QList<StoredRun>{a1, b1} << QList<StoredRun>{a1} << QStringList{}
                                                       << QStringList{} << "up" << qint64(2);
        QTest::newRow("a failure waiting") << QList<StoredRun>{a1, b1} << QList<StoredRun>{a1, a2} << QStringList{"a2"}
                                           << QStringList{} << "up" << qint64(3);
        QTest::newRow("on the server and still waiting")
            << QList<StoredRun>{a1, a2, b1} << QList<StoredRun>{a1, a2} << QStringList{"a1", "a2"} << QStringList{} << "up" << qint64(3);
        QTest::newRow("waiting runs that do not count")
            << QList<StoredRun>{b1}
            << QList<StoredRun>{{"w1", Unit, earlier(4), "aborted", PlanName, "A"},
                                {"w2", Unit, earlier(5), "passed", PlanName, "A"},
                                {"w3", Unit, earlier(6), "failed", "Vorprüfung", "A"},
                                {"w4", "4712", earlier(7), "failed", PlanName, "A"}}
            << QStringList{"w1", "w2", "w3", "w4"} << QStringList{} << "up" << qint64(1);
        QTest::newRow("waiting for another server") << QList<StoredRun>{b1} << QList<StoredRun>{a1} << QStringList{}
                                                    << QStringList{"a1"} << "up" << qint64(1);
        QTest::newRow("server stopped: the file's forwarded and waiting")
            << QList<StoredRun>{a1, b1} << QList<StoredRun>{a1, a2} << QStringList{"a2"} << QStringList{} << "stopped" << qint64(2);
        // Its runs locked, as by a migration: the station's file answers rather than a wait.
        QTest::newRow("server held up: the file's forwarded and waiting")
            << QList<StoredRun>{a1, b1} << QList<StoredRun>{a1, a2} << QStringList{"a2"} << QStringList{} << "held up" << qint64(2);
    }
    void eachRunCountedOnce()
    {
        QFETCH(QList<StoredRun>, onServer);
        QFETCH(QList<StoredRun>, inFile);
        QFETCH(QStringList, waiting);
        QFETCH(QStringList, elsewhere);
        QFETCH(QString, server);
        QFETCH(qint64, failures);
        QTemporaryDir data;
        qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
        const QString file = data.filePath(QStringLiteral("velunka/results.sqlite"));
        const QString url = freshDatabase();
        QVERIFY(storeOnServer(url, onServer));
        QVERIFY(storeInStationFile(file, inFile, waiting, url));
        QVERIFY(storeInStationFile(file, {}, elsewhere, QStringLiteral("postgresql://station@linie2/ergebnisse")));
        const bool up = server == QLatin1String("up");
        if (server == QLatin1String("stopped"))
            QVERIFY2(this->server().stop(), qPrintable(this->server().failure()));
        // The test's own connection holds the lock until the case ends.
        std::optional<ResultsDatabase> locker;
        if (server == QLatin1String("held up")) {
            locker.emplace(parseResultsLocation(url));
            QVERIFY(locker->sql().transaction());
            QSqlQuery lock(locker->sql());
            QVERIFY2(lock.exec(QStringLiteral("LOCK TABLE runs IN ACCESS EXCLUSIVE MODE")), qPrintable(lock.lastError().text()));
        }
        for (const int limit : {int(failures), int(failures) + 1}) {
            const RetestDecision decision = RetestRule(parseResultsLocation(url), limit).decide(PlanName, {Unit, "4713"});
            QCOMPARE(decision.units.size(), 2);
            QCOMPARE(decision.units.at(0).name, Unit);
            QCOMPARE(decision.units.at(0).failures, failures);
            QCOMPARE(decision.units.at(0).sortedOut, limit == failures);
            // A unit never tested.
            QCOMPARE(decision.units.at(1).failures, qint64(0));
            QVERIFY(!decision.units.at(1).sortedOut);
            QVERIFY2(decision.countedLocally.startsWith(Expected::AttemptsCountedLocally) != up, qPrintable(decision.countedLocally));
            if (up)
                QCOMPARE(decision.countedLocally, QString());
        }
    }

    // One failure and several, in both programs' words.
    void theMessageSaysOneFailureOrSeveral_data()
    {
        QTest::addColumn<bool>("window");
        QTest::addColumn<int>("failures");
        QTest::addColumn<QString>("sortedOut");
        for (const bool window : {false, true}) {
            const char *program = window ? "the station's window" : "velunka-cli";
            QTest::addRow("%s: one", program) << window << 1 << Expected::sortOutAfterOneFailure(Unit);
            QTest::addRow("%s: two", program) << window << 2 << Expected::sortOutAfterFailures(Unit, 2);
            QTest::addRow("%s: eleven", program) << window << 11 << Expected::sortOutAfterFailures(Unit, 11);
        }
    }
    void theMessageSaysOneFailureOrSeveral()
    {
        QFETCH(bool, window);
        QFETCH(int, failures);
        QFETCH(QString, sortedOut);
        StationA station;
        QVERIFY(station.start(true));
        QList<StoredRun> runs;
        for (int k = 0; k < failures; ++k)
            runs << StoredRun{QStringLiteral("f%1").arg(k), Unit, earlier(k), "failed", PlanName, "A"};
        QVERIFY(storeInStationFile(station.file(), runs, {}, {}));
        const QString results = QStringLiteral("sqlite:") + station.file();
        if (window)
            station.open(results, failures);
        const Seen seen = window ? station.throughWindow() : station.throughCli(results, failures);
        QCOMPARE(seen.sortedOut, sortedOut);
        QCOMPARE(seen.requests, qint64(0));
    }

    // A limit with results that go nowhere: refused by both programs in the same words, from the
    // command line and from the environment.
    void aLimitNeedsAResultsDatabase_data()
    {
        QTest::addColumn<bool>("station");
        QTest::addColumn<bool>("fromEnvironment");
        for (const bool station : {false, true})
            for (const bool fromEnvironment : {false, true})
                QTest::addRow("%s, %s", station ? "velunka-station" : "velunka-cli",
                              fromEnvironment ? "VELUNKA_RESULTS=none" : "--results none")
                    << station << fromEnvironment;
    }
    void aLimitNeedsAResultsDatabase()
    {
        QFETCH(bool, station);
        QFETCH(bool, fromEnvironment);
        StationA place;
        QVERIFY(place.start(true));
        ProgramRun program = station ? StationProgram : place.cli();
        program.environment.insert(QStringLiteral("XDG_DATA_HOME"), place.dataFolder());
        QStringList arguments = station ? QStringList{place.plan, "--port", place.windowBoard->link()}
                                        : QStringList{"test", place.plan, "--port", place.cliBoard->link(), "--unit", Unit};
        arguments << "--max-attempts" << "3";
        if (fromEnvironment)
            program.environment.insert(QStringLiteral("VELUNKA_RESULTS"), QStringLiteral("none"));
        else
            arguments << "--results" << "none";
        const Finished finished = program.run(arguments, TimeoutMs);
        QCOMPARE(finished.exitStatus, 2);
        const QString name = station ? QStringLiteral("velunka-station") : QStringLiteral("velunka-cli");
        QVERIFY2(finished.err.startsWith(name + QStringLiteral(": ") + Expected::AttemptsNeedResults + u'\n'), qPrintable(finished.err));
        QCOMPARE(finished.out, QString());
        QCOMPARE(place.cliBoard->requests(), QStringList{});
        QCOMPARE(place.windowBoard->requests(), QStringList{});
    }
};

QTEST_MAIN(RetestTest)
#include "test_retest.moc"
