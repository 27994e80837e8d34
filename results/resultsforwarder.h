// Forwards the runs a station's own file keeps for a line's server: in batches, each in one
// transaction on the server, where a run that is there already is left alone, so that every run
// arrives once, also after a forward that was cut off; a run leaves the station's queue only once
// the server has committed it. The station's file keeps its own copy of every run. A batch goes
// as JSON text of its rows, which SQLite makes of the station's rows and the server takes apart,
// without a detour through Qt's values or the runs' structures.
#pragma once

#include <QString>
#include <QStringList>

class ResultsDatabase;

namespace ResultsForwarding {
// Runs per server transaction: a thousand waiting runs (a shift's) in one, and a cut-off forward
// sends at most this many again; a batch of runs of ten steps is about 2.5 MB of JSON.
inline constexpr int BatchRuns = 1000;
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
    // The ids of the next runs to go, oldest first.
    QStringList nextBatch(const QString &serverText);
    // The batch's rows of `table` as a JSON array of objects keyed by `columns`.
    QString jsonRows(const QString &table, const QStringList &columns, const QString &idColumn, const QStringList &ids);
    void dequeue(const QString &serverText, const QStringList &ids);

    ResultsDatabase &m_station;
};
