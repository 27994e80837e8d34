// Forwards the runs a station's own file keeps for a line's server: in batches, each in one
// transaction on the server, where a run that is there already is left alone, so that every run
// arrives once, also after a forward that was cut off; a run leaves the station's queue only once
// the server has committed it. The station's file keeps its own copy of every run.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class ResultsDatabase;
struct RecordedRun;

namespace ResultsForwarding {
// Runs per server transaction: few round trips for a thousand waiting runs, and a cut-off forward
// sends at most this many again.
inline constexpr int BatchRuns = 500;
}

class ResultsForwarder
{
public:
    explicit ResultsForwarder(ResultsDatabase &station);

    // The servers (their addresses) that runs wait for, and how many wait for one.
    QStringList waitingServers();
    int waitingCount(const QString &server);

    // Every run waiting for `server` (its address as the queue names it) to the open server.
    // How many went. Raises resultsError; the batches before the failure have arrived.
    int forward(const QString &serverText, ResultsDatabase &server);

private:
    QList<RecordedRun> nextBatch(const QString &serverText);
    void dequeue(const QString &serverText, const QList<RecordedRun> &runs);

    ResultsDatabase &m_station;
};
