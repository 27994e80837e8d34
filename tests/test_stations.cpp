// One plan on several units at once, by the real velunka-cli: a station whose sockets are
// pio-board-sim processes, each on a pseudo-terminal of its own (four of them behind Debian's
// ser2net in one case). Every socket's lines marked with it and its own verdict, the station's
// verdict last and its exit status; a unit wired wrong, a silent one, a missing port, a unit pulled
// out in the middle, each beside units that pass with their all-off; SIGTERM during the pulses of
// every socket; 32 sockets; the JUnit file with a suite per socket while the sockets run and at the
// end; the CSV rows, the JSON objects and the shared log; the command lines refused; one port as
// it always was.
#include "tests/support/planfixtures.h"
#include "tests/support/expectedtexts.h"
#include "tests/support/boardprocess.h"
#include "tests/support/csvrows.h"
#include "tests/support/junitfile.h"
#include "tests/support/logreader.h"
#include "tests/support/planfile.h"
#include "tests/support/programrun.h"
#include "tests/support/resultsfile.h"
#include "tests/support/ser2netfixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <vector>

namespace {
const ProgramRun Cli{QStringLiteral(VELUNKA_CLI_BINARY)};
const QString Simulator = QStringLiteral(PIO_BOARD_SIM);

// What a nest holds.
enum class Unit {
    Good,     // wired as the jig should be
    Crossed,  // B5 and B4 lead to C1 and C0: step 2 fails
    Silent,   // answers nothing: step 1 fails on the line
    Missing,  // the port names no device
    Stuck,    // B reads 0x00: step 4 reads until it is stopped or the unit is pulled out
};

QStringList boardOptions(Unit unit)
{
    switch (unit) {
    case Unit::Crossed:
        return {"--wire", "B5=C1,B4=C0", "--inputs", "B=0x21,C=0,D=0"};
    case Unit::Silent:
        return {"--silent"};
    case Unit::Stuck:
        return {"--wire", "B5=C0,B4=C1", "--inputs", "B=0,C=0,D=0"};
    case Unit::Good:
    case Unit::Missing:
        break;
    }
    return {"--wire", "B5=C0,B4=C1", "--inputs", "B=0x21,C=0,D=0"};
}

// The data bytes each unit receives from the plan, the all-off last.
QStringList requestsFor(Unit unit)
{
    switch (unit) {
    case Unit::Good:
        return {"00 00 00", "20 00 00", "00 00 88", "00 00 00", "00 00 00", "00 00 00"};
    case Unit::Crossed:
        return {"00 00 00", "20 00 00", "00 00 00"};
    case Unit::Silent:
        return {"00 00 00", "00 00 00"};
    case Unit::Missing:
    case Unit::Stuck:
        break;
    }
    return {};
}

// The lines of one socket, its mark taken off and every time written "N ms".
QStringList socketLines(const QString &out, int socket)
{
    const QString mark = QStringLiteral("[%1] ").arg(socket);
    QStringList lines;
    for (const QString &line : out.split(u'\n', Qt::SkipEmptyParts))
        if (line.startsWith(mark))
            lines << Expected::timesAsN(line.mid(mark.size()));
    return lines;
}

QStringList linesOf(const QString &out)
{
    return out.split(u'\n', Qt::SkipEmptyParts);
}

// Every line but the last (the station's) is a whole line of one socket of 1 to `sockets`.
void checkMarkedLines(const QString &out, int sockets)
{
    // A line starts as a step's line or a verdict's: each start without its title.
    QStringList starts;
    for (const QString &start : {Expected::planStepOkStart(QString()).chopped(2), Expected::planStepFailedStart(QString()).chopped(2),
                                 Expected::planStepSkipped(QString()), Expected::passedLine(QString()),
                                 Expected::notPassedLine(QString())})
        starts << QRegularExpression::escape(start);
    static const QRegularExpression marked(QStringLiteral("^\\[(\\d+)\\] (%1)").arg(starts.join(QLatin1Char('|'))));
    const QStringList lines = linesOf(out);
    QVERIFY(!lines.isEmpty());
    for (qsizetype k = 0; k + 1 < lines.size(); ++k) {
        const QRegularExpressionMatch match = marked.match(lines.at(k));
        QVERIFY2(match.hasMatch(), qPrintable(lines.at(k)));
        const int socket = match.captured(1).toInt();
        QVERIFY2(socket >= 1 && socket <= sockets, qPrintable(lines.at(k)));
    }
}

const QString PassedLines = QStringList{Expected::planStepOk("Schritt 1: Ruhe"), Expected::planStepOk("Schritt 2: B5 auf C0"),
                                         Expected::planStepOk("Schritt 3: Puls D3"), Expected::planStepOk("Schritt 4: B lesen"),
                                         Expected::planPassed("Nestprüfung", 4)}
                                  .join(u'\n');
const QString CrossedLines =
    QStringList{Expected::planStepOk("Schritt 1: Ruhe"),
                Expected::planStepFailed("Schritt 2: B5 auf C0",
                                         Expected::planMismatch("C0", "1", "0") + "; " + Expected::planMismatch("C1", "0", "1")),
                Expected::planStepSkipped("Schritt 3: Puls D3"), Expected::planStepSkipped("Schritt 4: B lesen"),
                Expected::planNotPassed("Schritt 2: B5 auf C0", "1 ok, 1 FEHLER, 2 übersprungen")}
        .join(u'\n');

// The units of a station, each a board process of its own (none for a missing one), and the
// ports velunka-cli is given for them.
struct Station
{
    QTemporaryDir folder;
    std::vector<std::unique_ptr<BoardProcess>> boards; // null where the nest's port is missing
    std::vector<std::unique_ptr<Ser2NetFixture>> servers;
    QStringList ports;

    // False where a board or a server did not come up.
    bool start(const QList<Unit> &units, bool throughSer2net = false)
    {
        for (qsizetype k = 0; k < units.size(); ++k) {
            const QString link = folder.filePath(QStringLiteral("ttyNest%1").arg(k + 1));
            if (units.at(k) == Unit::Missing) {
                boards.emplace_back();
                ports << link;
                continue;
            }
            auto &board = boards.emplace_back(std::make_unique<BoardProcess>(Simulator, link, boardOptions(units.at(k))));
            if (!board->start())
                return false;
            if (!throughSer2net) {
                ports << link;
                continue;
            }
            auto &server = servers.emplace_back(std::make_unique<Ser2NetFixture>(board->device(), Ser2NetFixture::Mode::Raw));
            if (!server->start())
                return false;
            ports << server->url();
        }
        return true;
    }

    QStringList portArguments() const
    {
        QStringList arguments;
        for (const QString &port : ports)
            arguments << "--port" << port;
        return arguments;
    }

    QString plan(const QByteArray &text = Plans::Nest) const { return writeFile(folder, "nest.yaml", text); }
};

// "passed,passed,error,skipped"
QString resultsOf(const JunitSuite &suite)
{
    QStringList results;
    for (const JunitCase &testcase : suite.cases)
        results << testcase.result;
    return results.join(u',');
}

QString countsOf(const QXmlStreamAttributes &attributes)
{
    return QStringLiteral("%1 tests, %2 failures, %3 errors, %4 skipped")
        .arg(attributes.value("tests"), attributes.value("failures"), attributes.value("errors"), attributes.value("skipped"));
}

} // namespace

class StationsTest : public QObject
{
    Q_OBJECT

private slots:
    // Each unit's lines and requests as its nest has it; the station's verdict names every nest
    // that did not pass, with its unit; the exit status is the worst: a line's failure before a
    // missing port, either before a failed expectation.
    void stationVerdicts_data()
    {
        QTest::addColumn<QList<Unit>>("units");
        QTest::addColumn<bool>("throughSer2net");
        QTest::addColumn<QStringList>("unitNames");
        QTest::addColumn<int>("exitStatus");
        QTest::addColumn<QString>("verdict");
        QTest::newRow("four through ser2net") << QList<Unit>{Unit::Good, Unit::Good, Unit::Good, Unit::Good} << true
                                              << QStringList{} << 0 << Expected::allNestsPassed(4);
        QTest::newRow("one wired wrong") << QList<Unit>{Unit::Good, Unit::Crossed, Unit::Good, Unit::Good} << false
                                         << QStringList{"SN-0001", "SN-0815", "SN-0003", "SN-0004"} << 1
                                         << Expected::nestsNotPassed({Expected::nest(2, "SN-0815")});
        QTest::newRow("one silent") << QList<Unit>{Unit::Good, Unit::Good, Unit::Silent, Unit::Good} << false << QStringList{}
                                    << 4 << Expected::nestsNotPassed({Expected::nest(3)});
        QTest::newRow("one port missing") << QList<Unit>{Unit::Missing, Unit::Good, Unit::Good} << false << QStringList{} << 3
                                          << Expected::nestsNotPassed({Expected::nest(1)});
        QTest::newRow("missing, silent and wired wrong")
            << QList<Unit>{Unit::Good, Unit::Missing, Unit::Silent, Unit::Crossed} << false
            << QStringList{"A-1", "A-2", "A-3", "A-4"} << 4
            << Expected::nestsNotPassed({Expected::nest(2, "A-2"), Expected::nest(3, "A-3"), Expected::nest(4, "A-4")});
    }
    void stationVerdicts()
    {
        QFETCH(QList<Unit>, units);
        QFETCH(bool, throughSer2net);
        QFETCH(QStringList, unitNames);
        QFETCH(int, exitStatus);
        QFETCH(QString, verdict);
        if (throughSer2net && !Ser2NetFixture::available())
            QSKIP("ser2net is not installed (scripts/install-deps installs it)");
        Station station;
        QVERIFY(station.start(units, throughSer2net));
        QStringList arguments = QStringList{"test", station.plan()} + station.portArguments();
        for (const QString &name : unitNames)
            arguments << "--unit" << name;
        const Finished finished = Cli.run(arguments, 60000);

        QVERIFY2(linesOf(finished.out).value(linesOf(finished.out).size() - 1) == verdict, qPrintable(finished.out + finished.err));
        checkMarkedLines(finished.out, int(units.size()));
        for (qsizetype k = 0; k < units.size(); ++k) {
            const int socket = int(k + 1);
            const QStringList lines = socketLines(finished.out, socket);
            const QString failureOnStderr = QStringLiteral("velunka-cli: Nest %1: ").arg(socket);
            switch (units.at(k)) {
            case Unit::Good:
                QCOMPARE(lines.join(u'\n'), PassedLines);
                QVERIFY2(!finished.err.contains(failureOnStderr), qPrintable(finished.err));
                break;
            case Unit::Crossed:
                QCOMPARE(lines.join(u'\n'), CrossedLines);
                break;
            case Unit::Silent:
                QCOMPARE(lines.size(), 5);
                QVERIFY2(lines.first().startsWith(Expected::planStepFailed("Schritt 1: Ruhe", QString())), qPrintable(lines.first()));
                QCOMPARE(lines.last(), Expected::planNotPassed("Schritt 1: Ruhe", "0 ok, 1 FEHLER, 3 übersprungen"));
                QVERIFY2(finished.err.contains(failureOnStderr), qPrintable(finished.err));
                break;
            case Unit::Missing:
                QCOMPARE(lines.first(), Expected::planStepFailed("Schritt 1: Ruhe",
                                                                 Expected::unreachable(Expected::deviceNotFound(station.ports.at(k)))));
                QVERIFY2(finished.err.contains(failureOnStderr + Expected::unreachable(QString())), qPrintable(finished.err));
                break;
            case Unit::Stuck:
                break;
            }
            if (station.boards[std::size_t(k)])
                QCOMPARE(station.boards[std::size_t(k)]->requests(), requestsFor(units.at(k)));
        }
        QCOMPARE(finished.exitStatus, exitStatus);
    }

    // A unit pulled out while its plan reads (its board process killed, its device gone): that
    // nest fails on the line, the others pass to their all-off as if nothing happened.
    void unitPulledOut()
    {
        Station station;
        QVERIFY(station.start({Unit::Good, Unit::Stuck, Unit::Good}));
        QProcess process;
        Cli.start(process, QStringList{"test", station.plan()} + station.portArguments());
        // The pulse's off-request and a reading of step 4 have reached the stuck unit.
        QVERIFY(station.boards[1]->waitForRequests(6));
        station.boards[1]->unplug();
        const Finished finished = ProgramRun::finish(process, 60000);

        QCOMPARE(linesOf(finished.out).value(linesOf(finished.out).size() - 1), Expected::nestsNotPassed({Expected::nest(2)}));
        QCOMPARE(socketLines(finished.out, 1).join(u'\n'), PassedLines);
        QCOMPARE(socketLines(finished.out, 3).join(u'\n'), PassedLines);
        const QStringList pulled = socketLines(finished.out, 2);
        QCOMPARE(pulled.size(), 5);
        QVERIFY2(pulled.at(3).startsWith(Expected::planStepFailedStart("Schritt 4: B lesen") + "N ms"), qPrintable(pulled.at(3)));
        QVERIFY2(pulled.at(4).startsWith(Expected::planNotPassed("Schritt 4: B lesen", "3 ok, 1 FEHLER")), qPrintable(pulled.at(4)));
        QCOMPARE(station.boards[0]->requests(), requestsFor(Unit::Good));
        QCOMPARE(station.boards[2]->requests(), requestsFor(Unit::Good));
        QVERIFY2(finished.err.contains("velunka-cli: Nest 2: "), qPrintable(finished.err));
        QCOMPARE(finished.exitStatus, 4);
    }

    // SIGTERM while every socket holds a pulse: each unit gets its off-request at once and then
    // the all-off request, and the program ends as SIGTERM ends it once all of them have.
    void stopDuringEveryPulse()
    {
        Station station;
        const QList<Unit> units(4, Unit::Good);
        QVERIFY(station.start(units));
        const QString plan = station.plan("name: Halten\nsteps:\n  - send: [0x20, 0, 0]\n  - name: Puls D3\n    pulse: D3\n"
                                          "    hold: 20000\n  - expect: {B: 0}\n");
        QProcess process;
        Cli.start(process, QStringList{"test", plan} + station.portArguments());
        for (const auto &board : station.boards)
            QVERIFY2(board->waitForRequests(2), qPrintable(board->requests().join(", ") + " / " + process.readAllStandardOutput() + process.readAllStandardError()));
        ::kill(pid_t(process.processId()), SIGTERM);
        const Finished finished = ProgramRun::finish(process, 20000);

        for (int socket = 1; socket <= 4; ++socket) {
            QCOMPARE(station.boards[std::size_t(socket - 1)]->requests(),
                     (QStringList{"20 00 00", "00 00 88", "00 00 00", "00 00 00"}));
            const QStringList lines = socketLines(finished.out, socket);
            QCOMPARE(lines.value(1),
                     Expected::planStepFailed("Schritt 2: Puls D3", Expected::planStoppedDuringPulse("SIGTERM", "D3")));
            QCOMPARE(lines.value(3), Expected::planNotPassed(Expected::planStoppedIn("SIGTERM", "Schritt 2: Puls D3"),
                                                             "1 ok, 1 FEHLER, 1 übersprungen"));
        }
        QCOMPARE(linesOf(finished.out).value(linesOf(finished.out).size() - 1),
                 Expected::nestsNotPassed({Expected::nest(1), Expected::nest(2), Expected::nest(3), Expected::nest(4)}));
        QCOMPARE(finished.exitStatus, 128 + SIGTERM);
    }

    // 32 units at once: every one runs its plan whole, and no line is cut or mixed with another.
    void thirtyTwoSockets()
    {
        Station station;
        const QList<Unit> units(32, Unit::Good);
        QVERIFY(station.start(units));
        const Finished finished = Cli.run(QStringList{"test", station.plan()} + station.portArguments(), 120000);
        checkMarkedLines(finished.out, 32);
        for (int socket = 1; socket <= 32; ++socket) {
            QCOMPARE(socketLines(finished.out, socket).join(u'\n'), PassedLines);
            QCOMPARE(station.boards[std::size_t(socket - 1)]->requests(), requestsFor(Unit::Good));
        }
        QCOMPARE(linesOf(finished.out).size(), 32 * 5 + 1);
        QCOMPARE(linesOf(finished.out).last(), Expected::allNestsPassed(32));
        QCOMPARE(finished.exitStatus, 0);
    }

    // The reports of a station whose first unit reads on while the others have ended: the JUnit
    // file has one suite per socket, current while the first still runs; after SIGTERM the file,
    // the CSV rows (old header, one row per socket in their order) and the shared log with every
    // line marked by its socket.
    void stationReports()
    {
        Station station;
        QVERIFY(station.start({Unit::Stuck, Unit::Good, Unit::Crossed}));
        const QString junit = station.folder.filePath("station.xml");
        const QString csv = station.folder.filePath("record.csv");
        const QString log = station.folder.filePath("station.log");
        const QString database = station.folder.filePath("results.sqlite");
        QProcess process;
        Cli.start(process, QStringList{"test", station.plan(), "--junit", junit, "--csv", csv, "--log", log, "--results",
                                       "sqlite:" + database, "--station", "Platz-7", "--unit", "SN-A",
                                       "--unit", "SN-B", "--unit", "SN-C"}
                               + station.portArguments());
        // Nests 2 and 3 end while nest 1 still reads.
        QVERIFY(station.boards[1]->waitForRequests(int(requestsFor(Unit::Good).size())));
        QVERIFY(station.boards[2]->waitForRequests(int(requestsFor(Unit::Crossed).size())));
        QVERIFY(station.boards[0]->waitForRequests(6));
        QTRY_COMPARE_WITH_TIMEOUT(resultsOf(readJunit(junit).suites.value(1)), QStringLiteral("passed,passed,passed,passed"), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(resultsOf(readJunit(junit).suites.value(2)), QStringLiteral("passed,failure,skipped,skipped"), 20000);
        const JunitFile running = readJunit(junit);
        QCOMPARE(running.suites.size(), 3);
        QCOMPARE(resultsOf(running.suites[0]), QStringLiteral("passed,passed,passed,error"));
        QCOMPARE(running.suites[0].cases[3].message, Expected::RunNotEnded);
        QVERIFY(!process.waitForFinished(0)); // nest 1 still reads

        ::kill(pid_t(process.processId()), SIGTERM);
        const Finished finished = ProgramRun::finish(process, 20000);
        QCOMPARE(finished.exitStatus, 128 + SIGTERM);
        QCOMPARE(linesOf(finished.out).last(), Expected::nestsNotPassed({Expected::nest(1, "SN-A"), Expected::nest(3, "SN-C")}));

        const JunitFile report = readJunit(junit);
        QCOMPARE(report.error, QString());
        QCOMPARE(report.root, QStringLiteral("testsuites"));
        QCOMPARE(countsOf(report.rootAttributes), QStringLiteral("12 tests, 1 failures, 1 errors, 2 skipped"));
        QCOMPARE(report.suites.size(), 3);
        const QStringList counts{"4 tests, 0 failures, 1 errors, 0 skipped", "4 tests, 0 failures, 0 errors, 0 skipped",
                                 "4 tests, 1 failures, 0 errors, 2 skipped"};
        const QStringList results{"passed,passed,passed,error", "passed,passed,passed,passed", "passed,failure,skipped,skipped"};
        const QStringList unitNames{"SN-A", "SN-B", "SN-C"};
        for (int k = 0; k < 3; ++k) {
            const JunitSuite &suite = report.suites[k];
            const QString name = QStringLiteral("Nestprüfung, Nest %1").arg(k + 1);
            QCOMPARE(suite.attributes.value("name").toString(), name);
            QCOMPARE(countsOf(suite.attributes), counts[k]);
            QCOMPARE(resultsOf(suite), results[k]);
            QCOMPARE(suite.properties.value("socket"), QString::number(k + 1));
            QCOMPARE(suite.properties.value("unit"), unitNames[k]);
            QCOMPARE(suite.properties.value("port"), station.ports[k]);
            for (const JunitCase &testcase : suite.cases)
                QCOMPARE(testcase.classname, name);
        }
        QCOMPARE(report.suites[0].cases[3].message, QStringLiteral("abgebrochen durch SIGTERM"));

        const QList<QStringList> rows = readCsv(csv);
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[0].join(u','), Expected::PlanCsvHeader);
        const QStringList failedSteps{"Schritt 4: B lesen", "", "Schritt 2: B5 auf C0"};
        const QStringList verdicts{Expected::NotPassed, Expected::Passed, Expected::NotPassed};
        for (int k = 0; k < 3; ++k) {
            QCOMPARE(rows[k + 1].value(1), unitNames[k]);
            QCOMPARE(rows[k + 1].value(3), verdicts[k]);
            QCOMPARE(rows[k + 1].value(4), failedSteps[k]);
        }

        // One run per socket, each with its own id and its socket's number.
        QCOMPARE(sqliteRows(database, "SELECT socket, unit, station, verdict, port FROM runs ORDER BY socket"),
                 (QStringList{"1|SN-A|Platz-7|aborted|" + station.ports[0], "2|SN-B|Platz-7|passed|" + station.ports[1],
                              "3|SN-C|Platz-7|failed|" + station.ports[2]}));
        QCOMPARE(sqliteValue(database, "SELECT count(DISTINCT id) FROM runs"), QStringLiteral("3"));
        QCOMPARE(sqliteValue(database, "SELECT count(*) FROM steps"), QStringLiteral("12"));

        // The program's own lines unmarked, every socket's marked; each socket's requests in its
        // own lines, its all-off last.
        const QStringList events = logEvents(log);
        QVERIFY2(events.first().startsWith("Start: velunka-cli "), qPrintable(events.first()));
        QCOMPARE(events.last(), QStringLiteral("Ende: Rückgabewert 143"));
        static const QRegularExpression marked(QStringLiteral("^\\[([1-3])\\] "));
        QStringList requests[3];
        for (const QString &event : events) {
            if (event.startsWith(UnstampedMark))
                QFAIL(qPrintable(event));
            const QRegularExpressionMatch match = marked.match(event);
            if (!match.hasMatch()) {
                QVERIFY2(event.startsWith(Expected::logStart(QString())) || event.startsWith(Expected::logEnd(QString()))
                             || event.startsWith(Expected::notPassedLine(QString())),
                         qPrintable(event));
                continue;
            }
            const QString text = event.mid(match.capturedLength());
            if (text.startsWith("Anfrage: 01 3F 3F FC "))
                requests[match.captured(1).toInt() - 1] << text.mid(21, 8);
        }
        QCOMPARE(requests[1], requestsFor(Unit::Good));
        QCOMPARE(requests[2], requestsFor(Unit::Crossed));
        QCOMPARE(requests[0].value(requests[0].size() - 1), QStringLiteral("00 00 00"));
        QCOMPARE(requests[0], station.boards[0]->requests());
    }

    // --json: every object names its socket; the station's object comes last.
    void stationJson()
    {
        Station station;
        QVERIFY(station.start({Unit::Good, Unit::Crossed}));
        const Finished finished =
            Cli.run(QStringList{"test", station.plan(), "--json", "--unit", "SN-1", "--unit", "SN-2"} + station.portArguments(), 60000);
        QCOMPARE(finished.exitStatus, 1);
        const QStringList lines = linesOf(finished.out);
        QCOMPARE(lines.size(), 2 * 5 + 1);
        int perSocket[2] = {};
        for (qsizetype k = 0; k + 1 < lines.size(); ++k) {
            const QJsonObject object = QJsonDocument::fromJson(lines.at(k).toUtf8()).object();
            const int socket = object.value("socket").toInt();
            QVERIFY2(socket == 1 || socket == 2, qPrintable(lines.at(k)));
            ++perSocket[socket - 1];
            if (object.contains("verdict")) {
                QCOMPARE(object.value("unit").toString(), socket == 1 ? QStringLiteral("SN-1") : QStringLiteral("SN-2"));
                QCOMPARE(object.value("exit_status").toInt(), socket == 1 ? 0 : 1);
            }
        }
        QCOMPARE(perSocket[0], 5);
        QCOMPARE(perSocket[1], 5);
        const QJsonObject last = QJsonDocument::fromJson(lines.last().toUtf8()).object();
        QCOMPARE(last.value("station").toString(), Expected::NotPassed);
        QCOMPARE(last.value("passed").toBool(true), false);
        QCOMPARE(last.value("sockets").toInt(), 2);
        QCOMPARE(last.value("exit_status").toInt(), 1);
        QCOMPARE(last.value("failed_sockets").toArray(), (QJsonArray{QJsonObject{{"socket", 2}, {"unit", "SN-2"}}}));
    }

    // Command lines refused before any byte goes out, and one port exactly as before: no mark,
    // the run's own verdict last.
    void commandLines_data()
    {
        QTest::addColumn<QStringList>("options"); // {PLAN}, {A} and {B} stand for the plan and two ports
        QTest::addColumn<int>("exitStatus");
        QTest::addColumn<QString>("stderrHolds");
        QTest::addColumn<QString>("lastLine");
        QTest::newRow("one unit, two ports") << QStringList{"test", "{PLAN}", "--port", "{A}", "--port", "{B}", "--unit", "X"} << 2
                                             << "velunka-cli: Die Option --unit ist 1-mal angegeben, --port 2-mal: mit mehreren "
                                                "Schnittstellen nennt --unit je Schnittstelle einen Prüfling"
                                             << "";
        QTest::newRow("two units, one port") << QStringList{"test", "{PLAN}", "--port", "{A}", "--unit", "X", "--unit", "Y"} << 2
                                             << "velunka-cli: Die Option --unit ist 2-mal angegeben, --port 1-mal" << "";
        QTest::newRow("read on two ports") << QStringList{"read", "--port", "{A}", "--port", "{B}"} << 2
                                           << "velunka-cli: " + Expected::optionGivenTwice("--port") << "";
        QTest::newRow("one port") << QStringList{"test", "{PLAN}", "--port", "{A}", "--unit", "X"} << 0 << ""
                                  << Expected::planPassed("Nestprüfung", 4);
    }
    void commandLines()
    {
        QFETCH(QStringList, options);
        QFETCH(int, exitStatus);
        QFETCH(QString, stderrHolds);
        QFETCH(QString, lastLine);
        Station station;
        QVERIFY(station.start({Unit::Good, Unit::Good}));
        options.replaceInStrings("{PLAN}", station.plan());
        options.replaceInStrings("{A}", station.ports[0]);
        options.replaceInStrings("{B}", station.ports[1]);
        const Finished finished = Cli.run(options, 30000);
        QCOMPARE(finished.exitStatus, exitStatus);
        QVERIFY2(finished.err.contains(stderrHolds), qPrintable(finished.err));
        if (lastLine.isEmpty()) {
            QCOMPARE(finished.out, QString());
            QCOMPARE(station.boards[0]->requests(), QStringList{});
            QCOMPARE(station.boards[1]->requests(), QStringList{});
            return;
        }
        QCOMPARE(Expected::timesAsN(finished.out), PassedLines + u'\n');
        QCOMPARE(station.boards[0]->requests(), requestsFor(Unit::Good));
        QCOMPARE(station.boards[1]->requests(), QStringList{});
    }
};

QTEST_GUILESS_MAIN(StationsTest)
#include "test_stations.moc"
