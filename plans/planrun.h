// One run of a test plan on the board, through a board session: step by step, keeping the outputs
// the plan has set; every run ends with the all-off request (after a pulse's own off-request),
// whether it passed, failed, lost the line or was stopped, and only a full reply confirms it. A
// line lost during a step fails that step, also when it is back by the next request. It tells its
// progress as it goes (a step started, a step ended, the run ended, each failure and each line for
// the log), so that a command line or a window can show it live; it runs on the session's thread,
// which need not be the GUI thread. The run's record says what came of it. A prompt step holds
// the run, the outputs as the plan has set them and nothing on the line, until the operator's
// answer or a stop.
#pragma once

#include "plans/planrecord.h"
#include "plans/runclock.h"
#include "plans/testplan.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QObject>
#include <array>
#include <cstdint>
#include <optional>

class BoardSession;
class PioRequest;
struct BoardInputsSeen;

// What a run is told of its circumstances, for its record.
struct PlanRunCircumstances
{
    QString port;           // as a person reads it: "3 (/dev/ttyS2)", "socket://host:2001"
    QString unit;           // the unit under test, if named
    QString programVersion; // "velunka-cli 1.0"
    bool keepGoing = false; // run the steps after a failed expectation too
    RunClock clock;         // when the run starts; none: the real clock
};

class PlanRun : public QObject
{
    Q_OBJECT

public:
    PlanRun(const TestPlan &plan, BoardSession &session, const PlanRunCircumstances &circumstances,
            QObject *parent = nullptr);

    // The record as it stands: before run(), every step not yet run.
    const PlanRunRecord &record() const { return m_record; }
    // The record a run of the plan starts with in these circumstances, for one who shows or
    // reports the run from elsewhere before its first step has ended.
    static PlanRunRecord recordBefore(const TestPlan &plan, const PlanRunCircumstances &circumstances);

    // Opens the port, runs the steps, switches everything off. Never raises: every failure ends
    // in the record.
    const PlanRunRecord &run();

    // From any thread: the operator has done what a prompt asked. It answers the prompt the run
    // waits at, or, given before the wait began, the next prompt; each answer answers one prompt.
    void answerPrompt();

signals:
    void stepStarted(const StepResult &step);
    // A prompt step's wait has begun: the operator is to do `text`, then answer.
    void promptAsked(int stepNumber, const QString &text);
    // For the wait only: an answer came (emitted on the answering thread).
    void promptAnswered();
    void stepEnded(const StepResult &step);
    // A failure as it happens: the board not reached, a step's error, the all-off's at the end.
    void failed(const VelunkaError &error);
    // A line for the log of the exchanges.
    void noted(const QString &line);
    // The all-off at the end was not confirmed while outputs the plan set may still be on: the
    // warning that names them.
    void outputsMayBeOn(const QString &warning);
    void ended(const PlanRunRecord &record);

private:
    // False, with the first step in error and the others skipped, when the port does not open.
    bool openBoard();
    // Each step in turn; after an error, a failed expectation (unless keep-going) or a stop, the
    // rest are skipped.
    void runSteps();
    // Each raises VelunkaError for a failure of the line or a reply that is no reading.
    void runStep(const PlanStep &step, StepResult &result);
    void runSend(const PlanStep &step, StepResult &result);
    void runPulse(const PlanStep &step, StepResult &result);
    // Blocks in an event loop until an answer is there (taking it) or a stop is requested; false
    // for the stop.
    bool awaitAnswer();
    bool takeAnswer();
    // Reads (with the outputs the plan has set) until the expectation is met or its time is up;
    // `first` is a reading the step already has, `since` when the step's readings began.
    void settle(const Expectation &expect, const PioRequest &request, std::optional<BoardInputsSeen> first,
                const QElapsedTimer &since, StepResult &result);
    // Raises the line's failure once the line went during the run, also when it is back.
    void requireLineKept();
    void stoppedIn(StepResult &result);
    void switchEverythingOff();
    // Before a request that sets these outputs, and once its full reply came.
    void sending(const std::array<std::uint8_t, 3> &outputs);
    void confirmed(const std::array<std::uint8_t, 3> &outputs);
    void finishStep(StepResult &result);
    const PlanRunRecord &end();

    TestPlan m_plan;
    BoardSession &m_session;
    bool m_keepGoing;
    const RunClock m_clock;
    // What the plan has set on the board: every request sends all outputs, so a reading sends these.
    std::array<std::uint8_t, 3> m_outputs{};
    // What may be on where no reply has confirmed a request yet: the warning names these.
    std::array<std::uint8_t, 3> m_mayBeOn{};
    bool m_lineLost = false;
    PlanRunRecord m_record;
    QElapsedTimer m_sinceStart;

    QMutex m_answerLock;    // guards the count below, which an answering thread raises
    int m_answersGiven = 0; // answers not yet taken by a prompt
};
