// One socket of a station: a plan's run on the unit in one nest of the fixture, on a thread of its
// own with its own link, board session and log, so that a slow, silent or vanished board holds no
// other socket and the owner's thread (a window's, which never waits) stays free. What the run
// tells comes to the owner's thread, queued, in the run's order (a run alone waits until it is
// heard); a stop, and the answer to a prompt, may come from any thread. The owner keeps a copy of
// the record, current after each step and whole at the end.
#pragma once

#include "link/boardline.h"
#include "link/portchoice.h"
#include "plans/planrecord.h"
#include "plans/planrun.h"
#include "plans/testplan.h"

#include <QMutex>
#include <QObject>
#include <QString>

#include <memory>

class BoardSession;
class QThread;

struct SocketSetup
{
    int number = 1; // the socket's place on the station, from 1
    PortChoice port = PortChoice::number(BoardLine::PortNumber);
    QString unit;           // the unit under test, if named
    QString programVersion; // "velunka-cli 1.0"
    bool keepGoing = false;
    bool fixedWait = false;
    QString logFile; // empty: no log; every line of it marked with the socket ("[2]") unless alone
    // The program's only run rather than one socket of several (velunka-cli test with one --port):
    // its log's lines carry no mark, it goes on only once the owner has heard what it told, its
    // line closes once the owner is done with it, as the program ends, and it is reported as a run
    // of its own. Its owner keeps its event loop going until the run has ended.
    bool alone = false;
    RunClock clock; // when a run starts; none: the real clock
};

class SocketRun : public QObject
{
    Q_OBJECT

public:
    SocketRun(const TestPlan &plan, const SocketSetup &setup, QObject *parent = nullptr);
    // A run that still goes on is stopped (as by SIGTERM) and waited for: its all-off goes out.
    ~SocketRun() override;

    int number() const { return m_setup.number; }
    const SocketSetup &setup() const { return m_setup; }
    // The owner's copy: every step "nicht ausgeführt" before the run, then as each step ended.
    const PlanRunRecord &record() const { return m_record; }
    qsizetype stepsEnded() const { return m_stepsEnded; }
    bool hasEnded() const { return m_ended; }

    // Starts the run on the socket's thread; once only.
    void start();
    // From any thread, also before the run has reached the board: the run ends as a stop signal
    // ends it (the pulse's off-request, the all-off). The first cause given is kept.
    void requestStop(int cause);
    // From any thread, also before the run has begun: the operator's answer to the prompt the run
    // waits at, or to its next prompt (PlanRun::answerPrompt).
    void answerPrompt();

signals:
    // The step now running, to be marked in a list.
    void stepStarted(const StepResult &step);
    void promptAsked(int stepNumber, const QString &text);
    void stepEnded(const StepResult &step);
    void failed(const VelunkaError &error);
    void outputsMayBeOn(const QString &warning);
    // The socket's log could not be opened or written: why, once.
    void logFailed(const QString &reason);
    void ended(const PlanRunRecord &record);

private:
    // On the socket's thread: the link, the session, the log and the run, from start to end.
    void work();
    // The session that a stop reaches and the run that an answer reaches, while there are.
    void attach(BoardSession *session, PlanRun *run);

    const TestPlan m_plan;
    const SocketSetup m_setup;
    const PlanRunCircumstances m_circumstances;
    PlanRunRecord m_record;
    qsizetype m_stepsEnded = 0;
    bool m_ended = false;
    std::unique_ptr<QThread> m_thread;

    QMutex m_stopLock; // guards the four below, which the socket's thread, a stopper and an answerer share
    int m_stopCause = 0;
    BoardSession *m_session = nullptr;
    PlanRun *m_run = nullptr;
    int m_earlyAnswers = 0; // answers given before the run was there, handed to it when it is
};
