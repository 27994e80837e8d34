// What happens at one socket of the station: a scan checked and taken or refused, the retest rule
// asked of the results thread, a new SocketRun for each unit (the unit named by its serial
// number), its steps, prompts and verdict shown in the socket's column, its record handed to the
// results thread, and a stop from the column's Abbrechen or from a signal. It never waits: the run
// is on its own thread, the database on the results thread.
#pragma once

#include "plans/socketrun.h"
#include "results/retestrule.h"

#include <QObject>
#include <QString>

#include <memory>

class ResultsThread;
class SocketColumn;

class SocketDesk : public QObject
{
    Q_OBJECT

public:
    // `maxAttempts` 0: no retest rule.
    SocketDesk(const TestPlan &plan, const SocketSetup &setup, SocketColumn *column, ResultsThread *results,
               int maxAttempts, QObject *parent = nullptr);

    enum class State { Idle, Checking, Running };
    State state() const { return m_state; }
    SocketColumn *column() const { return m_column; }
    int number() const { return m_setup.number; }
    // The last unit's run, if any; its record is whole once the desk is idle again.
    const SocketRun *lastRun() const { return m_run.get(); }

    // The socket's run ends as the stop signal `cause` ends one: the pulse's off-request, then
    // the all-off. A scan whose run has not begun (its attempts still being counted) is taken
    // back and never run. Nothing while the socket is idle.
    void stop(int cause);
    // Takes a scan as if it came through the column's field.
    void scan(const QString &text);

signals:
    // A scan was taken: the socket is busy with it from now on.
    void taken();
    // The socket is idle again: the unit was not run, or its run has ended.
    void idle();
    // The run's record, whole; it is on its way to the results database.
    void runEnded(const PlanRunRecord &record);

private:
    void retestDecided(const QString &unit, const RetestDecision &decision, const QString &error);
    void startRun(const QString &unit);
    void runFinished(const PlanRunRecord &record);

    const TestPlan &m_plan;
    const SocketSetup m_setup;
    SocketColumn *const m_column;
    ResultsThread *const m_results;
    const int m_maxAttempts;
    State m_state = State::Idle;
    QString m_unit;
    std::unique_ptr<SocketRun> m_run;
};
