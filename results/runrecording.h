// Where a finished run goes: into the chosen SQLite file, or into the station's own file and on
// to the chosen server, or nowhere. The run's verdict does not depend on it: a server out of reach
// leaves the run in the station's file, to be forwarded with the next run or by results sync.
#pragma once

#include "results/resultsdatabase.h"
#include "results/resultslocation.h"

#include <QString>
#include <optional>

struct RecordedRun;

struct RecordingOutcome
{
    bool kept = true; // in a results database (the server's, or the station's file at least)
    QString message;  // for stderr and the log; empty when all went as meant
};

// The file the runs go into, opened when it is made (the chosen SQLite file, or the station's own
// file with the server's driver loaded beside it), and each run kept in it as it comes and then
// forwarded to the server, through a connection of its own. A file that could not be opened is
// told with each run it should have kept, in the words it would have had then. The server is
// reached only once the run is in the station's file, so that a run never waits in memory for a
// server out of reach.
class RecordingTarget
{
public:
    explicit RecordingTarget(const ResultsLocation &location);

    // keepLocally(), then forwardWaiting() where it is due.
    RecordingOutcome keep(const RecordedRun &run);

    // The run into the chosen SQLite file or the station's own; its outcome where nothing more
    // is to be done with it, none where it waits to be forwarded.
    std::optional<RecordingOutcome> keepLocally(const RecordedRun &run);
    // Every run waiting for the server to it, through one connection. A server that could not be
    // reached is not tried again by this target: the runs kept after it wait in the station's
    // file with the same reason, and results sync or the next program forwards them.
    RecordingOutcome forwardWaiting();

private:
    ResultsLocation m_location;
    QString m_forwardTo; // the server's address, as the queue names it; empty: no server
    std::optional<ResultsDatabase> m_station;
    QString m_stationFailure;
    QString m_serverFailure;
};

// The run kept at once, its databases opened for it alone.
RecordingOutcome recordRun(const RecordedRun &run, const ResultsLocation &location);

// "Ergebnis lokal gespeichert; Server nicht erreichbar: <reason>"
QString keptLocallyMessage(const QString &reason);
