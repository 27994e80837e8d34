/*
 * Runs a test plan on the board through a BoardSession and fills the run's record as it goes.
 * run() opens the board, runs the steps in order, sends an all-off request and ends with the
 * verdict, all reported through signals. A step that fails or errs makes the later steps skipped
 * with a reason, unless keepGoing lets failures pass. m_mayBeOn collects every output bit that may
 * still be on, for the warning given when the switch-off fails.
 */
#include "plans/planrun.h"

#include "boardactions/pulsecommands.h"
#include "common/stopsignals.h"
#include "link/linkerrors.h"
#include "link/seriallink.h"
#include "plans/planlines.h"
#include "protocol/boardinputs.h"
#include "protocol/pioprotocol.h"
#include "session/boardsession.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMutexLocker>
#include <QSysInfo>

namespace {

StepReading readingOf(const BoardInputsSeen &inputs)
{
    return {inputs.b, inputs.c, inputs.d, inputs.reply};
}

PioRequest requestFor(const std::array<std::uint8_t, 3> &outputs)
{
    return PioRequest(outputs[0], outputs[1], outputs[2]);
}

} // namespace

PlanRun::PlanRun(const TestPlan &plan, BoardSession &session, const PlanRunCircumstances &circumstances, QObject *parent)
    : QObject(parent), m_plan(plan), m_session(session), m_keepGoing(circumstances.keepGoing),
      m_clock(circumstances.clock), m_record(recordBefore(plan, circumstances))
{
}

PlanRunRecord PlanRun::recordBefore(const TestPlan &plan, const PlanRunCircumstances &circumstances)
{
    PlanRunRecord record = PlanRunRecord::forPlan(plan);
    record.port = circumstances.port;
    record.unit = circumstances.unit;
    record.programVersion = circumstances.programVersion;
    record.hostName = QSysInfo::machineHostName();
    return record;
}

const PlanRunRecord &PlanRun::run()
{
    m_sinceStart.start();
    m_record.started = nowBy(m_clock);
    emit noted(QStringLiteral("Prüfplan %1 (%2)").arg(m_plan.name, m_plan.file)
               + (m_record.unit.isEmpty() ? QString() : QStringLiteral(", Prüfling ") + m_record.unit));
    if (m_plan.fixedWait)
        m_session.setFixedWait(true);
    if (!openBoard())
        return end(); // nothing reached the board: nothing to switch off
    // A line that went while the run was on may be back by the next request, but the board may
    // have reset meanwhile: the step it went in fails, whatever comes after.
    const QMetaObject::Connection lost = connect(&m_session.link(), &SerialLink::closed, this, [this] {
        // Only a close in which the device was lost marks the line; an ordinary close does not.
        if (m_session.link().lostDevice())
            m_lineLost = true;
    });
    runSteps();
    // This is disconnected before the all-off request, so a loss during it is charged to no step;
    // that request reports its own failure.
    disconnect(lost);
    switchEverythingOff();
    return end();
}

bool PlanRun::openBoard()
{
    try {
        m_session.open();
        return true;
    } catch (const VelunkaError &error) {
        emit failed(error);
        m_record.error = error;
        // The first step carries the failure, and the rest are skipped as unreachable. Each is
        // finished, so every report sees every step. This needs a plan with at least one step.
        StepResult &first = m_record.steps.first();
        first.outcome = StepOutcome::Error;
        first.message = failureSummary(error);
        finishStep(first);
        for (qsizetype k = 1; k < m_record.steps.size(); ++k) {
            m_record.steps[k].message = StepMessage::boardNotReachable();
            finishStep(m_record.steps[k]);
        }
        return false;
    }
}

void PlanRun::runSteps()
{
    QString skipReason;
    for (qsizetype k = 0; k < m_plan.steps.size(); ++k) {
        const PlanStep &step = m_plan.steps.at(k);
        StepResult &result = m_record.steps[k];
        // A stop seen before a step skips that step and every later one. The check runs only while
        // no reason is set, so the first reason stays.
        if (skipReason.isEmpty() && m_session.stopRequested())
            skipReason = StepMessage::afterStop(m_session.stopCause());
        if (!skipReason.isEmpty()) {
            result.message = skipReason;
            finishStep(result);
            continue;
        }
        result.message.clear();
        emit stepStarted(result);
        QElapsedTimer stepTime;
        stepTime.start();
        try {
            runStep(step, result);
            // This is checked after the step, so a line lost during it makes the step an error
            // even if its reading passed.
            requireLineKept();
        } catch (const VelunkaError &error) {
            emit failed(error);
            m_record.error = error;
            result.outcome = StepOutcome::Error;
            result.message = failureSummary(error);
            skipReason = StepMessage::afterError(step.title());
        }
        result.ms = stepTime.elapsed();
        // A step ended by a stop through stoppedIn, without a thrown error, still skips the rest;
        // a thrown error has already set its own reason.
        if (result.outcome == StepOutcome::Error && m_session.stopCause() != 0 && skipReason.isEmpty())
            skipReason = StepMessage::afterStop(m_session.stopCause());
        // A failed check ends the run only when keepGoing is off.
        if (result.outcome == StepOutcome::Failed && !m_keepGoing)
            skipReason = StepMessage::afterError(step.title());
        finishStep(result);
    }
}

const PlanRunRecord &PlanRun::end()
{
    // A stop cause the session holds at the end is recorded as the run's stop signal and so fails
    // the verdict.
    if (const int cause = m_session.stopCause(); cause != 0) {
        m_record.stopSignal = cause;
        emit noted(StopSignals::stopBy(cause));
    }
    m_record.ms = m_sinceStart.elapsed();
    emit noted(PlanLines::verdictLine(m_record).trimmed());
    emit ended(m_record);
    return m_record;
}

void PlanRun::finishStep(StepResult &result)
{
    m_record.ms = m_sinceStart.elapsed();
    // simplified() collapses the padding of the stdout line, so a note reads "ok Schritt 1: …".
    emit noted(PlanLines::stepLine(result).simplified());
    emit stepEnded(result);
}

void PlanRun::runStep(const PlanStep &step, StepResult &result)
{
    // Send and Pulse settle their expectations themselves; Wait, Prompt and None go on to check
    // the inputs under the outputs last sent.
    switch (step.action) {
    case PlanStep::Action::Send:
        runSend(step, result);
        return;
    case PlanStep::Action::Pulse:
        runPulse(step, result);
        return;
    case PlanStep::Action::Wait: {
        QElapsedTimer since;
        since.start();
        // A false return is taken as a stop: the step becomes an error naming the signal.
        if (!m_session.holdUntil(since, step.waitMs)) {
            stoppedIn(result);
            return;
        }
        break;
    }
    case PlanStep::Action::Prompt:
        emit noted(QStringLiteral("Aufforderung an den Prüfer: %1").arg(step.promptText));
        emit promptAsked(step.number, step.promptText);
        if (!awaitAnswer()) {
            stoppedIn(result);
            return;
        }
        emit noted(QStringLiteral("Aufforderung erledigt"));
        break;
    case PlanStep::Action::None:
        break;
    }
    if (!step.expect) {
        result.outcome = StepOutcome::Passed;
        return;
    }
    QElapsedTimer since;
    since.start();
    // Reading with m_outputs repeats the last request, so the reading switches no output.
    settle(*step.expect, requestFor(m_outputs), std::nullopt, since, result);
}

void PlanRun::answerPrompt()
{
    {
        const QMutexLocker lock(&m_answerLock);
        // Answers are counted, so one given before the wait begins is not lost; the mutex guards
        // the count against the other thread.
        ++m_answersGiven;
    }
    emit promptAnswered();
}

bool PlanRun::takeAnswer()
{
    const QMutexLocker lock(&m_answerLock);
    if (m_answersGiven == 0)
        return false;
    --m_answersGiven;
    return true;
}

bool PlanRun::awaitAnswer()
{
    QEventLoop loop;
    // Connected before the first look: an answer or a stop after it still ends the loop. Both are
    // emitted on other threads, so the quit comes queued, inside exec().
    connect(this, &PlanRun::promptAnswered, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    connect(&m_session, &BoardSession::stopping, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    for (;;) {
        // A stop first: its look runs the events, which may bring an answer, taken next.
        if (m_session.stopRequested())
            return false;
        if (takeAnswer())
            return true;
        loop.exec();
    }
}

void PlanRun::runSend(const PlanStep &step, StepResult &result)
{
    QElapsedTimer since;
    since.start();
    // The outputs are marked as possibly on before the request goes out and confirmed only after
    // the read returns. The reply of the send serves as the step's first reading.
    m_outputs = step.data;
    sending(step.data);
    const BoardInputsSeen inputs = m_session.read(requestFor(step.data), PioProtocol::FullReplyBytes);
    confirmed(step.data);
    if (step.expect)
        settle(*step.expect, requestFor(step.data), inputs, since, result);
    else
        result.outcome = StepOutcome::Passed;
}

void PlanRun::runPulse(const PlanStep &step, StepResult &result)
{
    const PioRequest on = onRequest(*pulseCommandFor(step.channel));
    sending({on.dataByte('B'), on.dataByte('C'), on.dataByte('D')});
    // While the output is on: its reply is the first reading, and further readings keep it on.
    const PulseOutcome outcome = m_session.pulse(on, step.holdMs, [&](const PioReply &onReply, const QElapsedTimer &sinceOn) {
        if (step.expect)
            settle(*step.expect, on, decodeReply(onReply), sinceOn, result);
    });
    // The outputs last asked for are now none, but whether they are confirmed off depends on the
    // off reply.
    m_outputs = {};
    // Only a full off reply, while the output cannot still be on, narrows the outputs that may be
    // on to none.
    if (!outcome.mayBeOn && outcome.offReply && outcome.offReply->size() >= PioProtocol::FullReplyBytes)
        confirmed({});
    // This is thrown after the bookkeeping above, so the teardown's warning works from the current
    // state.
    if (outcome.failure)
        throw *outcome.failure;
    if (const int cause = m_session.stopCause(); cause != 0) {
        result.outcome = StepOutcome::Error;
        result.message = StepMessage::stoppedDuringPulse(cause, step.channel);
        return;
    }
    if (!step.expect)
        result.outcome = StepOutcome::Passed;
}

void PlanRun::settle(const Expectation &expect, const PioRequest &request, std::optional<BoardInputsSeen> first,
                     const QElapsedTimer &since, StepResult &result)
{
    result.expected = expect.summary();
    // A reading the caller already has counts as the first one; otherwise one is taken now.
    BoardInputsSeen inputs = first ? *first : m_session.read(request);
    result.reads = 1;
    // This polls until the inputs meet the expectation or withinMs has passed since `since`;
    // without withinMs only one reading is taken. With withinMs 500, reads repeat for about 500
    // ms, and each one is counted.
    while (!expect.isMetBy(inputs.b, inputs.c, inputs.d) && expect.withinMs && since.elapsed() < *expect.withinMs) {
        if (m_session.stopRequested())
            break;
        inputs = m_session.read(request);
        ++result.reads;
    }
    result.read = readingOf(inputs);
    // A stop makes the step an error even if the last reading met the expectation, and the reading
    // is still kept.
    if (m_session.stopRequested()) {
        stoppedIn(result);
        return;
    }
    result.mismatches = expect.mismatches(inputs.b, inputs.c, inputs.d);
    result.outcome = expect.isMetBy(inputs.b, inputs.c, inputs.d) ? StepOutcome::Passed : StepOutcome::Failed;
}

void PlanRun::requireLineKept()
{
    // The line's close is raised queued: one that came with the step's last reply is heard now.
    QCoreApplication::processEvents();
    if (m_lineLost)
        throw LinkError::readFailed(m_session.link().deviceName());
}

void PlanRun::stoppedIn(StepResult &result)
{
    result.outcome = StepOutcome::Error;
    result.message = StepMessage::stoppedBy(m_session.stopCause());
}

void PlanRun::switchEverythingOff()
{
    try {
        // Only a full reply says the board took the request: a silent board has switched nothing off.
        m_session.read(PioRequest::allOff(), PioProtocol::FullReplyBytes);
        // Both are cleared only after a full reply, which is the board's confirmation.
        m_outputs = {};
        m_mayBeOn = {};
    } catch (const VelunkaError &error) {
        emit failed(error);
        m_record.teardownError = failureSummary(error);
        // The warning is built from m_mayBeOn and emitted only when it is not empty.
        if (const QString warning = outputsMayBeOnWarning(requestFor(m_mayBeOn).bytes()); !warning.isEmpty())
            emit outputsMayBeOn(warning);
    }
}

void PlanRun::sending(const std::array<std::uint8_t, 3> &outputs)
{
    // Bits accumulate: with C=0x01 already possibly on, sending C=0x04 leaves 0x05 possibly on.
    for (std::size_t k = 0; k < outputs.size(); ++k)
        m_mayBeOn[k] |= outputs[k];
}

void PlanRun::confirmed(const std::array<std::uint8_t, 3> &outputs)
{
    // This replaces the set outright, since the full reply confirms the board holds exactly these
    // outputs.
    m_mayBeOn = outputs;
}
