/*
 * Runs one plan on several sockets at once. The constructor makes a SocketRun for each setup and
 * forwards each of its signals tagged with that socket's number. start launches the sockets and
 * counts them; each socket's end counts down until ended is emitted. requestStop records the first
 * cause atomically and passes every cause on to the sockets. Results and the report files built by
 * stationReportFiles are read back from the sockets' records.
 */
#include "plans/stationrun.h"

#include "plans/junitreport.h"
#include "plans/plancsv.h"
#include "plans/planreportfiles.h"

#include <csignal>

StationRun::StationRun(const TestPlan &plan, const QList<SocketSetup> &sockets, QObject *parent) : QObject(parent)
{
    for (const SocketSetup &setup : sockets) {
        // emplace_back returns the stored unique_ptr, so the connections below are made on the
        // SocketRun the station keeps for its whole life.
        auto &socket = m_sockets.emplace_back(std::make_unique<SocketRun>(plan, setup));
        const int number = setup.number;
        connect(socket.get(), &SocketRun::stepStarted, this, [this, number](const StepResult &step) { emit stepStarted(number, step); });
        connect(socket.get(), &SocketRun::promptAsked, this,
                [this, number](int stepNumber, const QString &text) { emit promptAsked(number, stepNumber, text); });
        connect(socket.get(), &SocketRun::stepEnded, this, [this, number](const StepResult &step) { emit stepEnded(number, step); });
        connect(socket.get(), &SocketRun::failed, this, [this, number](const VelunkaError &error) { emit failed(number, error); });
        connect(socket.get(), &SocketRun::outputsMayBeOn, this,
                [this, number](const QString &warning) { emit outputsMayBeOn(number, warning); });
        connect(socket.get(), &SocketRun::logFailed, this, [this, number](const QString &reason) { emit logFailed(number, reason); });
        connect(socket.get(), &SocketRun::ended, this, [this, number](const PlanRunRecord &record) {
            emit socketEnded(number, record);
            // Counts down from the socket count set in start, so with three sockets only the third
            // end emits ended.
            if (--m_running == 0)
                emit ended();
        });
    }
}

// Each socket waits for its own thread; a stop asked for first ends them all at once.
StationRun::~StationRun()
{
    // m_running stays 0 until start, so an unstarted station or one whose sockets all ended stops
    // nothing.
    if (m_running > 0)
        requestStop(SIGTERM);
}

void StationRun::start()
{
    // A second call does nothing, so no socket is started twice and the count is not reset.
    if (m_started)
        return;
    m_started = true;
    // The count is set before any socket starts, so every end counts down from the full number.
    m_running = qsizetype(m_sockets.size());
    for (const auto &socket : m_sockets)
        socket->start();
    // With no sockets nothing would ever count down, so ended is emitted at once.
    if (m_running == 0)
        emit ended();
}

void StationRun::requestStop(int cause)
{
    int none = 0;
    // The cause is swapped in only while the stored value is still 0, so a later call keeps the
    // first cause, yet every socket still gets each call.
    m_stopCause.compare_exchange_strong(none, cause);
    for (const auto &socket : m_sockets)
        socket->requestStop(cause);
}

void StationRun::answerPrompt(int socket)
{
    // Every socket with that number is told; when none has it, nothing happens.
    for (const auto &each : m_sockets)
        if (each->number() == socket)
            each->answerPrompt();
}

bool StationRun::passed() const
{
    return failedSockets().isEmpty();
}

QList<const SocketRun *> StationRun::failedSockets() const
{
    QList<const SocketRun *> failed;
    for (const auto &socket : m_sockets)
        if (!socket->record().passed())
            failed << socket.get();
    return failed;
}

std::unique_ptr<PlanReportFiles> stationReportFiles(const QString &junitPath, const QString &csvPath, const StationRun &station)
{
    // A single socket whose setup is marked alone is reported from its record only.
    if (station.size() == 1 && station.socket(0).setup().alone)
        return std::make_unique<PlanReportFiles>(junitPath, csvPath, station.socket(0).record());
    // Both builders hold the station by reference and read the sockets' records each time they
    // run, so the reports show the records as they stand then.
    const auto junit = [&station] {
        QList<JunitSocketSuite> suites;
        for (qsizetype k = 0; k < station.size(); ++k) {
            const SocketRun &socket = station.socket(k);
            // Each suite carries the socket's number, its record and the steps ended so far.
            suites.append({socket.number(), &socket.record(), socket.stepsEnded()});
        }
        return junitXml(suites);
    };
    const auto csv = [&station] {
        QString rows;
        for (qsizetype k = 0; k < station.size(); ++k)
            rows += PlanCsv::row(station.socket(k).record());
        return rows;
    };
    return std::make_unique<PlanReportFiles>(junitPath, csvPath, junit, csv);
}
