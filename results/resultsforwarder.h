// Forwards the runs a station's own file keeps for a line's server: in batches, each in one
// transaction on the server, where a run that is there already is left alone, so that every run
// arrives once, also after a forward that was cut off; a run leaves the station's queue only once
// the server has committed it. The station's file keeps its own copy of every run. A batch goes
// as JSON text of its rows, which SQLite makes of the station's rows and the server takes apart,
// without a detour through Qt's values or the runs' structures. A run the server refuses (a value
// it can't take) never holds the others back: its batch goes again run by run, and the refused run
// stays in the queue, named with the server's reason.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class ResultsDatabase;
struct ResultsLocation;

namespace ResultsForwarding {
// Runs per server transaction: a thousand waiting runs (a shift's) in one, and a cut-off forward
// sends at most this many again; a batch of runs of ten steps is about 2.5 MB of JSON.
inline constexpr int BatchRuns = 1000;
}

// A run the server did not take, and why, in the server's words.
struct RefusedRun
{
    QString id;
    QString unit;
    QString reason;

    // "Lauf ID (Prüfling UNIT) nimmt der Server nicht an: REASON; er wartet weiter"
    QString message() const;
};

struct ForwardOutcome
{
    int forwarded = 0;
    QList<RefusedRun> refused; // still waiting
};

class ResultsForwarder
{
public:
    explicit ResultsForwarder(ResultsDatabase &station);

    // Every run waiting for `server` (however the queue writes its address) to the open
    // database `target` of that server. Raises resultsError when the server can't be reached or
    // the station's file can't be read; the batches before the failure have arrived.
    ForwardOutcome forward(const ResultsLocation &server, ResultsDatabase &target);

private:
    // The ids of the next runs to go, oldest first, but for `passedOver`.
    QStringList nextBatch(const QStringList &queueNames, const QStringList &passedOver);
    // The batch's rows of `table` as a JSON array of objects keyed by `columns`.
    QString jsonRows(const QString &table, const QStringList &columns, const QString &idColumn, const QStringList &ids);
    // The runs to the server in one transaction; raises the server's error.
    void send(const QStringList &ids, ResultsDatabase &target);
    void dequeue(const QStringList &queueNames, const QStringList &ids);
    QString unitOf(const QString &id);

    ResultsDatabase &m_station;
};
