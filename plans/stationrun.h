// A station's run: one plan on every socket of the fixture at once, each socket a SocketRun of
// its own, all started together; the station has passed only when every socket has. It tells
// what each socket tells, with the socket's number, on the owner's thread, and that all have
// ended; it never waits, so a window can own it as well as velunka-cli.
#pragma once

#include "plans/socketrun.h"

#include <QList>
#include <QObject>

#include <atomic>
#include <memory>
#include <vector>

class PlanReportFiles;

class StationRun : public QObject
{
    Q_OBJECT

public:
    // The sockets in the order given; each keeps its own number.
    StationRun(const TestPlan &plan, const QList<SocketSetup> &sockets, QObject *parent = nullptr);
    ~StationRun() override;

    qsizetype size() const { return qsizetype(m_sockets.size()); }
    const SocketRun &socket(qsizetype index) const { return *m_sockets[std::size_t(index)]; }

    void start();
    // From any thread: every socket ends as a stop signal ends a run. The first cause is kept.
    void requestStop(int cause);
    // From any thread: the operator's answer to the prompt of the socket of this number (as
    // SocketRun::answerPrompt); a number no socket has is ignored.
    void answerPrompt(int socket);
    // The cause of the stop, 0 while none was asked for.
    int stopCause() const { return m_stopCause.load(); }

    bool hasEnded() const { return m_running == 0 && m_started; }
    // Every socket's run passed.
    bool passed() const;
    // The sockets whose run did not pass, in their order.
    QList<const SocketRun *> failedSockets() const;

signals:
    void stepStarted(int socket, const StepResult &step);
    void promptAsked(int socket, int stepNumber, const QString &text);
    void stepEnded(int socket, const StepResult &step);
    void failed(int socket, const VelunkaError &error);
    void outputsMayBeOn(int socket, const QString &warning);
    void logFailed(int socket, const QString &reason);
    void socketEnded(int socket, const PlanRunRecord &record);
    // The last socket has ended.
    void ended();

private:
    std::vector<std::unique_ptr<SocketRun>> m_sockets;
    qsizetype m_running = 0;
    bool m_started = false;
    std::atomic<int> m_stopCause{0};
};

// The report files of a station's run: the JUnit file with one suite per socket, kept current
// while the sockets run, and one CSV row per socket, all rows in one write at the end. A station of
// one socket alone is reported as that run on its own: one suite named after the plan.
std::unique_ptr<PlanReportFiles> stationReportFiles(const QString &junitPath, const QString &csvPath, const StationRun &station);
