// Where a finished run goes: into the chosen SQLite file, or into the station's own file and on
// to the chosen server, or nowhere. The run's verdict does not depend on it: a server out of reach
// leaves the run in the station's file, to be forwarded with the next run or by results sync.
#pragma once

#include "results/resultslocation.h"

#include <QString>

struct RecordedRun;

struct RecordingOutcome
{
    bool kept = true; // in a results database (the server's, or the station's file at least)
    QString message;  // for stderr and the log; empty when all went as meant
};

RecordingOutcome recordRun(const RecordedRun &run, const ResultsLocation &location);

// "Ergebnis lokal gespeichert; Server nicht erreichbar: <reason>"
QString keptLocallyMessage(const QString &reason);
