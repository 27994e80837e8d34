// velunka-cli test with a plan that asks the operator, run by the real program on the simulated
// board's pseudo-terminal, its stdin a terminal of the test's own answered by writing Enter: the
// run holds with nothing on the line until Enter, SIGINT and SIGTERM still stop it at once with the
// all-off, a station's prompts come one at a time with their socket; without a terminal the plan is
// refused before any byte. And --max-attempts: a unit that failed the plan so often is not run,
// nothing sent and nothing recorded for it, counted as the yield counts; its bad values.
#include "tests/support/planfixtures.h"
#include "tests/support/planfile.h"
#include "tests/support/boardfixture.h"
#include "tests/support/expectedtexts.h"
#include "tests/support/programrun.h"
#include "tests/support/storedruns.h"
#include "results/resultsdatabase.h"
#include "results/resultslocation.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {
const ProgramRun Cli{QStringLiteral(VELUNKA_CLI_BINARY)};

const QString PromptLine = QStringLiteral("Schritt 2: Einlegen – Prüfling einlegen und Klemme schließen (weiter mit Enter)");

// A pseudo-terminal of the test's own: the program's stdin is its terminal side, the test types
// on the other.
class Keyboard
{
public:
    Keyboard()
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master >= 0 && ::grantpt(m_master) == 0 && ::unlockpt(m_master) == 0)
            m_terminal = QString::fromLocal8Bit(::ptsname(m_master));
    }
    ~Keyboard()
    {
        if (m_master >= 0)
            ::close(m_master);
    }
    bool ok() const { return !m_terminal.isEmpty(); }
    QString terminal() const { return m_terminal; }
    bool press(const QByteArray &keys) const { return ::write(m_master, keys.constData(), size_t(keys.size())) == keys.size(); }

private:
    int m_master = -1;
    QString m_terminal;
};

// All that the program wrote on stderr so far.
struct ErrorReader
{
    QProcess &process;
    QString seen;
    const QString &read()
    {
        seen += QString::fromUtf8(process.readAllStandardError());
        return seen;
    }
};

qint64 runsIn(const QString &file)
{
    ResultsDatabase database(parseResultsLocation(QStringLiteral("sqlite:") + file));
    QSqlQuery query(database.sql());
    return query.exec(QStringLiteral("SELECT COUNT(*) FROM runs")) && query.next() ? query.value(0).toLongLong() : -1;
}

} // namespace

class CliPromptsTest : public QObject
{
    Q_OBJECT

private slots:
    void enterOnTheTerminalAnswers()
    {
        Keyboard keyboard;
        QVERIFY(keyboard.ok());
        BoardFixture fixture;
        fixture.board->setInputs({0x21, 0x00, 0x00});
        const QString results = fixture.folder.filePath("results.sqlite");
        QProcess process;
        process.setStandardInputFile(keyboard.terminal());
        Cli.start(process, {"test", writeFile(fixture.folder, "einlegen.yaml", Plans::Insert), "--port", fixture.linkPath(),
                            "--results", "sqlite:" + results});
        ErrorReader err{process, {}};
        QTRY_VERIFY_WITH_TIMEOUT((process.waitForReadyRead(50), err.read().contains(PromptLine)), 20000);
        // The operator takes his time: nothing goes out, B5 stays on.
        QTest::qWait(1000);
        QCOMPARE(dataBytesReceived(*fixture.board), QStringList{"20 00 00"});
        QCOMPARE(process.state(), QProcess::Running);

        QVERIFY(keyboard.press("\n"));
        const Finished finished = ProgramRun::finish(process, 20000);
        QCOMPARE(finished.exitStatus, 0);
        QCOMPARE(err.seen + finished.err, PromptLine + u'\n');
        QCOMPARE(Expected::withoutTimes(finished.out),
                 (QStringList{Expected::planStepOk("Schritt 1: B5 an"), Expected::planStepOk("Schritt 2: Einlegen"),
                              Expected::planStepOk("Schritt 3: Prüfen"), Expected::planPassed("Einlegen", 3)}));
        QCOMPARE(dataBytesReceived(*fixture.board), (QStringList{"20 00 00", "20 00 00", "00 00 00"}));
        // The results keep the step as the action it was, its time the wait.
        ResultsDatabase database(parseResultsLocation("sqlite:" + results));
        QSqlQuery query(database.sql());
        QVERIFY(query.exec("SELECT action, outcome, duration_ms FROM steps WHERE number = 2") && query.next());
        QCOMPARE(query.value(0).toString(), QStringLiteral("prompt"));
        QCOMPARE(query.value(1).toString(), QStringLiteral("passed"));
        QVERIFY2(query.value(2).toLongLong() >= 900, qPrintable(query.value(2).toString()));
    }

    // An Enter pressed twice at the first question answers that one only: what was typed before
    // the second was shown is thrown away, and the run waits for its own Enter.
    void enterTypedAheadAnswersNoLaterPrompt()
    {
        Keyboard keyboard;
        QVERIFY(keyboard.ok());
        BoardFixture fixture;
        fixture.board->setInputs({0x21, 0x00, 0x00});
        const QByteArray twoPrompts = R"(name: Zweimal
steps:
  - name: Einlegen
    prompt: "Prüfling einlegen"
  - name: B5 an
    send: [0x20, 0, 0]
  - name: Schließen
    prompt: "Klemme schließen"
  - name: Prüfen
    expect: {B: 0x21}
)";
        QProcess process;
        process.setStandardInputFile(keyboard.terminal());
        Cli.start(process, {"test", writeFile(fixture.folder, "zweimal.yaml", twoPrompts), "--port", fixture.linkPath(),
                            "--results", "none"});
        ErrorReader err{process, {}};
        QTRY_VERIFY_WITH_TIMEOUT((process.waitForReadyRead(50), err.read().contains("Prüfling einlegen (weiter mit Enter)")), 20000);
        QVERIFY(keyboard.press("\n\n"));
        QTRY_VERIFY_WITH_TIMEOUT((process.waitForReadyRead(50), err.read().contains("Klemme schließen (weiter mit Enter)")), 20000);
        QTest::qWait(1000); // the operator takes his time: the second Enter answered no prompt ahead
        QCOMPARE(process.state(), QProcess::Running);
        QCOMPARE(dataBytesReceived(*fixture.board), QStringList{"20 00 00"});

        QVERIFY(keyboard.press("\n"));
        const Finished finished = ProgramRun::finish(process, 20000);
        QCOMPARE(finished.exitStatus, 0);
        QCOMPARE(dataBytesReceived(*fixture.board), (QStringList{"20 00 00", "20 00 00", "00 00 00"}));
    }

    // The wait for Enter holds no stop: the program ends at once, with the all-off.
    void stopSignalDuringThePrompt_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<QString>("signalName");
        QTest::newRow("SIGINT") << int(SIGINT) << "SIGINT";
        QTest::newRow("SIGTERM") << int(SIGTERM) << "SIGTERM";
    }
    void stopSignalDuringThePrompt()
    {
        QFETCH(int, signalNumber);
        QFETCH(QString, signalName);
        Keyboard keyboard;
        QVERIFY(keyboard.ok());
        BoardFixture fixture;
        QProcess process;
        process.setStandardInputFile(keyboard.terminal());
        Cli.start(process, {"test", writeFile(fixture.folder, "einlegen.yaml", Plans::Insert), "--port", fixture.linkPath(),
                            "--results", "none"});
        ErrorReader err{process, {}};
        QTRY_VERIFY_WITH_TIMEOUT((process.waitForReadyRead(50), err.read().contains(PromptLine)), 20000);
        ::kill(pid_t(process.processId()), signalNumber);
        const Finished finished = ProgramRun::finish(process, 10000);
        QCOMPARE(finished.exitStatus, 128 + signalNumber);
        QCOMPARE(dataBytesReceived(*fixture.board), (QStringList{"20 00 00", "00 00 00"}));
        QCOMPARE(fixture.board->latches(), QByteArray(3, '\0'));
        const QStringList lines = Expected::withoutTimes(finished.out);
        QCOMPARE(lines.value(1), Expected::planStepFailed("Schritt 2: Einlegen", "abgebrochen durch " + signalName));
        QCOMPARE(lines.value(2), Expected::planStepSkipped("Schritt 3: Prüfen"));
    }

    // Ctrl+D (or a scanner's EOT) at the prompt ends the input: nothing can answer any more, so
    // the run stops as the terminal's hangup stops it, outputs off, kept as aborted, and says why.
    void endOfInputAtThePromptStopsTheRun()
    {
        Keyboard keyboard;
        QVERIFY(keyboard.ok());
        BoardFixture fixture;
        const QString results = fixture.folder.filePath("results.sqlite");
        QProcess process;
        process.setStandardInputFile(keyboard.terminal());
        Cli.start(process, {"test", writeFile(fixture.folder, "einlegen.yaml", Plans::Insert), "--port", fixture.linkPath(),
                            "--results", "sqlite:" + results});
        ErrorReader err{process, {}};
        QTRY_VERIFY_WITH_TIMEOUT((process.waitForReadyRead(50), err.read().contains(PromptLine)), 20000);
        QVERIFY(keyboard.press("\x04"));
        const Finished finished = ProgramRun::finish(process, 20000);
        QCOMPARE(finished.exitStatus, 129);
        QCOMPARE(err.seen + finished.err,
                 PromptLine + "\nvelunka-cli: Ende der Eingabe an der Aufforderung (Strg+D): abgebrochen wie durch SIGHUP\n");
        QCOMPARE(dataBytesReceived(*fixture.board), (QStringList{"20 00 00", "00 00 00"}));
        QCOMPARE(fixture.board->latches(), QByteArray(3, '\0'));
        const QStringList lines = Expected::withoutTimes(finished.out);
        QCOMPARE(lines.value(1), Expected::planStepFailed("Schritt 2: Einlegen", "abgebrochen durch SIGHUP"));
        ResultsDatabase database(parseResultsLocation("sqlite:" + results));
        QSqlQuery query(database.sql());
        QVERIFY(query.exec("SELECT verdict FROM runs") && query.next());
        QCOMPARE(query.value(0).toString(), QStringLiteral("aborted"));
    }

    // Without a terminal nobody answers: refused at once, nothing on the board's line.
    void refusedWithoutATerminal()
    {
        BoardFixture fixture;
        const QString plan = writeFile(fixture.folder, "einlegen.yaml", Plans::Insert);
        QProcess process;
        process.setStandardInputFile(QStringLiteral("/dev/null"));
        Cli.start(process, {"test", plan, "--port", fixture.linkPath(), "--results", "none"});
        const Finished finished = ProgramRun::finish(process, 20000);
        QCOMPARE(finished.exitStatus, 2);
        QCOMPARE(finished.out, QString());
        QCOMPARE(finished.err, "velunka-cli: " + plan
                                   + ": Schritt 2: Einlegen fordert den Prüfer auf (prompt), doch die Standardeingabe ist kein "
                                     "Terminal: niemand kann mit Enter antworten.\n");
        QCOMPARE(requestsTakenInSoFar(*fixture.board), QList<QByteArray>{});
        // A plan without a prompt runs as ever from /dev/null. On a board of its own: the check
        // above left its own request's reply on the first board's line.
        BoardFixture other;
        other.board->setInputs({0x21, 0x00, 0x00});
        QProcess plain;
        plain.setStandardInputFile(QStringLiteral("/dev/null"));
        Cli.start(plain, {"test", writeFile(other.folder, "ohne.yaml", "steps:\n  - expect: {B: 0x21}\n"), "--port",
                          other.linkPath(), "--results", "none"});
        QCOMPARE(ProgramRun::finish(plain, 20000).exitStatus, 0);
    }

    // Two sockets at the same prompt: shown one at a time, each with its socket; Enter moves the
    // socket shown, and only that one.
    void stationPromptsOneAtATime()
    {
        Keyboard keyboard;
        QVERIFY(keyboard.ok());
        BoardFixture boards[2];
        for (BoardFixture &fixture : boards)
            fixture.board->setInputs({0x21, 0x00, 0x00});
        QProcess process;
        process.setStandardInputFile(keyboard.terminal());
        Cli.start(process, {"test", writeFile(boards[0].folder, "einlegen.yaml", Plans::Insert), "--port",
                            boards[0].linkPath(), "--port", boards[1].linkPath(), "--results", "none"});
        ErrorReader err{process, {}};
        const auto promptsShown = [&] {
            process.waitForReadyRead(50);
            return err.read().count(PromptLine);
        };
        QTRY_COMPARE_WITH_TIMEOUT(promptsShown(), 1, 20000);
        // Both sockets wait; the second prompt is not shown before the first is answered.
        QTRY_VERIFY_WITH_TIMEOUT(boards[0].board->requestCount() == 1 && boards[1].board->requestCount() == 1, 20000);
        QTest::qWait(500);
        QCOMPARE(promptsShown(), 1);
        QVERIFY2(err.seen == "[1] " + PromptLine + u'\n' || err.seen == "[2] " + PromptLine + u'\n', qPrintable(err.seen));
        const int first = err.seen.startsWith(QStringLiteral("[1]")) ? 0 : 1;

        QVERIFY(keyboard.press("\n"));
        QVERIFY(boards[first].board->waitForRequests(3, 20s));
        QTRY_COMPARE_WITH_TIMEOUT(promptsShown(), 2, 20000);
        QVERIFY(err.seen.endsWith(QStringLiteral("[%1] ").arg(2 - first) + PromptLine + u'\n'));
        QCOMPARE(dataBytesReceived(*boards[1 - first].board), QStringList{"20 00 00"});

        QVERIFY(keyboard.press("\n"));
        const Finished finished = ProgramRun::finish(process, 20000);
        QCOMPARE(finished.exitStatus, 0);
        for (const BoardFixture &fixture : boards)
            QCOMPARE(dataBytesReceived(*fixture.board), (QStringList{"20 00 00", "20 00 00", "00 00 00"}));
    }

    // Unit 4711's runs of "Einlegen" before the test, at most three failures allowed.
    void maxAttempts_data()
    {
        QTest::addColumn<QStringList>("verdicts"); // of 4711's runs of the plan, oldest first
        QTest::addColumn<QString>("otherPlan");    // the verdicts of another plan's runs of 4711
        QTest::addColumn<int>("exitStatus");
        QTest::addColumn<QString>("line");         // the only line on stdout when it is not run
        QTest::newRow("no failure") << QStringList{"passed"} << "" << 0 << "";
        QTest::newRow("two failures") << QStringList{"failed", "error"} << "" << 0 << "";
        QTest::newRow("three failures") << QStringList{"failed", "passed", "error", "failed"} << "" << 7
                                        << "Prüfling 4711 hat 3 Fehlversuche: bitte aussortieren";
        QTest::newRow("four failures") << QStringList{"failed", "failed", "failed", "failed"} << "" << 7
                                       << "Prüfling 4711 hat 4 Fehlversuche: bitte aussortieren";
        QTest::newRow("aborted runs not counted") << QStringList{"aborted", "failed", "aborted", "failed", "aborted"} << "" << 0 << "";
        QTest::newRow("another plan's failures not counted") << QStringList{"failed"} << "failed failed failed" << 0 << "";
    }
    void maxAttempts()
    {
        QFETCH(QStringList, verdicts);
        QFETCH(QString, otherPlan);
        QFETCH(int, exitStatus);
        QFETCH(QString, line);
        BoardFixture fixture;
        fixture.board->setInputs({0x21, 0x00, 0x00});
        const QString results = fixture.folder.filePath("results.sqlite");
        {
            ResultsDatabase database(parseResultsLocation("sqlite:" + results));
            int minute = 0;
            const auto store = [&](const QString &plan, const QString &verdict) {
                const QString started = QStringLiteral("2026-12-14T08:%1:00.000Z").arg(minute, 2, 10, QLatin1Char('0'));
                return storeRun(database.sql(), StoredRun(QStringLiteral("r%1").arg(minute++), "4711", started, verdict, plan));
            };
            for (const QString &verdict : verdicts)
                QVERIFY(store("Einlegen", verdict));
            for (const QString &verdict : otherPlan.split(u' ', Qt::SkipEmptyParts))
                QVERIFY(store("Vorprüfung", verdict));
            // Another unit's failures are its own.
            for (int k = 0; k < 3; ++k)
                QVERIFY(storeRun(database.sql(), StoredRun(QStringLiteral("o%1").arg(k), "4712", "2026-12-14T09:00:00.000Z", "failed", "Einlegen")));
        }
        const qint64 before = runsIn(results);
        const QString plan = writeFile(fixture.folder, "plan.yaml", Plans::InsertWithoutPrompt);
        const Finished finished = Cli.run({"test", plan, "--port", fixture.linkPath(), "--unit", "4711", "--max-attempts", "3",
                                           "--results", "sqlite:" + results});
        QCOMPARE(finished.exitStatus, exitStatus);
        QCOMPARE(finished.err, QString());
        if (exitStatus == 7) {
            QCOMPARE(finished.out, line + u'\n');
            QCOMPARE(requestsTakenInSoFar(*fixture.board), QList<QByteArray>{});
            QCOMPARE(runsIn(results), before);
        } else {
            QCOMPARE(Expected::withoutTimes(finished.out).last(), Expected::planPassed("Einlegen", 1));
            QCOMPARE(dataBytesReceived(*fixture.board), (QStringList{"00 00 00", "00 00 00"}));
            QCOMPARE(runsIn(results), before + 1);
        }
    }

    // On a station the other sockets still run; 7 comes before 1 in the station's status.
    void maxAttemptsOnAStation()
    {
        BoardFixture boards[3];
        boards[0].board->setInputs({0x21, 0x00, 0x00});
        boards[1].board->setInputs({0x21, 0x00, 0x00});
        boards[2].board->setInputs({0x00, 0x00, 0x00}); // fails its expectation
        const QString results = boards[0].folder.filePath("results.sqlite");
        {
            ResultsDatabase database(parseResultsLocation("sqlite:" + results));
            for (int k = 0; k < 2; ++k)
                QVERIFY(storeRun(database.sql(), StoredRun(QStringLiteral("r%1").arg(k), "SN-2", "2026-12-14T08:00:00.000Z", "failed", "Einlegen")));
        }
        const QString plan = writeFile(boards[0].folder, "plan.yaml", Plans::InsertWithoutPrompt);
        const Finished finished = Cli.run({"test", plan, "--port", boards[0].linkPath(), "--port", boards[1].linkPath(), "--port",
                                           boards[2].linkPath(), "--unit", "SN-1", "--unit", "SN-2", "--unit", "SN-3",
                                           "--max-attempts", "2", "--results", "sqlite:" + results});
        QCOMPARE(finished.exitStatus, 7);
        const QStringList lines = Expected::withoutTimes(finished.out);
        QCOMPARE(lines.first(), QStringLiteral("[2] Prüfling SN-2 hat 2 Fehlversuche: bitte aussortieren"));
        QCOMPARE(lines.last(), Expected::nestsNotPassed({Expected::nest(2, "SN-2"), Expected::nest(3, "SN-3")}));
        QCOMPARE(dataBytesReceived(*boards[0].board), (QStringList{"00 00 00", "00 00 00"}));
        QCOMPARE(requestsTakenInSoFar(*boards[1].board), QList<QByteArray>{});
        QCOMPARE(dataBytesReceived(*boards[2].board), (QStringList{"00 00 00", "00 00 00"}));
        // SN-1 and SN-3 recorded, SN-2 not.
        QCOMPARE(runsIn(results), qint64(4));
    }

    // A server out of reach: the station's own file counts, and stderr says so.
    void maxAttemptsWithTheServerOutOfReach()
    {
        BoardFixture fixture;
        QTemporaryDir data;
        const QString stationFile = data.filePath("velunka/results.sqlite");
        {
            QDir().mkpath(data.filePath("velunka"));
            ResultsDatabase database(parseResultsLocation("sqlite:" + stationFile));
            QVERIFY(storeRun(database.sql(), StoredRun("r1", "4711", "2026-12-14T08:00:00.000Z", "failed", "Einlegen")));
        }
        ProgramRun cli = Cli;
        cli.environment.insert("XDG_DATA_HOME", data.path());
        const QString plan = writeFile(fixture.folder, "plan.yaml", Plans::InsertWithoutPrompt);
        // Port 1 of the loopback: nobody listens there.
        const Finished finished = cli.run({"test", plan, "--port", fixture.linkPath(), "--unit", "4711", "--max-attempts", "1",
                                           "--results", "postgresql://velunka@127.0.0.1:1/ergebnisse"});
        QCOMPARE(finished.exitStatus, 7);
        QCOMPARE(finished.out, QStringLiteral("Prüfling 4711 hat 1 Fehlversuch: bitte aussortieren\n"));
        QVERIFY2(finished.err.startsWith("velunka-cli: Fehlversuche aus der Datei der Station gezählt (nur ihre eigenen Läufe); "
                                         "Server nicht erreichbar: "),
                 qPrintable(finished.err));
        QCOMPARE(requestsTakenInSoFar(*fixture.board), QList<QByteArray>{});
    }

    void badMaxAttempts_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("environmentResults"); // VELUNKA_RESULTS, if any
        QTest::addColumn<QString>("message");
        using Expected::badCount;
        using Expected::MaxAttemptsRange;
        QTest::newRow("zero") << QStringList{"--unit", "4711", "--max-attempts", "0"} << ""
                              << badCount("--max-attempts", "0", MaxAttemptsRange);
        QTest::newRow("negative") << QStringList{"--unit", "4711", "--max-attempts=-3"} << ""
                                  << badCount("--max-attempts", "-3", MaxAttemptsRange);
        QTest::newRow("a word") << QStringList{"--unit", "4711", "--max-attempts", "drei"} << ""
                                << badCount("--max-attempts", "drei", MaxAttemptsRange);
        QTest::newRow("too many") << QStringList{"--unit", "4711", "--max-attempts", "1000001"} << ""
                                  << badCount("--max-attempts", "1000001", MaxAttemptsRange);
        QTest::newRow("without a unit") << QStringList{"--max-attempts", "3"} << ""
                                        << "Die Option --max-attempts braucht --unit (mit mehreren --port je Schnittstelle einen "
                                           "Prüfling): nur ein benannter Prüfling hat Fehlversuche.";
        QTest::newRow("results none") << QStringList{"--unit", "4711", "--max-attempts", "3", "--results", "none"} << ""
                                      << "Die Option --max-attempts braucht eine Ergebnisdatenbank: mit none (--results oder "
                                         "VELUNKA_RESULTS) zählt niemand die Fehlversuche.";
        QTest::newRow("VELUNKA_RESULTS none") << QStringList{"--unit", "4711", "--max-attempts", "3"} << "none"
                                              << "Die Option --max-attempts braucht eine Ergebnisdatenbank: mit none (--results "
                                                 "oder VELUNKA_RESULTS) zählt niemand die Fehlversuche.";
    }
    void badMaxAttempts()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, environmentResults);
        QFETCH(QString, message);
        BoardFixture fixture;
        ProgramRun cli = Cli;
        if (!environmentResults.isEmpty())
            cli.environment.insert("VELUNKA_RESULTS", environmentResults);
        const QString plan = writeFile(fixture.folder, "plan.yaml", Plans::InsertWithoutPrompt);
        const Finished finished = cli.run(QStringList{"test", plan, "--port", fixture.linkPath()} + arguments);
        QCOMPARE(finished.exitStatus, 2);
        QVERIFY2(finished.err.startsWith("velunka-cli: " + message + u'\n'), qPrintable(finished.err));
        QCOMPARE(finished.out, QString());
        QCOMPARE(requestsTakenInSoFar(*fixture.board), QList<QByteArray>{});
    }
};

QTEST_GUILESS_MAIN(CliPromptsTest)
#include "test_cliprompts.moc"
