// A plan's prompt to the operator: the run holds at the step, nothing on the line and the outputs
// as the plan set them, until an answer from another thread or a stop; an answer given early is
// kept for the next prompt, one answer for one prompt; a station tells each socket's running step
// and prompt on the owner's thread and takes each socket's answer; and the faults of a prompt in
// the plan, each with its place in the file.
#include "tests/support/expectedtexts.h"
#include "tests/support/planfixtures.h"
#include "tests/support/boardfixture.h"

#include "link/seriallink.h"
#include "plans/planrun.h"
#include "plans/stationrun.h"
#include "plans/testplan.h"
#include "session/boardsession.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <csignal>
#include <memory>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Two prompts come before the only send, so the board receives nothing until both are answered;
// after that it sees 00 00 08 and then the all-off.
const QByteArray TwoPromptsPlan = R"(name: Zweimal
steps:
  - prompt: "Erster Prüfling"
  - prompt: "Zweiter Prüfling"
  - send: [0, 0, 0x08]
)";

// Everything of one run, made and run on a worker thread, as a window runs it.
struct RunOnWorker
{
    // The port is chosen on the link before PlanRun is made, and the whole object is built inside
    // the worker's queued call, so link, session and run all belong to the worker thread.
    RunOnWorker(const BoardFixture &fixture, const TestPlan &plan) : link(fixture.portNamer())
    {
        link.setPort(PortChoice::number(BoardFixture::BoardPort));
        run = std::make_unique<PlanRun>(plan, session, PlanRunCircumstances{});
    }
    // Declared before session, because session{link} is initialised in declaration order and must
    // receive a link that has already been constructed.
    SerialLink link;
    BoardSession session{link};
    std::unique_ptr<PlanRun> run;
};

// Keeps a QThread with a context object on it, so that a plan runs where a window would run it
// while the test thread watches signals and answers.
class Worker
{
public:
    Worker(const BoardFixture &fixture, const TestPlan &plan)
    {
        // The thread is started before the context moves to it, so the blocking call below has an
        // event loop to run on. Without it, the BlockingQueuedConnection would never return.
        m_thread.start();
        m_context.moveToThread(&m_thread);
        // The lambda captures fixture and plan by reference; this holds only because the call
        // blocks until RunOnWorker exists, and so does run() right after construction.
        QMetaObject::invokeMethod(&m_context, [&] { m_made = std::make_unique<RunOnWorker>(fixture, plan); },
                                  Qt::BlockingQueuedConnection);
    }
    ~Worker()
    {
        // The run is destroyed on its own thread, and this must happen while the thread still
        // runs; after quit() the queued reset could not execute.
        QMetaObject::invokeMethod(&m_context, [&] { m_made.reset(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    // Dereferences without a check, so it is valid only between construction and destruction.
    PlanRun &run() { return *m_made->run; }
    BoardSession &session() { return m_made->session; }
    void start()
    {
        // Queued without blocking, so PlanRun::run occupies the worker until the plan ends while
        // this thread goes on to wait on spies.
        QMetaObject::invokeMethod(&m_context, [this] { m_made->run->run(); });
    }

private:
    QThread m_thread;
    QObject m_context;
    std::unique_ptr<RunOnWorker> m_made;
};

// Turns a parse into one string: the error's description, or "kein Fehler" when the plan parses.
// Exceptions other than VelunkaError pass through.
QString planFault(const QByteArray &yaml)
{
    try {
        parseTestPlan(yaml, QStringLiteral("einlegen.yaml"));
    } catch (const VelunkaError &error) {
        return error.description();
    }
    return QStringLiteral("kein Fehler");
}

} // namespace

class PlanPromptsTest : public QObject
{
    Q_OBJECT

private slots:
    // The Insert plan is B5 on, then a prompt as step 2, then a reading; promptAsked carries the
    // step number and the text.
    void promptHoldsTheRunUntilAnsweredFromAnotherThread()
    {
        BoardFixture fixture;
        fixture.board->setInputs({0x21, 0x00, 0x00});
        const TestPlan plan = parseTestPlan(Plans::Insert, QStringLiteral("einlegen.yaml"));
        Worker worker(fixture, plan);
        QSignalSpy asked(&worker.run(), &PlanRun::promptAsked);
        QSignalSpy finished(&worker.run(), &PlanRun::ended);
        QStringList notes;
        connect(&worker.run(), &PlanRun::noted, this, [&](const QString &line) { notes << line; });
        worker.start();

        QTRY_COMPARE_WITH_TIMEOUT(asked.size(), 1, 10000);
        QCOMPARE(asked.first().at(0).toInt(), 2);
        QCOMPARE(asked.first().at(1).toString(), QStringLiteral("Prüfling einlegen und Klemme schließen"));
        // While the operator works, nothing goes out: no reading, no all-off, B5 stays on.
        QTest::qWait(1500);
        QVERIFY(finished.isEmpty());
        QCOMPARE(dataBytesReceived(*fixture.board), QStringList{"20 00 00"});

        // The answer comes from a plain std::thread, not the worker or the test thread. It is
        // joined before waiting, so the answer is already given when finished.wait starts.
        std::thread answerer([&worker] { worker.run().answerPrompt(); });
        answerer.join();
        QVERIFY(finished.wait(10000));
        const PlanRunRecord record = finished.first().first().value<PlanRunRecord>();
        QVERIFY(record.passed());
        QCOMPARE(record.steps.at(1).action, QStringLiteral("prompt"));
        QCOMPARE(record.steps.at(1).outcome, StepOutcome::Passed);
        // The prompt step's time includes the operator's 1.5 s hold; 1400 leaves 100 ms of slack
        // for timer granularity.
        QVERIFY2(record.steps.at(1).ms >= 1400, qPrintable(QString::number(record.steps.at(1).ms)));
        QCOMPARE(record.steps.at(2).outcome, StepOutcome::Passed);
        // The reading after the answer still sends B5 on; the all-off at the end.
        QCOMPARE(dataBytesReceived(*fixture.board), (QStringList{"20 00 00", "20 00 00", "00 00 00"}));
        QVERIFY2(notes.contains(QStringLiteral("Aufforderung an den Prüfer: Prüfling einlegen und Klemme schließen")),
                 qPrintable(notes.join(u'\n')));
        QVERIFY(notes.contains(QStringLiteral("Aufforderung erledigt")));
    }

    void stopDuringThePromptEndsWithTheAllOff()
    {
        BoardFixture fixture;
        const TestPlan plan = parseTestPlan(Plans::Insert, QStringLiteral("einlegen.yaml"));
        Worker worker(fixture, plan);
        QSignalSpy asked(&worker.run(), &PlanRun::promptAsked);
        QSignalSpy finished(&worker.run(), &PlanRun::ended);
        worker.start();
        QTRY_COMPARE_WITH_TIMEOUT(asked.size(), 1, 10000);

        // A stop from another thread while the run is held at the prompt must release it. The
        // prompt step ends as an error with the stop message, the reading is skipped, and the
        // board sees only B5 on and the all-off.
        std::thread stopper([&worker] { worker.session().requestStop(SIGINT); });
        stopper.join();
        QVERIFY(finished.wait(10000));
        const PlanRunRecord record = finished.first().first().value<PlanRunRecord>();
        QCOMPARE(record.stopSignal, SIGINT);
        QCOMPARE(record.steps.at(0).outcome, StepOutcome::Passed);
        QCOMPARE(record.steps.at(1).outcome, StepOutcome::Error);
        QCOMPARE(record.steps.at(1).message, Expected::planStopped("SIGINT"));
        QCOMPARE(record.steps.at(2).outcome, StepOutcome::Skipped);
        QCOMPARE(record.steps.at(2).message, Expected::planSkippedAfterStop("SIGINT"));
        QCOMPARE(dataBytesReceived(*fixture.board), (QStringList{"20 00 00", "00 00 00"}));
    }

    // Given before the run began, an answer answers the first prompt, and only that one.
    void anEarlyAnswerIsKeptForOnePrompt()
    {
        BoardFixture fixture;
        const TestPlan plan = parseTestPlan(TwoPromptsPlan, QStringLiteral("zweimal.yaml"));
        Worker worker(fixture, plan);
        QSignalSpy asked(&worker.run(), &PlanRun::promptAsked);
        QSignalSpy ended(&worker.run(), &PlanRun::stepEnded);
        QSignalSpy finished(&worker.run(), &PlanRun::ended);
        // Answered before start, the answer is kept and used up by the first prompt.
        worker.run().answerPrompt();
        worker.start();

        QTRY_COMPARE_WITH_TIMEOUT(asked.size(), 2, 10000);
        QCOMPARE(asked.at(1).at(0).toInt(), 2);
        QCOMPARE(asked.at(1).at(1).toString(), QStringLiteral("Zweiter Prüfling"));
        // After the second prompt the run must still wait: one step ended and nothing sent, which
        // shows that the early answer did not carry over.
        QTest::qWait(500); // the answer given ahead was for the first prompt only: the run waits on
        QCOMPARE(ended.size(), 1);
        QVERIFY(finished.isEmpty());
        QCOMPARE(dataBytesReceived(*fixture.board), QStringList{});

        worker.run().answerPrompt();
        QVERIFY(finished.wait(10000));
        QVERIFY(finished.first().first().value<PlanRunRecord>().passed());
        // Only after the second answer does the single send go out, followed by the all-off.
        QCOMPARE(dataBytesReceived(*fixture.board), (QStringList{"00 00 08", "00 00 00"}));
    }

    // The window's view of a station: each socket's running step and prompt on the owner's
    // thread, in run order, and an answer for one socket moves that socket alone.
    void stationAsksEachSocketAndTakesItsAnswer()
    {
        BoardFixture first;
        BoardFixture second;
        QList<SocketSetup> sockets;
        for (const BoardFixture *fixture : {&first, &second}) {
            SocketSetup setup;
            // Socket numbers start at 1 (sockets.size() + 1), which is what answerPrompt takes;
            // socket() below takes a zero-based index.
            setup.number = int(sockets.size()) + 1;
            setup.port = PortChoice::device(fixture->linkPath());
            sockets << setup;
        }
        StationRun station(parseTestPlan(Plans::Insert, QStringLiteral("einlegen.yaml")), sockets);
        // Each handler counts calls that arrive on a thread other than this one. newsElsewhere
        // must end at 0, so the station delivers its signals on the owner's thread.
        QThread *const owner = QThread::currentThread();
        int newsElsewhere = 0;
        QStringList news;
        connect(&station, &StationRun::stepStarted, this, [&](int socket, const StepResult &step) {
            newsElsewhere += QThread::currentThread() != owner;
            news << QStringLiteral("[%1] läuft %2").arg(socket).arg(step.title);
        });
        connect(&station, &StationRun::promptAsked, this, [&](int socket, int stepNumber, const QString &text) {
            newsElsewhere += QThread::currentThread() != owner;
            news << QStringLiteral("[%1] fragt %2: %3").arg(socket).arg(stepNumber).arg(text);
        });
        connect(&station, &StationRun::stepEnded, this, [&](int socket, const StepResult &step) {
            newsElsewhere += QThread::currentThread() != owner;
            news << QStringLiteral("[%1] endet %2").arg(socket).arg(step.title);
        });
        station.start();
        const QString asked = QStringLiteral("fragt 2: Prüfling einlegen und Klemme schließen");
        // Both sockets reach the prompt of step 2 independently before either is answered.
        QTRY_VERIFY_WITH_TIMEOUT(news.contains("[1] " + asked) && news.contains("[2] " + asked), 10000);

        // Answering socket 2 ends socket(1) alone: socket(0) stays held with only its B5 send,
        // while the second board also gets the reading and the all-off.
        std::thread answerer([&station] { station.answerPrompt(2); });
        answerer.join();
        QTRY_VERIFY_WITH_TIMEOUT(station.socket(1).hasEnded(), 10000);
        QVERIFY(!station.socket(0).hasEnded());
        QCOMPARE(dataBytesReceived(*first.board), QStringList{"20 00 00"});
        QCOMPARE(dataBytesReceived(*second.board), (QStringList{"20 00 00", "20 00 00", "00 00 00"}));

        station.answerPrompt(1);
        QTRY_VERIFY_WITH_TIMEOUT(station.hasEnded(), 10000);
        QCOMPARE(newsElsewhere, 0);
        // Each socket's own lines, stripped of their mark, must follow the same order of start,
        // prompt and end, whatever the interleaving between sockets.
        for (const QString &mark : {QStringLiteral("[1] "), QStringLiteral("[2] ")}) {
            QStringList own;
            for (const QString &line : news)
                if (line.startsWith(mark))
                    own << line.mid(mark.size());
            QCOMPARE(own, (QStringList{"läuft Schritt 1: B5 an", "endet Schritt 1: B5 an", "läuft Schritt 2: Einlegen",
                                       "fragt 2: Prüfling einlegen und Klemme schließen", "endet Schritt 2: Einlegen",
                                       "läuft Schritt 3: Prüfen", "endet Schritt 3: Prüfen"}));
        }
    }

    void promptInThePlan()
    {
        const TestPlan plan = parseTestPlan(Plans::Insert, QStringLiteral("einlegen.yaml"));
        QCOMPARE(plan.steps.at(1).action, PlanStep::Action::Prompt);
        QCOMPARE(plan.steps.at(1).actionName(), QStringLiteral("prompt"));
        QCOMPARE(plan.steps.at(1).promptText, QStringLiteral("Prüfling einlegen und Klemme schließen"));
        // firstPrompt returns a pointer into steps, so it is compared by address, and it is null
        // for a plan without a prompt.
        QVERIFY(plan.firstPrompt() == &plan.steps.at(1));
        const TestPlan without = parseTestPlan("steps:\n  - wait: 5\n", QStringLiteral("ohne.yaml"));
        QVERIFY(without.firstPrompt() == nullptr);
        // A prompt may be followed by what the inputs must then show.
        const TestPlan checked = parseTestPlan("steps:\n  - prompt: Taster drücken\n    expect: {set: [C0]}\n",
                                               QStringLiteral("taster.yaml"));
        QCOMPARE(checked.steps.at(0).promptText, QStringLiteral("Taster drücken"));
        QVERIFY(checked.steps.at(0).expect.has_value());
    }

    // Positions are line:column, 1-based. The value after "  - prompt: " starts at column 13, the
    // key at column 5, and hold's value at column 11. An empty, blank or null value points at the
    // value; a missing value points at the key. Two actions point at the second action's key.
    void faultsOfAPrompt_data()
    {
        QTest::addColumn<QByteArray>("plan");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << QByteArray("steps:\n  - prompt: \"\"\n") << "einlegen.yaml:2:13: prompt ist leer (erwartet ist ein Text für den Prüfer)";
        QTest::newRow("blanks only") << QByteArray("steps:\n  - prompt: \"   \"\n") << "einlegen.yaml:2:13: prompt ist leer (erwartet ist ein Text für den Prüfer)";
        QTest::newRow("nothing") << QByteArray("steps:\n  - prompt: ~\n") << "einlegen.yaml:2:13: prompt ist leer (erwartet ist ein Text für den Prüfer)";
        // At its own key, not at the step after it.
        QTest::newRow("left out") << QByteArray("steps:\n  - prompt:\n  - wait: 1\n") << "einlegen.yaml:2:5: prompt ist leer (erwartet ist ein Text für den Prüfer)";
        QTest::newRow("left out, last") << QByteArray("steps:\n  - name: x\n    prompt:\n") << "einlegen.yaml:3:5: prompt ist leer (erwartet ist ein Text für den Prüfer)";
        QTest::newRow("a list") << QByteArray("steps:\n  - prompt: [einlegen, schließen]\n")
                                << "einlegen.yaml:2:13: prompt ist ein Text (\"Prüfling einlegen\"), keine Liste und keine Zuordnung";
        QTest::newRow("a map") << QByteArray("steps:\n  - name: x\n    prompt: {text: einlegen}\n")
                               << "einlegen.yaml:3:13: prompt ist ein Text (\"Prüfling einlegen\"), keine Liste und keine Zuordnung";
        QTest::newRow("a line break") << QByteArray("steps:\n  - prompt: \"einlegen\\nschließen\"\n")
                                      << "einlegen.yaml:2:13: prompt enthält das Steuerzeichen U+000A (erlaubt ist eine Zeile ohne Steuerzeichen)";
        QTest::newRow("an escape") << QByteArray("steps:\n  - prompt: \"\\e[2Jeinlegen\"\n")
                                   << "einlegen.yaml:2:13: prompt enthält das Steuerzeichen U+001B (erlaubt ist eine Zeile ohne Steuerzeichen)";
        QTest::newRow("a block of lines") << QByteArray("steps:\n  - prompt: |\n      einlegen\n      schließen\n")
                                          << "einlegen.yaml:2:13: prompt enthält das Steuerzeichen U+000A (erlaubt ist eine Zeile ohne Steuerzeichen)";
        // Shown as "einlegen" read backwards from the override on: refused as the station refuses it in a scan.
        QTest::newRow("a right-to-left override") << QByteArray("steps:\n  - prompt: \"\u202Eneglnie\"\n")
                                                  << "einlegen.yaml:2:13: prompt enthält das Steuerzeichen U+202E (erlaubt ist eine Zeile ohne Steuerzeichen)";
        // The limit is counted in characters: 201 x fail.
        QTest::newRow("201 characters") << ("steps:\n  - prompt: " + QByteArray(201, 'x') + "\n")
                                        << "einlegen.yaml:2:13: prompt ist zu lang: 201 Zeichen (erlaubt sind höchstens 200)";
        // Each emoji is two UTF-16 units and one character.
        QTest::newRow("201 emoji") << ("steps:\n  - prompt: " + QString(201, u'x').replace(u'x', QStringLiteral("\U0001F4A1")).toUtf8() + "\n")
                                   << "einlegen.yaml:2:13: prompt ist zu lang: 201 Zeichen (erlaubt sind höchstens 200)";
        QTest::newRow("prompt and wait") << QByteArray("steps:\n  - wait: 5\n    prompt: einlegen\n")
                                         << "einlegen.yaml:3:5: zwei Aktionen in einem Schritt: wait und prompt (erlaubt ist eine von send, pulse, wait, prompt)";
        QTest::newRow("prompt and send") << QByteArray("steps:\n  - prompt: einlegen\n    send: [0, 0, 0]\n")
                                         << "einlegen.yaml:3:5: zwei Aktionen in einem Schritt: prompt und send (erlaubt ist eine von send, pulse, wait, prompt)";
        QTest::newRow("hold with a prompt") << QByteArray("steps:\n  - prompt: einlegen\n    hold: 5\n")
                                            << "einlegen.yaml:3:11: hold gilt nur mit pulse (die Haltezeit des Pulses)";
        QTest::newRow("misspelt") << QByteArray("steps:\n  - promt: einlegen\n")
                                  << "einlegen.yaml:2:5: unbekannter Schlüssel \"promt\" (erlaubt sind name, send, pulse, hold, wait, prompt, expect)";
    }
    void faultsOfAPrompt()
    {
        QFETCH(QByteArray, plan);
        QFETCH(QString, message);
        QCOMPARE(planFault(plan), message);
    }

    // 200 characters, umlauts and emoji counted as one each, are still one line for the operator.
    void longestPrompt_data()
    {
        QTest::addColumn<QString>("text");
        // 199 x plus one umlaut is exactly 200 characters and is accepted; the limit is inclusive.
        QTest::newRow("umlaut") << QString(199, u'x') + QStringLiteral("ä");
        QString bulbs;
        for (int k = 0; k < 200; ++k)
            bulbs += QStringLiteral("\U0001F4A1");
        // 200 emoji are 400 UTF-16 units and are still accepted, since each counts as one
        // character.
        QTest::newRow("emoji") << bulbs;
    }
    void longestPrompt()
    {
        QFETCH(QString, text);
        const TestPlan plan = parseTestPlan("steps:\n  - prompt: " + text.toUtf8() + "\n", QStringLiteral("lang.yaml"));
        // The text is kept exactly as written, with no trimming or re-encoding.
        QCOMPARE(plan.steps.at(0).promptText, text);
    }
};

QTEST_GUILESS_MAIN(PlanPromptsTest)
#include "test_planprompts.moc"
