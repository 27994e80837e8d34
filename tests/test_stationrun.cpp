// A station's run as a window would own it: the sockets' news comes on the owner's thread, never
// on a socket's, while the owner's event loop goes on; a stop asked for from a thread of no
// socket ends every socket's pulse with its off-request and its all-off; a socket's log lines
// carry its mark.
#include "tests/support/boardfixture.h"
#include "tests/support/logreader.h"

#include "plans/stationrun.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <memory>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Builds the plan in code, so no plan file is read: a send step, then a pulse on D3 held for
// holdMs milliseconds.
TestPlan pulsePlan(qint64 holdMs)
{
    TestPlan plan;
    plan.name = QStringLiteral("Halten");
    plan.file = QStringLiteral("halten.yaml");
    PlanStep send;
    send.number = 1;
    send.name = QStringLiteral("Schritt 1");
    send.action = PlanStep::Action::Send;
    // B5 set, seen by each board as the request "20 00 00".
    send.data = {0x20, 0, 0};
    PlanStep pulse;
    pulse.number = 2;
    pulse.name = QStringLiteral("Schritt 2");
    pulse.action = PlanStep::Action::Pulse;
    pulse.channel = QStringLiteral("D3");
    pulse.holdMs = int(holdMs);
    plan.steps = {send, pulse};
    return plan;
}

} // namespace

class StationRunTest : public QObject
{
    Q_OBJECT

private slots:
    void newsOnTheOwnersThreadAndAStopFromAnother()
    {
        std::vector<std::unique_ptr<BoardFixture>> boards;
        QList<SocketSetup> sockets;
        QTemporaryDir folder;
        const QString log = folder.filePath(QStringLiteral("station.log"));
        for (int number = 1; number <= 3; ++number) {
            boards.push_back(std::make_unique<BoardFixture>());
            SocketSetup setup;
            setup.number = number;
            setup.port = PortChoice::device(boards.back()->linkPath());
            setup.unit = QStringLiteral("SN-%1").arg(number);
            // All three sockets write one shared log; only each line's mark tells their lines
            // apart.
            setup.logFile = log;
            sockets << setup;
        }
        StationRun station(pulsePlan(20000), sockets);
        QThread *const owner = QThread::currentThread();
        int newsElsewhere = 0;
        QList<int> stepsEnded;
        QList<int> socketsEnded;
        connect(&station, &StationRun::stepEnded, this, [&](int socket, const StepResult &) {
            // Counts news that arrives on any thread but the owner's; the test expects none.
            newsElsewhere += QThread::currentThread() != owner;
            stepsEnded << socket;
        });
        connect(&station, &StationRun::socketEnded, this, [&](int socket, const PlanRunRecord &) {
            newsElsewhere += QThread::currentThread() != owner;
            socketsEnded << socket;
        });
        // The owner's loop goes on while every socket holds its pulse: a timer of its own fires.
        int ticks = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, this, [&] { ++ticks; });
        // A 1 ms timer ticks only while the owner's event loop runs, so ticks above 0 show that
        // the held pulses do not block it.
        tick.start(1);
        station.start();
        for (const auto &board : boards)
            QVERIFY(board->board->waitForRequests(2, 20s));
        QTRY_VERIFY_WITH_TIMEOUT(ticks > 0 && stepsEnded.size() == 3, 20000);
        // With a 20000 ms hold, the pulses are still being held here.
        QVERIFY(!station.hasEnded());

        // The stop comes from a plain std::thread, joined before the wait, so the call returns
        // without the owner's loop.
        std::thread stopper([&station] { station.requestStop(SIGTERM); });
        stopper.join();
        QTRY_VERIFY_WITH_TIMEOUT(station.hasEnded(), 20000);

        QCOMPARE(newsElsewhere, 0);
        // Sockets may end in any order, so they are sorted before the comparison.
        std::sort(socketsEnded.begin(), socketsEnded.end());
        QCOMPARE(socketsEnded, (QList<int>{1, 2, 3}));
        QCOMPARE(station.stopCause(), int(SIGTERM));
        // Every socket counts as failed, since each one's pulse step ends in an error.
        QCOMPARE(station.failedSockets().size(), 3);
        for (qsizetype k = 0; k < station.size(); ++k) {
            const PlanRunRecord &record = station.socket(k).record();
            QCOMPARE(record.unit, QStringLiteral("SN-%1").arg(k + 1));
            QCOMPARE(record.stopSignal, int(SIGTERM));
            QCOMPARE(record.steps[1].outcome, StepOutcome::Error);
            QCOMPARE(dataBytesReceived(*boards[std::size_t(k)]->board),
                     (QStringList{"20 00 00", "00 00 88", "00 00 00", "00 00 00"}));
        }
        int marked[3] = {};
        for (const QString &event : logEvents(log))
            for (int k = 0; k < 3; ++k)
                marked[k] += event.startsWith(QStringLiteral("[%1] Anfrage: ").arg(k + 1)) ? 1 : 0;
        // Four lines per socket, one for each of its four requests.
        QCOMPARE(marked[0], 4);
        QCOMPARE(marked[1], 4);
        QCOMPARE(marked[2], 4);
    }
};

QTEST_GUILESS_MAIN(StationRunTest)
#include "test_stationrun.moc"
