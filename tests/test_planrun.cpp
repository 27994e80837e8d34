// A test plan run on a thread of its own, as a window runs it: the link, the board session and
// the run live on a worker thread on the simulated board's pseudo-terminal, their progress reaches
// the main thread as it happens, and a stop from the main thread ends a long wait at once, with
// the all-off request still sent.
#include "tests/support/expectedtexts.h"
#include "tests/support/boardfixture.h"

#include "link/seriallink.h"
#include "plans/planrun.h"
#include "plans/testplan.h"
#include "session/boardsession.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <csignal>
#include <memory>

namespace {
// A plan whose second step waits long enough that only a stop ends it in time.
const QByteArray LongPlan = R"(name: Lang
steps:
  - name: B5 an
    send: [0x20, 0, 0]
    expect: {B: 0x21}
  - name: warten
    wait: 20000
  - name: danach
    expect: {B: 0x21}
)";

// Everything of one run, made and run on the worker thread.
struct RunOnWorker
{
    explicit RunOnWorker(const BoardFixture &fixture) : link(fixture.portNamer())
    {
        link.setPort(PortChoice::number(BoardFixture::BoardPort));
    }
    SerialLink link;
    BoardSession session{link};
    std::unique_ptr<PlanRun> run;
};
} // namespace

class PlanRunTest : public QObject
{
    Q_OBJECT

private slots:
    void runsOnAWorkerThreadAndStopsFromTheMainThread()
    {
        BoardFixture fixture;
        fixture.board->setInputs({0x21, 0x00, 0x00});
        const TestPlan plan = parseTestPlan(LongPlan, QStringLiteral("lang.yaml"));

        QThread worker;
        worker.start();
        std::unique_ptr<RunOnWorker> made;
        // Made on the worker, so that the link's device and the session's timers belong to it.
        QObject context;
        context.moveToThread(&worker);
        QMetaObject::invokeMethod(&context, [&] {
            made = std::make_unique<RunOnWorker>(fixture);
            made->run = std::make_unique<PlanRun>(plan, made->session, PlanRunCircumstances{});
        }, Qt::BlockingQueuedConnection);

        QStringList started;
        QStringList ended;
        QList<Qt::HANDLE> endedOn;
        connect(made->run.get(), &PlanRun::stepStarted, this, [&](const StepResult &step) { started << step.title; });
        connect(made->run.get(), &PlanRun::stepEnded, this, [&](const StepResult &step) {
            ended << step.title;
            endedOn << QThread::currentThreadId();
        });
        QSignalSpy finished(made->run.get(), &PlanRun::ended);

        QElapsedTimer sinceStart;
        sinceStart.start();
        QMetaObject::invokeMethod(&context, [&] { made->run->run(); });

        // The first step's end reaches this thread while the run goes on.
        QTRY_COMPARE_WITH_TIMEOUT(ended, QStringList{QStringLiteral("Schritt 1: B5 an")}, 5000);
        QCOMPARE(endedOn.first(), QThread::currentThreadId());
        QTRY_COMPARE_WITH_TIMEOUT(started.size(), 2, 5000);
        QVERIFY(finished.isEmpty());

        made->session.requestStop(SIGTERM);
        QVERIFY(finished.wait(5000));
        // The wait of 20 s ended at the stop, not at its end.
        QVERIFY2(sinceStart.elapsed() < 10000, qPrintable(QString::number(sinceStart.elapsed())));

        const PlanRunRecord record = finished.first().first().value<PlanRunRecord>();
        QCOMPARE(record.stopSignal, SIGTERM);
        QCOMPARE(record.steps.at(0).outcome, StepOutcome::Passed);
        QCOMPARE(record.steps.at(1).outcome, StepOutcome::Error);
        QCOMPARE(record.steps.at(1).message, Expected::planStopped("SIGTERM"));
        QCOMPARE(record.steps.at(2).outcome, StepOutcome::Skipped);
        QCOMPARE(record.steps.at(2).message, Expected::planSkippedAfterStop("SIGTERM"));
        // On the wire: B5 on, then the all-off at the end, whatever stopped the run.
        QCOMPARE(dataBytesReceived(*fixture.board), (QStringList{"20 00 00", "00 00 00"}));

        QMetaObject::invokeMethod(&context, [&] { made.reset(); }, Qt::BlockingQueuedConnection);
        worker.quit();
        worker.wait();
    }
};

QTEST_GUILESS_MAIN(PlanRunTest)
#include "test_planrun.moc"
