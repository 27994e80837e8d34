#include "plans/socketrun.h"

#include "plans/planlines.h"

#include "common/exchangelog.h"
#include "link/portnaming.h"
#include "link/seriallink.h"
#include "session/boardsession.h"

#include <QMutexLocker>
#include <QThread>

#include <csignal>

namespace {

PlanRunCircumstances circumstancesOf(const SocketSetup &setup)
{
    PlanRunCircumstances circumstances;
    // The link names a port number's device by the classic rule, as the socket's own link will.
    circumstances.port = portInWords(setup.port, setup.port.devicePath(classicPortDevice));
    circumstances.unit = setup.unit;
    circumstances.programVersion = setup.programVersion;
    circumstances.keepGoing = setup.keepGoing;
    circumstances.clock = setup.clock;
    return circumstances;
}

} // namespace

SocketRun::SocketRun(const TestPlan &plan, const SocketSetup &setup, QObject *parent)
    : QObject(parent), m_plan(plan), m_setup(setup), m_circumstances(circumstancesOf(setup)),
      m_record(PlanRun::recordBefore(plan, m_circumstances))
{
}

SocketRun::~SocketRun()
{
    if (!m_thread)
        return;
    requestStop(SIGTERM);
    m_thread->wait();
}

void SocketRun::start()
{
    if (m_thread)
        return;
    m_thread.reset(QThread::create([this] { work(); }));
    m_thread->setObjectName(PlanLines::socketName(m_setup.number));
    m_thread->start();
}

void SocketRun::requestStop(int cause)
{
    const QMutexLocker lock(&m_stopLock);
    if (m_stopCause == 0)
        m_stopCause = cause;
    if (m_session)
        m_session->requestStop(cause);
}

void SocketRun::answerPrompt()
{
    const QMutexLocker lock(&m_stopLock);
    if (m_run)
        m_run->answerPrompt();
    else
        ++m_earlyAnswers;
}

void SocketRun::attach(BoardSession *session, PlanRun *run)
{
    const QMutexLocker lock(&m_stopLock);
    m_session = session;
    m_run = run;
    if (session && m_stopCause != 0)
        session->requestStop(m_stopCause);
    for (; run && m_earlyAnswers > 0; --m_earlyAnswers)
        run->answerPrompt();
}

// Everything here lives and dies on the socket's thread; the owner hears of it through functors
// queued to this object, which lives on the owner's thread and outlives the thread. A run alone
// waits until the owner has heard each, so that what the owner writes of it keeps its place among
// the log's lines (on the same stream, say), and closes its line only once the owner is done with
// the run, as the program's end would close it.
void SocketRun::work()
{
    const Qt::ConnectionType told = m_setup.alone ? Qt::BlockingQueuedConnection : Qt::QueuedConnection;
    SerialLink link;
    link.setPort(m_setup.port);
    BoardSession board(link);
    board.setFixedWait(m_setup.fixedWait);
    ExchangeLog log;
    if (!m_setup.logFile.isEmpty()) {
        if (!m_setup.alone)
            log.setMark(QStringLiteral("[%1]").arg(m_setup.number));
        if (log.open(m_setup.logFile))
            log.follow(link);
        else
            QMetaObject::invokeMethod(this, [this, why = log.errorText()] { emit logFailed(why); }, told);
    }
    connect(&log, &ExchangeLog::stopped, &log, [this, told](const QString &reason) {
        QMetaObject::invokeMethod(this, [this, reason] { emit logFailed(reason); }, told);
    });

    PlanRun run(m_plan, board, m_circumstances);
    connect(&run, &PlanRun::noted, &log, &ExchangeLog::note);
    connect(&run, &PlanRun::failed, &log, [this, told, &log](const VelunkaError &error) {
        log.errorReported(error.number(), error.description());
        QMetaObject::invokeMethod(this, [this, error] { emit failed(error); }, told);
    });
    connect(&run, &PlanRun::outputsMayBeOn, &log, [this, told, &log](const QString &warning) {
        log.note(warning);
        QMetaObject::invokeMethod(this, [this, warning] { emit outputsMayBeOn(warning); }, told);
    });
    connect(&run, &PlanRun::stepStarted, &log, [this, told](const StepResult &step) {
        QMetaObject::invokeMethod(this, [this, step] { emit stepStarted(step); }, told);
    });
    connect(&run, &PlanRun::promptAsked, &log, [this, told](int stepNumber, const QString &text) {
        QMetaObject::invokeMethod(this, [this, stepNumber, text] { emit promptAsked(stepNumber, text); }, told);
    });
    connect(&run, &PlanRun::stepEnded, &log, [this, told, &run](const StepResult &step) {
        QMetaObject::invokeMethod(
            this,
            [this, step, started = run.record().started, ms = run.record().ms] {
                m_record.started = started;
                m_record.ms = ms;
                m_record.steps[step.number - 1] = step;
                m_stepsEnded = step.number;
                emit stepEnded(step);
            },
            told);
    });

    attach(&board, &run);
    const PlanRunRecord record = run.run();
    attach(nullptr, nullptr);
    const auto tellEnded = [this, record] {
        m_record = record;
        m_stepsEnded = record.steps.size();
        m_ended = true;
        emit ended(record);
    };
    if (m_setup.alone) {
        QMetaObject::invokeMethod(this, tellEnded, told);
        link.closeBecause(ClosedAtProgramEnd);
    } else {
        link.closeBecause(QStringLiteral("Prüflauf beendet"));
        QMetaObject::invokeMethod(this, tellEnded, told);
    }
}
