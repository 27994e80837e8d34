// Whole test plans run by the real velunka-cli on the simulated board's pseudo-terminal, the board
// wired as a test jig (inputs that follow outputs): what reaches the board, step by step and at
// the end; the lines on stdout and the exit status; `within` met late and too late; a short reply
// in the middle; SIGTERM, SIGINT and SIGHUP during a step; every kind of fault in a plan; the JUnit
// file read back as a CI server reads it; the CSV record of a rig; the log, also on stdout.
#include "tests/support/planfile.h"
#include "tests/support/boardfixture.h"
#include "tests/support/csvrows.h"
#include "tests/support/expectedtexts.h"
#include "tests/support/junitfile.h"
#include "tests/support/logreader.h"
#include "tests/support/processstate.h"
#include "tests/support/programrun.h"
#include "common/velunkaversion.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>
#include <QTest>

#include <csignal>
#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {
const ProgramRun Cli{QStringLiteral(VELUNKA_CLI_BINARY)};

// The plan of a loopback test on a jig whose cables lead B5 to C0 and B4 to C1; the board's own
// inputs read B=0x21.
const QByteArray JigPlan = R"(name: Endprüfung Schleife
steps:
  - name: Ruhe
    send: [0, 0, 0]
    expect: {C: {value: 0x00, mask: 0x03}}
  - name: B5 auf C0
    send: [0x20, 0, 0]
    expect: {set: [C0], clear: [C1]}
  - name: Puls D3
    pulse: D3
    hold: 200
  - wait: 100
  - name: warten auf B
    expect: {B: 0x21, within: 1000}
)";
const QString JigWiring = QStringLiteral("B5=C0,B4=C1");
const QString JigPlanName = QStringLiteral("Endprüfung Schleife");

void wire(BoardFixture &fixture, const QString &wiring, std::chrono::milliseconds settle = 0ms)
{
    if (!wiring.isEmpty())
        fixture.board->setWiring(*parseBoardWiring(wiring), settle);
}

int countOf(const JunitSuite &suite, const QString &result)
{
    return int(std::count_if(suite.cases.begin(), suite.cases.end(), [&](const JunitCase &c) { return c.result == result; }));
}

// The file holds one suite, of the plan; its counts agree with its cases, at the root too, and
// every case's name is its own.
void checkJunitShape(const JunitFile &report, const QString &plan, int tests, int failures, int errors, int skipped)
{
    QCOMPARE(report.error, QString());
    QCOMPARE(report.root, QStringLiteral("testsuites"));
    QCOMPARE(report.suites.size(), 1);
    const JunitSuite &suite = report.suites.first();
    QCOMPARE(suite.attributes.value("name").toString(), plan);
    for (const QXmlStreamAttributes &counted : {suite.attributes, report.rootAttributes}) {
        QCOMPARE(counted.value("tests").toInt(), tests);
        QCOMPARE(counted.value("failures").toInt(), failures);
        QCOMPARE(counted.value("errors").toInt(), errors);
        QCOMPARE(counted.value("skipped").toInt(), skipped);
    }
    QCOMPARE(int(suite.cases.size()), tests);
    QCOMPARE(countOf(suite, "failure"), failures);
    QCOMPARE(countOf(suite, "error"), errors);
    QCOMPARE(countOf(suite, "skipped"), skipped);
    QSet<QString> names;
    for (const JunitCase &testcase : suite.cases) {
        QVERIFY2(!names.contains(testcase.name), qPrintable(testcase.name));
        names.insert(testcase.name);
        QCOMPARE(testcase.classname, plan);
        bool isNumber = false;
        QVERIFY(testcase.time.toDouble(&isNumber) >= 0 && isNumber);
    }
    bool isNumber = false;
    QVERIFY(suite.attributes.value("time").toString().toDouble(&isNumber) >= 0 && isNumber);
}

// The one suite of a plan's JUnit file (an empty one when the file has none).
JunitSuite onlySuite(const QString &path)
{
    return readJunit(path).suites.value(0);
}

enum class BoardFault { None, ShortSendReply, ShortReading, Missing };
} // namespace
Q_DECLARE_METATYPE(BoardFault)

class TestPlansTest : public QObject
{
    Q_OBJECT

private slots:
    // Whole plans on the jig: stdout, exit status and every request that reached the board, to
    // the all-off request at the end.
    void plansOnTheJig_data()
    {
        QTest::addColumn<QByteArray>("plan");
        QTest::addColumn<QString>("wiring");
        QTest::addColumn<int>("c"); // the board's own inputs of C besides the wired bits
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("out");
        QTest::addColumn<int>("exitStatus");
        QTest::addColumn<QStringList>("requests");
        using namespace Expected;
        const QString step1 = "Schritt 1: Ruhe", step2 = "Schritt 2: B5 auf C0", step3 = "Schritt 3: Puls D3",
                      step4 = "Schritt 4", step5 = "Schritt 5: warten auf B";

        QTest::newRow("passes") << JigPlan << JigWiring << 0 << QStringList{}
                                << QStringList{planStepOk(step1), planStepOk(step2), planStepOk(step3), planStepOk(step4),
                                               planStepOk(step5), planPassed(JigPlanName, 5)}
                                << 0
                                // The read at the end sends the outputs as the pulse left them: off.
                                << QStringList{"00 00 00", "20 00 00", "00 00 88", "00 00 00", "00 00 00", "00 00 00"};

        // The cables crossed: B5 reaches C1, B4 reaches C0.
        const QString crossed = planMismatch("C0", "1", "0") + "; " + planMismatch("C1", "0", "1");
        QTest::newRow("fails at step 2") << JigPlan << QStringLiteral("B5=C1,B4=C0") << 0 << QStringList{}
                                         << QStringList{planStepOk(step1), planStepFailed(step2, crossed), planStepSkipped(step3),
                                                        planStepSkipped(step4), planStepSkipped(step5),
                                                        planNotPassed(step2, "1 ok, 1 FEHLER, 3 übersprungen")}
                                         << 1
                                         // B5 was left on by the failed step: the all-off request follows.
                                         << QStringList{"00 00 00", "20 00 00", "00 00 00"};
        QTest::newRow("keeps going") << JigPlan << QStringLiteral("B5=C1,B4=C0") << 0 << QStringList{"--keep-going"}
                                     << QStringList{planStepOk(step1), planStepFailed(step2, crossed), planStepOk(step3),
                                                    planStepOk(step4), planStepOk(step5), planNotPassed(step2, "4 ok, 1 FEHLER")}
                                     << 1 << QStringList{"00 00 00", "20 00 00", "00 00 88", "00 00 00", "00 00 00", "00 00 00"};

        // A reading sends the outputs the plan has set, and the jig's loopback shows them.
        QTest::newRow("a reading keeps the outputs")
            << QByteArray("name: Halten\nsteps:\n  - send: [0x30, 0x02, 0x04]\n  - expect: {set: [C0, C1]}\n"
                          "  - wait: 50\n  - expect: {C: 0x03}\n")
            << JigWiring << 0 << QStringList{}
            << QStringList{planStepOk("Schritt 1"), planStepOk("Schritt 2"), planStepOk("Schritt 3"), planStepOk("Schritt 4"),
                           planPassed("Halten", 4)}
            << 0 << QStringList{"30 02 04", "30 02 04", "30 02 04", "00 00 00"};

        // A pulse's expectation reads while the output is on: its on-request's reply first.
        QTest::newRow("a pulse read while on")
            << QByteArray("name: Puls\nsteps:\n  - pulse: D3\n    hold: 100\n    expect: {set: [D6]}\n  - expect: {clear: [D6]}\n")
            << QStringLiteral("D3=D6") << 0 << QStringList{}
            << QStringList{planStepOk("Schritt 1"), planStepOk("Schritt 2"), planPassed("Puls", 2)} << 0
            << QStringList{"00 00 88", "00 00 00", "00 00 00", "00 00 00"};

        // Only the masked bits count: C2 is set on the board and is no business of the step.
        const QByteArray masked = "name: Maske\nsteps:\n  - send: [0x20, 0, 0]\n    expect: {C: {value: 0x01, mask: 0x03}}\n";
        QTest::newRow("a mask") << masked << JigWiring << 0x04 << QStringList{}
                                << QStringList{planStepOk("Schritt 1"), planPassed("Maske", 1)} << 0
                                << QStringList{"20 00 00", "00 00 00"};
        QTest::newRow("a mask not met") << masked << QStringLiteral("B4=C0") << 0x04 << QStringList{}
                                        << QStringList{planStepFailed("Schritt 1", planMismatch("C", "0x01 (Maske 0x03)", "0x04 (Maske 0x03: 0x00)")),
                                                       planNotPassed("Schritt 1", "0 ok, 1 FEHLER")}
                                        << 1 << QStringList{"20 00 00", "00 00 00"};
        QTest::newRow("a whole port") << QByteArray("name: Port\nsteps:\n  - send: [0x10, 0, 0]\n    expect: {C: 0x02, D: 0b101}\n")
                                      << JigWiring << 0x04 << QStringList{}
                                      << QStringList{planStepFailed("Schritt 1", planMismatch("C", "0x02", "0x06") + "; "
                                                                                     + planMismatch("D", "0x05", "0x00")),
                                                     planNotPassed("Schritt 1", "0 ok, 1 FEHLER")}
                                      << 1 << QStringList{"10 00 00", "00 00 00"};
    }
    void plansOnTheJig()
    {
        QFETCH(QByteArray, plan);
        QFETCH(QString, wiring);
        QFETCH(int, c);
        QFETCH(QStringList, options);
        QFETCH(QStringList, out);
        QFETCH(int, exitStatus);
        QFETCH(QStringList, requests);
        BoardFixture fixture;
        fixture.board->setInputs({0x21, std::uint8_t(c), 0x00});
        wire(fixture, wiring);
        const Finished finished = Cli.run(QStringList{"test", writePlan(fixture.folder, plan), "--port", fixture.linkPath()} + options);
        QCOMPARE(dataBytesReceived(*fixture.board), requests);
        QCOMPARE(finished.err, QString());
        QCOMPARE(Expected::withoutTimes(finished.out), out);
        QCOMPARE(finished.exitStatus, exitStatus);
        QCOMPARE(fixture.board->latches(), QByteArray(3, '\0'));
    }

    // Inputs that settle late: read again until they match, but no longer than `within`; every
    // reading keeps the outputs the step has sent.
    void withinReadsUntilTheInputsMatch_data()
    {
        QTest::addColumn<int>("within");
        QTest::addColumn<bool>("met");
        QTest::newRow("met late") << 2000 << true;
        QTest::newRow("time up first") << 150 << false;
    }
    void withinReadsUntilTheInputsMatch()
    {
        QFETCH(int, within);
        QFETCH(bool, met);
        BoardFixture fixture;
        wire(fixture, JigWiring, 450ms);
        const QByteArray plan = "name: Spät\nsteps:\n  - name: Relais\n    send: [0x20, 0, 0]\n    expect: {set: [C0], within: "
                                + QByteArray::number(within) + "}\n";
        const QString junit = fixture.folder.filePath("report.xml");
        const Finished finished = Cli.run({"test", writePlan(fixture.folder, plan), "--port", fixture.linkPath(), "--junit", junit});
        const QStringList requests = dataBytesReceived(*fixture.board);
        QVERIFY2(requests.size() >= 3, qPrintable(requests.join(", ")));
        QCOMPARE(requests.last(), QStringLiteral("00 00 00"));
        QCOMPARE(requests.mid(0, requests.size() - 1), QStringList(requests.size() - 1, QStringLiteral("20 00 00")));
        const std::vector<BoardRequest> received = fixture.board->requests();
        const auto lastReading = std::chrono::duration_cast<std::chrono::milliseconds>(received[received.size() - 2].receivedAt
                                                                                        - received[0].receivedAt);
        const QStringList lines = Expected::withoutTimes(finished.out);
        QCOMPARE(lines.size(), 2);
        if (met) {
            // The relay switches 450 ms after the send; the reading that saw it came within 250 ms after.
            QVERIFY2(lastReading >= 450ms && lastReading < 700ms, qPrintable(QString::number(lastReading.count())));
            QCOMPARE(finished.exitStatus, 0);
            QCOMPARE(lines[0], Expected::planStepOkAfterReads("Schritt 1: Relais", int(requests.size()) - 1));
            QCOMPARE(lines[1], Expected::planPassed("Spät", 1));
        } else {
            // The last reading started within the time and decides.
            QVERIFY2(lastReading < 150ms + 110ms, qPrintable(QString::number(lastReading.count())));
            QCOMPARE(finished.exitStatus, 1);
            QCOMPARE(lines[0], Expected::planStepFailedAfterReads("Schritt 1: Relais", int(requests.size()) - 1,
                                                                  Expected::planMismatch("C0", "1", "0")));
            const JunitSuite suite = onlySuite(junit);
            QCOMPARE(suite.cases.value(0).result, QStringLiteral("failure"));
            QCOMPARE(suite.cases.value(0).message, Expected::planMismatch("C0", "1", "0"));
        }
    }

    // A reply too short or a board that goes: that step is an error, the rest is skipped, the
    // all-off request still goes out where the board can be reached, and the exit status says 4 or 3.
    void boardFailsInTheMiddle_data()
    {
        QTest::addColumn<BoardFault>("fault");
        QTest::addColumn<QStringList>("out");
        QTest::addColumn<QString>("err");
        QTest::addColumn<int>("exitStatus");
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<int>("skipped");
        using namespace Expected;
        const QString step3 = "Schritt 3: zweiter Wert";
        const QString tooShort8 = Expected::numberedError(9, Expected::replyTooShort(2, 8, "21 00"));
        QTest::newRow("a send's reply short") << BoardFault::ShortSendReply
                                              << QStringList{planStepOk("Schritt 1"), planStepOk("Schritt 2"),
                                                             planStepFailed(step3, tooShort8), planStepSkipped("Schritt 4"),
                                                             planNotPassed(step3, "2 ok, 1 FEHLER, 1 übersprungen")}
                                              << cliReplyTooShort(2, 8, "21 00") << 4
                                              << QStringList{"01 00 00", "01 00 00", "02 00 00", "00 00 00"} << 1;
        const QString tooShort3 = Expected::numberedError(9, Expected::replyTooShort(2, 3, "21 00"));
        QTest::newRow("a reading short") << BoardFault::ShortReading
                                         << QStringList{planStepOk("Schritt 1"), planStepFailed("Schritt 2", tooShort3),
                                                        planStepSkipped(step3), planStepSkipped("Schritt 4"),
                                                        planNotPassed("Schritt 2", "1 ok, 1 FEHLER, 2 übersprungen")}
                                         << cliReplyTooShort(2, 3, "21 00") << 4 << QStringList{"01 00 00", "01 00 00", "00 00 00"} << 2;
    }
    void boardFailsInTheMiddle()
    {
        QFETCH(BoardFault, fault);
        QFETCH(QStringList, out);
        QFETCH(QString, err);
        QFETCH(int, exitStatus);
        QFETCH(QStringList, requests);
        QFETCH(int, skipped);
        BoardFixture fixture;
        fixture.board->setInputs({0x21, 0, 0});
        const int shortAt = fault == BoardFault::ShortSendReply ? 2 : 1;
        fixture.board->setReplyScript([shortAt](int number, const QByteArray &) -> std::optional<QByteArray> {
            return number == shortAt ? std::optional<QByteArray>(QByteArray::fromHex("2100")) : std::nullopt;
        });
        const QByteArray plan = "name: Kurz\nsteps:\n  - send: [1, 0, 0]\n  - expect: {B: 0x21}\n"
                                "  - name: zweiter Wert\n    send: [2, 0, 0]\n  - expect: {B: 0x21}\n";
        const QString junit = fixture.folder.filePath("report.xml");
        const Finished finished = Cli.run({"test", writePlan(fixture.folder, plan), "--port", fixture.linkPath(), "--junit", junit});
        QCOMPARE(dataBytesReceived(*fixture.board), requests);
        QCOMPARE(Expected::withoutTimes(finished.out), out);
        QCOMPARE(finished.err, err);
        QCOMPARE(finished.exitStatus, exitStatus);
        const JunitFile report = readJunit(junit);
        checkJunitShape(report, "Kurz", 4, 0, 1, skipped);
        const JunitSuite suite = report.suites.value(0);
        const JunitCase &failed = suite.cases.at(shortAt == 2 ? 2 : 1);
        QCOMPARE(failed.result, QStringLiteral("error"));
        QVERIFY2(failed.message.startsWith(Expected::numberedError(9, Expected::ReplyTooShortWords)), qPrintable(failed.message));
        QVERIFY2(failed.text.contains(fixture.linkPath()), qPrintable(failed.text));
    }

    void portThatCannotBeOpened()
    {
        BoardFixture fixture;
        const QString missing = fixture.folder.filePath("ttyGone");
        const QString junit = fixture.folder.filePath("report.xml");
        const Finished finished = Cli.run({"test", writePlan(fixture.folder, JigPlan), "--port", missing, "--junit", junit});
        QCOMPARE(finished.exitStatus, 3);
        QCOMPARE(finished.err, Expected::cliUnreachable(Expected::deviceNotFound(missing)) + "\n");
        const QStringList lines = Expected::withoutTimes(finished.out);
        QCOMPARE(lines.size(), 6);
        QCOMPARE(lines.first(), Expected::planStepFailed("Schritt 1: Ruhe", "Die Platine ist nicht erreichbar: "
                                                                                + Expected::deviceNotFound(missing)));
        QCOMPARE(lines.last(), Expected::planNotPassed("Schritt 1: Ruhe", "0 ok, 1 FEHLER, 4 übersprungen"));
        checkJunitShape(readJunit(junit), JigPlanName, 5, 0, 1, 4);
    }

    // SIGTERM or SIGINT during a step: a pulse that is on is switched off, then the all-off
    // request; the reports are complete and the exit status is the shell's for the signal.
    void stopSignalDuringAStep_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<QByteArray>("step");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<int>("requestsBefore"); // the signal comes once the replies to these have been read
        QTest::newRow("SIGTERM during a pulse") << int(SIGTERM) << QByteArray("pulse: D3\n    hold: 20000")
                                                << Expected::planStoppedDuringPulse("SIGTERM", "D3")
                                                // The outputs set, the pulse on, its off-request, the all-off request.
                                                << QStringList{"20 00 00", "00 00 88", "00 00 00", "00 00 00"} << 2;
        QTest::newRow("SIGINT during a pulse") << int(SIGINT) << QByteArray("pulse: C4\n    hold: 20000")
                                               << Expected::planStoppedDuringPulse("SIGINT", "C4")
                                               << QStringList{"20 00 00", "00 10 80", "00 00 00", "00 00 00"} << 2;
        QTest::newRow("SIGTERM during a wait") << int(SIGTERM) << QByteArray("wait: 20000") << Expected::planStopped("SIGTERM")
                                               << QStringList{"20 00 00", "00 00 00"} << 1;
        QTest::newRow("SIGINT while readings go on") << int(SIGINT) << QByteArray("expect: {B: 0x55, within: 20000}")
                                                     << Expected::planStopped("SIGINT") << QStringList{} << 3;
        // The terminal closed: SIGHUP stops the run as the other two do.
        QTest::newRow("SIGHUP during a wait") << int(SIGHUP) << QByteArray("wait: 20000") << Expected::planStopped("SIGHUP")
                                              << QStringList{"20 00 00", "00 00 00"} << 1;
    }
    void stopSignalDuringAStep()
    {
        QFETCH(int, signalNumber);
        QFETCH(QByteArray, step);
        QFETCH(QString, message);
        QFETCH(QStringList, requests);
        QFETCH(int, requestsBefore);
        BoardFixture fixture;
        const QString junit = fixture.folder.filePath("report.xml");
        const QByteArray plan = "name: Abbruch\nsteps:\n  - send: [0x20, 0, 0]\n  - name: lang\n    " + step
                                + "\n  - expect: {B: 0}\n";
        const QString logPath = fixture.folder.filePath("cli.log");
        QProcess process;
        Cli.start(process, {"test", writePlan(fixture.folder, plan), "--port", fixture.linkPath(), "--junit", junit, "--log", logPath});
        QVERIFY(fixture.board->waitForRequests(requestsBefore, 10s));
        // Inside step 2: the log has the replies to those requests and step 1's line, and the
        // program sleeps (in the pulse's hold, the wait, or a reading's reply wait), past the
        // check between the steps.
        const QString stepOneDone = Expected::planStepOk("Schritt 1").simplified().chopped(QStringLiteral("N ms)").size());
        QTRY_VERIFY_WITH_TIMEOUT(fullRepliesLogged(logPath) >= requestsBefore && eventsStartingWith(logPath, stepOneDone) == 1
                                     && asleep(process.processId()),
                                 10000);
        const int before = fixture.board->requestCount();
        ::kill(pid_t(process.processId()), signalNumber);
        const Finished finished = ProgramRun::finish(process, 5000);
        const QString signal = signalNumber == SIGTERM ? "SIGTERM" : signalNumber == SIGINT ? "SIGINT" : "SIGHUP";

        const QStringList received = dataBytesReceived(*fixture.board);
        if (requests.isEmpty()) {
            // Readings with the plan's outputs until the signal (one may have been on its way),
            // then the all-off request alone.
            QVERIFY2(received.size() == before + 1 || received.size() == before + 2, qPrintable(received.join(", ")));
            QCOMPARE(received.mid(0, received.size() - 1), QStringList(received.size() - 1, QStringLiteral("20 00 00")));
            QCOMPARE(received.last(), QStringLiteral("00 00 00"));
        } else {
            QCOMPARE(received, requests);
        }
        QCOMPARE(fixture.board->latches(), QByteArray(3, '\0'));
        QCOMPARE(finished.exitStatus, 128 + signalNumber);
        QCOMPARE(finished.err, QString());
        // A step that reads says how often.
        const QString stopped = requests.isEmpty()
                                    ? Expected::planStepFailedAfterReads("Schritt 2: lang", int(received.size()) - 2, message)
                                    : Expected::planStepFailed("Schritt 2: lang", message);
        QCOMPARE(Expected::withoutTimes(finished.out),
                 (QStringList{Expected::planStepOk("Schritt 1"), stopped,
                              Expected::planStepSkipped("Schritt 3"),
                              Expected::planNotPassed(QStringLiteral("abgebrochen durch %1 in Schritt 2: lang").arg(signal),
                                                      "1 ok, 1 FEHLER, 1 übersprungen")}));
        // Switched off at once, not after the hold.
        const std::vector<BoardRequest> all = fixture.board->requests();
        QVERIFY(all.back().receivedAt - all.front().receivedAt < 3s);

        const JunitFile report = readJunit(junit);
        checkJunitShape(report, "Abbruch", 3, 0, 1, 1);
        const JunitSuite suite = report.suites.value(0);
        QCOMPARE(suite.cases[1].result, QStringLiteral("error"));
        QCOMPARE(suite.cases[1].message, message);
    }

    // Even a run that is killed outright leaves a complete JUnit file: the steps so far, and the
    // rest as errors of a run that did not end, so that no CI reads the kill as a clean run.
    void junitCompleteAfterAKill()
    {
        BoardFixture fixture;
        const QString junit = fixture.folder.filePath("report.xml");
        const QByteArray plan = "name: Gekappt\nsteps:\n  - send: [0x20, 0, 0]\n  - pulse: D3\n    hold: 20000\n  - wait: 1\n";
        const QString logPath = fixture.folder.filePath("cli.log");
        QProcess process;
        Cli.start(process, {"test", writePlan(fixture.folder, plan), "--port", fixture.linkPath(), "--junit", junit, "--log", logPath});
        QVERIFY(fixture.board->waitForRequests(2, 10s));
        // In the pulse's hold: the log has the on-request's reply, the program sleeps, and the
        // file has been put in place since step 1 ended.
        QTRY_VERIFY_WITH_TIMEOUT(fullRepliesLogged(logPath) >= 2 && asleep(process.processId())
                                     && onlySuite(junit).cases.value(0).result == QLatin1String("passed"),
                                 10000);
        process.kill();
        process.waitForFinished(5000);
        const JunitFile report = readJunit(junit);
        checkJunitShape(report, "Gekappt", 3, 0, 2, 0);
        const JunitSuite suite = report.suites.value(0);
        QCOMPARE(suite.cases[0].result, QStringLiteral("passed"));
        for (const int k : {1, 2}) {
            QCOMPARE(suite.cases[k].result, QStringLiteral("error"));
            QCOMPARE(suite.cases[k].message, Expected::RunNotEnded);
        }
    }

    // Every kind of fault in a plan: one line naming file, line and column, exit status 2, and
    // nothing reaches the board.
    void faultsInThePlan_data()
    {
        QTest::addColumn<QByteArray>("plan");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("message");
        const QString numbers = "erlaubt sind 0 bis 255, dezimal, mit 0x hexadezimal oder mit 0b binär";
        const QString channels = "erlaubt sind B0 bis B5, C0 bis C5, D2 bis D6";
        QTest::newRow("unknown pulse channel") << QByteArray("name: x\nsteps:\n  - send: [0, 0, 0]\n  - pulse: X9\n") << 4 << 12
                                               << "unbekannter Kanal \"X9\" (erlaubt sind B5, C4, C5, D2, D3)";
        QTest::newRow("an input as pulse") << QByteArray("steps:\n  - pulse: B4\n") << 2 << 12
                                           << "unbekannter Kanal \"B4\" (erlaubt sind B5, C4, C5, D2, D3)";
        QTest::newRow("unknown channel in set") << QByteArray("steps:\n  - expect: {set: [C0, C9]}\n") << 2 << 24
                                                << "unbekannter Kanal \"C9\" (" + channels + ")";
        QTest::newRow("unknown channel in clear") << QByteArray("steps:\n  - expect:\n      clear: D7\n") << 3 << 14
                                                  << "unbekannter Kanal \"D7\" (" + channels + ")";
        QTest::newRow("not YAML") << QByteArray("steps:\n  - send: [0, 0, 0\n") << 3 << 1
                                  << "kein gültiges YAML: end of sequence flow not found";
        QTest::newRow("tab indentation") << QByteArray("steps:\n\t- wait: 1\n") << 2 << 2
                                         << "kein gültiges YAML: illegal block entry";
        QTest::newRow("unknown top key") << QByteArray("name: x\nschritte:\n  - wait: 1\n") << 2 << 1
                                         << "unbekannter Schlüssel \"schritte\" (erlaubt sind name, fixed_wait, steps)";
        QTest::newRow("unknown step key") << QByteArray("steps:\n  - sned: [0, 0, 0]\n") << 2 << 5
                                          << "unbekannter Schlüssel \"sned\" (erlaubt sind name, send, pulse, hold, wait, prompt, expect)";
        QTest::newRow("unknown expect key") << QByteArray("steps:\n  - expect: {E: 1}\n") << 2 << 14
                                            << "unbekannter Schlüssel \"E\" (erlaubt sind B, C, D, set, clear, within)";
        QTest::newRow("unknown port key") << QByteArray("steps:\n  - expect: {B: {value: 1, maske: 1}}\n") << 2 << 28
                                          << "unbekannter Schlüssel \"maske\" (erlaubt sind value, mask)";
        QTest::newRow("a key twice") << QByteArray("steps:\n  - wait: 1\n    wait: 2\n") << 3 << 5
                                     << "der Schlüssel \"wait\" steht zweimal da";
        QTest::newRow("two actions") << QByteArray("steps:\n  - send: [0, 0, 0]\n    pulse: B5\n") << 3 << 5
                                     << "zwei Aktionen in einem Schritt: send und pulse (erlaubt ist eine von send, pulse, wait, prompt)";
        QTest::newRow("no action, no expect") << QByteArray("steps:\n  - name: leer\n") << 2 << 5
                                              << "ein Schritt ohne Aktion und ohne expect (erlaubt sind send, pulse, wait, prompt und expect)";
        QTest::newRow("byte 256") << QByteArray("steps:\n  - send: [0, 256, 0]\n") << 2 << 15
                                  << "ungültiger Wert \"256\" für das Datenbyte C (" + numbers + ")";
        QTest::newRow("negative byte") << QByteArray("steps:\n  - send: [-1, 0, 0]\n") << 2 << 12
                                       << "ungültiger Wert \"-1\" für das Datenbyte B (" + numbers + ")";
        QTest::newRow("two bytes") << QByteArray("steps:\n  - send: [0, 0]\n") << 2 << 11
                                   << "send braucht die drei Datenbytes [B, C, D] (je 0 bis 255, dezimal, mit 0x hexadezimal oder mit 0b binär)";
        QTest::newRow("expected value 0x100") << QByteArray("steps:\n  - expect: {D: 0x100}\n") << 2 << 17
                                              << "ungültiger Wert \"0x100\" für D (" + numbers + ")";
        QTest::newRow("mask not a number") << QByteArray("steps:\n  - expect: {C: {value: 1, mask: alle}}\n") << 2 << 34
                                           << "ungültiger Wert \"alle\" für die Maske von C (" + numbers + ")";
        QTest::newRow("value outside its mask") << QByteArray("steps:\n  - expect: {C: {value: 4, mask: 3}}\n") << 2 << 25
                                                << "0x04 hat Bits außerhalb der Maske 0x03";
        QTest::newRow("set and clear") << QByteArray("steps:\n  - expect: {set: [C0], clear: [C0]}\n") << 2 << 33
                                       << "C0 widerspricht einer anderen Erwartung an C";
        QTest::newRow("port against channel") << QByteArray("steps:\n  - expect: {B: 0, set: [B5]}\n") << 2 << 26
                                              << "B5 widerspricht einer anderen Erwartung an B";
        QTest::newRow("hold without pulse") << QByteArray("steps:\n  - wait: 5\n    hold: 5\n") << 3 << 11
                                            << "hold gilt nur mit pulse (die Haltezeit des Pulses)";
        QTest::newRow("hold too long") << QByteArray("steps:\n  - pulse: D3\n    hold: 60001\n") << 3 << 11
                                       << "ungültige Haltezeit \"60001\" (erlaubt sind 0 bis 60000 ms)";
        QTest::newRow("wait in seconds") << QByteArray("steps:\n  - wait: 1s\n") << 2 << 11
                                         << "ungültige Wartezeit \"1s\" (erlaubt sind 0 bis 600000 ms)";
        QTest::newRow("within too long") << QByteArray("steps:\n  - expect: {B: 1, within: 600001}\n") << 2 << 28
                                         << "ungültige Zeit für within \"600001\" (erlaubt sind 0 bis 600000 ms)";
        QTest::newRow("within alone") << QByteArray("steps:\n  - expect: {within: 100}\n") << 2 << 13
                                      << "expect erwartet nichts (erlaubt sind B, C, D, set und clear, dazu within)";
        QTest::newRow("no steps") << QByteArray("name: leer\n") << 1 << 1 << "der Plan hat keine Schritte (steps fehlt)";
        QTest::newRow("empty steps") << QByteArray("steps: []\n") << 1 << 8
                                     << "steps ist eine Liste von Schritten, mindestens einem (- send: [0, 0, 0])";
        QTest::newRow("a step not a map") << QByteArray("steps:\n  - wait\n") << 2 << 5
                                          << "ein Schritt ist eine Zuordnung (erlaubt sind name, send, pulse, hold, wait, prompt, expect)";
        QTest::newRow("a list, not a plan") << QByteArray("- wait: 1\n") << 1 << 1
                                            << "ein Plan ist eine Zuordnung mit den Schlüsseln name, fixed_wait, steps";
        QTest::newRow("empty file") << QByteArray() << 1 << 1 << "der Plan ist leer (erwartet sind name und steps)";
        QTest::newRow("a name that is a list") << QByteArray("name: [a, b]\nsteps:\n  - wait: 1\n") << 1 << 7 << "name ist ein Text";
        // A name is kept with every run and shown on one line: a NUL would cut it where the server
        // reads it, a line break would forge a row of a listing.
        QTest::newRow("a NUL in the plan's name") << QByteArray("name: \"Gift\\0Plan\"\nsteps:\n  - wait: 1\n") << 1 << 7
                                                  << "name enthält das Steuerzeichen U+0000 (erlaubt ist eine Zeile ohne Steuerzeichen)";
        QTest::newRow("a line break in a step's name") << QByteArray("steps:\n  - name: \"Ruhe\\nSN-7\"\n    wait: 1\n") << 2 << 11
                                                       << "name enthält das Steuerzeichen U+000A (erlaubt ist eine Zeile ohne Steuerzeichen)";
        QTest::newRow("an override in a step's name") << QByteArray("steps:\n  - name: \"\\u202ERuhe\"\n    wait: 1\n") << 2 << 11
                                                      << "name enthält das Steuerzeichen U+202E (erlaubt ist eine Zeile ohne Steuerzeichen)";
        QTest::newRow("fixed_wait not true or false") << QByteArray("fixed_wait: ja\nsteps:\n  - wait: 1\n") << 1 << 13
                                                      << "fixed_wait ist true oder false";
        // A step after "---" would never run: the whole file is one plan or none.
        QTest::newRow("a second document") << QByteArray("name: a\nsteps:\n  - wait: 1\n---\nsteps:\n  - expect: {B: 0x55}\n")
                                           << 4 << 1 << "ein zweites YAML-Dokument (ein Plan ist genau ein Dokument)";
        // yaml-cpp takes a "," outside any list or map for the start of one empty document after
        // another, without end: the reading ends there, with its place.
        QTest::newRow("a comma before the plan") << QByteArray(",\nsteps:\n  - wait: 1\n") << 1 << 1
                                                 << "kein gültiges YAML: ab hier nicht lesbar";
        QTest::newRow("a comma after the plan's end") << QByteArray("steps:\n  - wait: 1\n...\n, \n") << 4 << 1
                                                      << "kein gültiges YAML: ab hier nicht lesbar";
        // At its own dash, not at the step after it.
        QTest::newRow("an empty step") << QByteArray("steps:\n  - wait: 1\n  -\n  - wait: 2\n") << 3 << 3
                                       << "ein leerer Schritt (erlaubt sind name, send, pulse, hold, wait, prompt, expect)";
        QTest::newRow("an empty last step with a comment") << QByteArray("steps:\n  - wait: 1\n  -   # später\n") << 3 << 3
                                                           << "ein leerer Schritt (erlaubt sind name, send, pulse, hold, wait, prompt, expect)";
        // At the alias in the list, not at the anchor two lines up.
        QTest::newRow("an alias in set") << QByteArray("steps:\n  - expect: &e {B: 1}\n  - expect: {set: [C0, *e]}\n") << 3 << 24
                                         << "der Verweis *e steht für keinen Kanal (erlaubt sind B0 bis B5, C0 bis C5, D2 bis D6)";
        QTest::newRow("an alias as set") << QByteArray("name: &n X9\nsteps:\n  - expect:\n      set: *n\n") << 4 << 12
                                         << "der Verweis *n steht für keinen Kanal (erlaubt sind B0 bis B5, C0 bis C5, D2 bis D6)";
        // The plan itself is one level; its 64th "[" (column 8 + 63) is one too many.
        QTest::newRow("100000 nested lists") << (QByteArray("steps: ") + QByteArray(100000, '[')) << 1 << 71
                                             << "zu tief verschachtelt (erlaubt sind 64 Ebenen aus Listen und Zuordnungen)";
    }
    void faultsInThePlan()
    {
        QFETCH(QByteArray, plan);
        QFETCH(int, line);
        QFETCH(int, column);
        QFETCH(QString, message);
        BoardFixture fixture;
        const QString path = writePlan(fixture.folder, plan);
        const QString junit = fixture.folder.filePath("report.xml");
        const QString csv = fixture.folder.filePath("record.csv");
        const Finished finished = Cli.run({"test", path, "--port", fixture.linkPath(), "--junit", junit, "--csv", csv});
        QCOMPARE(finished.err, Expected::planFault(path, line, column, message));
        QCOMPARE(finished.out, QString());
        QCOMPARE(finished.exitStatus, 2);
        QCOMPARE(requestsTakenInSoFar(*fixture.board), QList<QByteArray>{});
        QVERIFY(!QFile::exists(junit));
        QVERIFY(!QFile::exists(csv));
    }

    // A plan is a regular file of at most 1 MiB, looked at before it is opened: a FIFO would
    // hold the open until a writer came, a device would be read without end.
    void planFileThatCannotBeRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("cause"); // after "PATH: "
        QTest::newRow("missing") << "missing" << "der Plan kann nicht gelesen werden: No such file or directory";
        QTest::newRow("fifo") << "fifo" << "der Plan kann nicht gelesen werden: das ist ein FIFO, keine Datei";
        QTest::newRow("folder") << "folder" << "der Plan kann nicht gelesen werden: das ist ein Ordner, keine Datei";
        QTest::newRow("/dev/zero") << "/dev/zero" << "der Plan kann nicht gelesen werden: das ist ein Gerät, keine Datei";
        QTest::newRow("1 MiB and a byte") << "big"
                                          << "der Plan ist zu groß: 1048577 Bytes (erlaubt sind höchstens 1048576 Bytes, 1 MiB)";
    }
    void planFileThatCannotBeRead()
    {
        QFETCH(QString, kind);
        QFETCH(QString, cause);
        BoardFixture fixture;
        QString path = fixture.folder.filePath("nowhere.yaml");
        if (kind == QLatin1String("fifo")) {
            path = fixture.folder.filePath("plan.fifo");
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == QLatin1String("folder")) {
            path = fixture.folder.path();
        } else if (kind == QLatin1String("/dev/zero")) {
            path = kind;
        } else if (kind == QLatin1String("big")) {
            // Blanks and a comment: a plan in all but its size.
            QByteArray text = "steps:\n  - wait: 1\n#";
            text += QByteArray(1024 * 1024 + 1 - text.size(), ' ');
            path = writePlan(fixture.folder, text);
        }
        const Finished finished = Cli.run({"test", path, "--port", fixture.linkPath()}, 10000);
        QCOMPARE(finished.err, QStringLiteral("velunka-cli: %1: %2\n").arg(path, cause));
        QCOMPARE(finished.exitStatus, 2);
        QCOMPARE(finished.out, QString());
        QCOMPARE(fixture.board->requestCount(), 0);
    }

    // A report file that can't be written is found before the first byte goes out.
    void reportThatCannotBeWritten_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("complaint");
        QTest::newRow("junit") << "--junit" << "Der JUnit-Bericht %1 kann nicht geschrieben werden: ";
        QTest::newRow("csv") << "--csv" << "Die CSV-Datei %1 kann nicht geschrieben werden: ";
    }
    void reportThatCannotBeWritten()
    {
        QFETCH(QString, option);
        QFETCH(QString, complaint);
        BoardFixture fixture;
        const QString unwritable = fixture.folder.filePath("no-such-folder/report");
        const Finished finished = Cli.run({"test", writePlan(fixture.folder, JigPlan), "--port", fixture.linkPath(), option, unwritable});
        QVERIFY2(finished.err.startsWith("velunka-cli: " + complaint.arg(unwritable)), qPrintable(finished.err));
        QCOMPARE(finished.exitStatus, 2);
        QCOMPARE(finished.out, QString());
        QCOMPARE(fixture.board->requestCount(), 0);
    }

    // The JUnit file as GitLab and Jenkins read it, after a plan that failed at step 2: the suite
    // named after the plan with its counts, time, stamp, host and properties, each step a case.
    void junitAsACiServerReadsIt()
    {
        BoardFixture fixture;
        fixture.board->setInputs({0x21, 0, 0});
        wire(fixture, QStringLiteral("B5=C1,B4=C0"));
        const QString junit = fixture.folder.filePath("report.xml");
        const QString plan = writePlan(fixture.folder, JigPlan);
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        // At the panel's pacing each exchange takes its 100 ms, which the step's time must show.
        const Finished finished =
            Cli.run({"test", plan, "--port", fixture.linkPath(), "--junit", junit, "--unit", "SN 4711", "--fixed-wait"});
        QCOMPARE(finished.exitStatus, 1);

        const JunitFile report = readJunit(junit);
        checkJunitShape(report, JigPlanName, 5, 1, 0, 3);
        const JunitSuite suite = report.suites.value(0);
        const QDateTime stamp = QDateTime::fromString(suite.attributes.value("timestamp").toString(), Qt::ISODate);
        QVERIFY2(stamp.isValid() && stamp >= before && stamp <= QDateTime::currentDateTime(),
                 qPrintable(suite.attributes.value("timestamp").toString()));
        QVERIFY(suite.attributes.value("timestamp").toString().contains(QRegularExpression("(Z|[+-]\\d\\d:\\d\\d)$")));
        QCOMPARE(suite.attributes.value("hostname").toString(), QSysInfo::machineHostName());
        QCOMPARE(suite.properties.value("port"), fixture.linkPath());
        QCOMPARE(suite.properties.value("unit"), QStringLiteral("SN 4711"));
        QCOMPARE(suite.properties.value("plan"), plan);
        QCOMPARE(suite.properties.value("version"), QStringLiteral("velunka-cli %1").arg(QStringLiteral(VELUNKA_VERSION)));

        const QStringList names{"Schritt 1: Ruhe", "Schritt 2: B5 auf C0", "Schritt 3: Puls D3", "Schritt 4", "Schritt 5: warten auf B"};
        const QStringList results{"passed", "failure", "skipped", "skipped", "skipped"};
        // Where each step starts in the plan.
        const int lines[] = {3, 6, 9, 12, 13};
        for (int k = 0; k < 5; ++k) {
            QCOMPARE(suite.cases[k].name, names[k]);
            QCOMPARE(suite.cases[k].result, results[k]);
            QCOMPARE(suite.cases[k].file, plan);
            QCOMPARE(suite.cases[k].line, lines[k]);
        }
        // The step's exchange took one reply wait at least.
        QVERIFY(suite.cases[0].time.toDouble() >= 0.1);
        const JunitCase &failed = suite.cases[1];
        QCOMPARE(failed.message, Expected::planMismatch("C0", "1", "0") + "; " + Expected::planMismatch("C1", "0", "1"));
        QVERIFY2(failed.text.contains("gelesen: B=0x21 C=0x02 D=0x00 (1 Abfrage, Antwort 21 02 00 20 00 00 00 00)"), qPrintable(failed.text));
        for (int k = 2; k < 5; ++k)
            QCOMPARE(suite.cases[k].message, Expected::planSkippedAfterFailure("Schritt 2: B5 auf C0"));
    }

    void junitOfAPassingRun()
    {
        BoardFixture fixture;
        fixture.board->setInputs({0x21, 0, 0});
        wire(fixture, JigWiring);
        const QString junit = fixture.folder.filePath("report.xml");
        // At the panel's pacing each exchange takes its 100 ms, which the run's time must show.
        const Finished finished =
            Cli.run({"test", writePlan(fixture.folder, JigPlan), "--port", fixture.linkPath(), "--junit", junit, "--fixed-wait"});
        QCOMPARE(finished.exitStatus, 0);
        const JunitFile report = readJunit(junit);
        checkJunitShape(report, JigPlanName, 5, 0, 0, 0);
        const JunitSuite suite = report.suites.value(0);
        QCOMPARE(suite.properties.value("unit"), QString());
        // The pulse held 200 ms.
        QVERIFY2(suite.cases[2].time.toDouble() >= 0.2, qPrintable(suite.cases[2].time));
        QVERIFY(suite.attributes.value("time").toString().toDouble() >= 0.6);
    }

    // The production record: a header once, then one row per run, fields quoted where they must be.
    void csvRecordOfARig()
    {
        BoardFixture fixture;
        fixture.board->setInputs({0x21, 0, 0});
        wire(fixture, JigWiring);
        const QString csv = fixture.folder.filePath("record.csv");
        const QString passing = writePlan(fixture.folder, JigPlan);
        const QString failing = writePlan(fixture.folder, "name: Schleife, kurz\nsteps:\n  - name: B4 auf C0\n    send: [0x10, 0, 0]\n"
                                                   "    expect: {set: [C0]}\n", "short.yaml");
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        // At the panel's pacing each exchange takes its 100 ms, which the recorded times must show.
        QCOMPARE(Cli.run({"test", passing, "--port", fixture.linkPath(), "--csv", csv, "--unit", "A-1", "--fixed-wait"}).exitStatus, 0);
        QCOMPARE(Cli.run({"test", failing, "--port", fixture.linkPath(), "--csv", csv, "--unit", "A-2", "--fixed-wait"}).exitStatus, 1);

        const QList<QStringList> rows = readCsv(csv);
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].join(','), Expected::PlanCsvHeader);
        QCOMPARE(rows[1].mid(1, 4), (QStringList{"A-1", JigPlanName, Expected::Passed, ""}));
        QCOMPARE(rows[2].mid(1, 4), (QStringList{"A-2", "Schleife, kurz", Expected::NotPassed, "Schritt 1: B4 auf C0"}));
        for (const QStringList &row : rows.mid(1)) {
            QCOMPARE(row.size(), 6);
            const QDateTime when = QDateTime::fromString(row[0], Qt::ISODate);
            QVERIFY2(when.isValid() && when >= before && when <= QDateTime::currentDateTime(), qPrintable(row[0]));
            bool isNumber = false;
            const double seconds = row[5].toDouble(&isNumber);
            QVERIFY2(isNumber && seconds >= 0.1 && seconds < 10, qPrintable(row[5]));
        }
        // The passing plan's six exchanges and its pulse take a second or so.
        QVERIFY(rows[1][5].toDouble() > 0.6);
    }

    // --json: one object per step as it ends and one for the verdict; the unit as the station takes
    // a scan, without the blanks and the Windows line end around it.
    void jsonLines()
    {
        BoardFixture fixture;
        fixture.board->setInputs({0x21, 0, 0});
        wire(fixture, QStringLiteral("B5=C1,B4=C0"));
        const Finished finished = Cli.run({"test", writePlan(fixture.folder, JigPlan), "--port", fixture.linkPath(), "--json", "--unit", " U7\r"});
        QCOMPARE(finished.exitStatus, 1);
        const QStringList lines = finished.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 6);
        QList<QJsonObject> objects;
        for (const QString &line : lines) {
            QJsonParseError error{};
            objects << QJsonDocument::fromJson(line.toUtf8(), &error).object();
            QCOMPARE(error.error, QJsonParseError::NoError);
        }
        const QStringList results{"passed", "failed", "skipped", "skipped", "skipped"};
        for (int k = 0; k < 5; ++k) {
            QCOMPARE(objects[k].value("step").toInt(), k + 1);
            QCOMPARE(objects[k].value("result").toString(), results[k]);
        }
        QCOMPARE(objects[0].value("name").toString(), QStringLiteral("Ruhe"));
        QCOMPARE(objects[3].value("name").toString(), QStringLiteral("Schritt 4"));
        const QJsonObject failed = objects[1];
        QCOMPARE(failed.value("title").toString(), QStringLiteral("Schritt 2: B5 auf C0"));
        QCOMPARE(failed.value("expected").toString(), QStringLiteral("C0=1, C1=0"));
        QCOMPARE(failed.value("read").toObject().value("C").toInt(), 2);
        QCOMPARE(failed.value("read").toObject().value("reply").toString(), QStringLiteral("21 02 00 20 00 00 00 00"));
        QCOMPARE(failed.value("mismatches").toArray().size(), 2);
        QCOMPARE(failed.value("mismatches").toArray()[0].toObject().value("subject").toString(), QStringLiteral("C0"));
        const QJsonObject verdict = objects[5];
        QCOMPARE(verdict.value("verdict").toString(), Expected::NotPassed);
        QCOMPARE(verdict.value("passed").toBool(true), false);
        QCOMPARE(verdict.value("failed_step").toInt(), 2);
        QCOMPARE(verdict.value("unit").toString(), QStringLiteral("U7"));
        QCOMPARE(verdict.value("exit_status").toInt(), 1);
        QCOMPARE(verdict.value("skipped").toInt(), 3);
    }

    // --log: the plan, each step's line and the verdict among the exchanges, the all-off request last.
    void logOfARun()
    {
        BoardFixture fixture;
        fixture.board->setInputs({0x21, 0, 0});
        wire(fixture, QStringLiteral("B5=C1,B4=C0"));
        const QString log = fixture.folder.filePath("plan.log");
        const QString plan = writePlan(fixture.folder, JigPlan);
        QCOMPARE(Cli.run({"test", plan, "--port", fixture.linkPath(), "--log", log, "--unit", "SN 9"}).exitStatus, 1);
        const QStringList events = Expected::withoutTimes(logEvents(log).join('\n'));
        QStringList notes;
        for (const QString &event : events)
            if (!event.startsWith("Anfrage") && !event.startsWith("Antwort") && !event.startsWith("Schnittstelle"))
                notes << event;
        const QString failed = Expected::planMismatch("C0", "1", "0") + "; " + Expected::planMismatch("C1", "0", "1");
        QCOMPARE(notes.mid(1), (QStringList{QStringLiteral("Prüfplan %1 (%2), Prüfling SN 9").arg(JigPlanName, plan),
                                            "ok Schritt 1: Ruhe (N ms)", "FEHLER Schritt 2: B5 auf C0 (N ms): " + failed,
                                            "übersprungen Schritt 3: Puls D3", "übersprungen Schritt 4",
                                            "übersprungen Schritt 5: warten auf B",
                                            Expected::planNotPassed("Schritt 2: B5 auf C0", "1 ok, 1 FEHLER, 3 übersprungen"),
                                            Expected::logEnd("Rückgabewert 1")}));
        const QStringList requests = events.filter(QRegularExpression("^Anfrage"));
        // B5 was left on by the failed step: the log counts how long.
        QCOMPARE(requests.last(), Expected::logOffRequest("01 3F 3F FC 00 00 00", "N"));
        QCOMPARE(events.at(events.size() - 2), Expected::logClosed(Expected::ClosedAtProgramEnd));
    }

    // A log on stdout shares it with the run's lines, in order: each step's line follows the log's
    // note of that step at once, before anything of the next step; the verdict comes before the
    // line closes as the program ends. Many short steps, each one more chance to slip.
    void logOnStdoutKeepsTheOrder()
    {
        BoardFixture fixture;
        fixture.board->setInputs({0x21, 0, 0});
        QByteArray plan = "name: Lesen\nsteps:\n";
        QStringList expected;
        for (int k = 1; k <= 40; ++k) {
            plan += "  - expect: {B: 0x21}\n";
            expected << Expected::planStepOk(QStringLiteral("Schritt %1").arg(k));
        }
        expected << Expected::planPassed("Lesen", 40);
        const Finished finished = Cli.run({"test", writePlan(fixture.folder, plan), "--port", fixture.linkPath(), "--log", "/dev/stdout"});
        QCOMPARE(finished.exitStatus, 0);
        QCOMPARE(finished.err, QString());
        const QStringList printed = finished.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QStringList runLines;
        qsizetype verdictAt = -1;
        for (qsizetype k = 0; k < printed.size(); ++k) {
            if (parseLogLine(printed.at(k)).at.isValid())
                continue;
            QVERIFY2(k > 0 && parseLogLine(printed.at(k - 1)).event.simplified() == printed.at(k).simplified(),
                     qPrintable(finished.out));
            runLines << printed.at(k);
            verdictAt = k;
        }
        QCOMPARE(Expected::withoutTimes(runLines.join(QLatin1Char('\n'))), expected);
        QCOMPARE(verdictAt, printed.size() - 3);
        QCOMPARE(parseLogLine(printed.at(verdictAt + 1)).event, Expected::logClosed(Expected::ClosedAtProgramEnd));
        QCOMPARE(parseLogLine(printed.at(verdictAt + 2)).event, Expected::logEnd("Rückgabewert 0"));
    }

    // The command line of test.
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("complaint");
        QTest::newRow("no plan") << QStringList{"test"} << Expected::needsPlan("Der Befehl test");
        QTest::newRow("two plans") << QStringList{"test", "a.yaml", "b.yaml"} << Expected::unexpectedArgument("b.yaml");
        QTest::newRow("empty junit") << QStringList{"test", "a.yaml", "--junit="} << Expected::optionNeedsFileName("--junit");
        QTest::newRow("empty csv") << QStringList{"test", "a.yaml", "--csv", ""} << Expected::optionNeedsFileName("--csv");
        QTest::newRow("empty unit") << QStringList{"test", "a.yaml", "--unit", " "} << Expected::optionNeedsValue("--unit");
        // A line break in the unit would forge a row of the results' listing.
        QTest::newRow("a line break in the unit") << QStringList{"test", "a.yaml", "--unit", "SN-7\nSN-8"}
                                                  << "--unit: Seriennummer mit Steuerzeichen (U+000A) abgelehnt";
        QTest::newRow("an override in the unit") << QStringList{"test", "a.yaml", "--unit", "SN-\u202E7"}
                                                 << "--unit: Seriennummer mit Steuerzeichen (U+202E) abgelehnt";
        QTest::newRow("a unit of 101 characters") << QStringList{"test", "a.yaml", "--unit", QString(101, u'7')}
                                                  << "--unit: Seriennummer mit 101 Zeichen abgelehnt (höchstens 100)";
        QTest::newRow("one of two units") << QStringList{"test", "a.yaml", "--port", "/dev/null", "--port", "/dev/zero",
                                                         "--unit", "A", "--unit", "B\tC"}
                                          << "--unit: Seriennummer mit Steuerzeichen (U+0009) abgelehnt";
        QTest::newRow("keep-going with a value") << QStringList{"test", "a.yaml", "--keep-going=1"}
                                                 << Expected::optionTakesNoValue("--keep-going");
        QTest::newRow("junit on read") << QStringList{"read", "--junit", "r.xml"} << Expected::cliOptionOnlyFor("--junit", "test", "read");
    }
    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, complaint);
        const Finished finished = Cli.run(arguments);
        QCOMPARE(finished.err, Expected::cliComplaint(complaint));
        QCOMPARE(finished.exitStatus, 2);
    }

    void help_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("mentions");
        QTest::newRow("program") << QStringList{"--help"}
                                 << QStringList{"test PLAN [--junit DATEI] [--csv DATEI] [--unit ID] [--keep-going]", "  1    test: ",
                                                "  7    test --max-attempts: "};
        QTest::newRow("test") << QStringList{"test", "--help"}
                              << QStringList{"Aufruf: velunka-cli test PLAN [--junit DATEI] [--csv DATEI] [--unit ID] [--keep-going] [--max-attempts N] [--results ADRESSE] [--station NAME] [Optionen]",
                                             "--keep-going", "--unit ID", "--port PORT", Expected::Passed, "within", "SIGTERM",
                                             "prompt", "bis der Prüfer Enter drückt",
                                             "\"Prüfling ID hat N Fehlversuche: bitte aussortieren\""};
    }
    void help()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, mentions);
        const Finished finished = Cli.run(arguments);
        QCOMPARE(finished.exitStatus, 0);
        for (const QString &mention : mentions)
            QVERIFY2(finished.out.contains(mention), qPrintable(mention));
    }
};

QTEST_GUILESS_MAIN(TestPlansTest)
#include "test_testplans.moc"
