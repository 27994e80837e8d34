// The stored words of the results database as the reports show them to a person: a run's
// verdict (BESTANDEN, NICHT BESTANDEN, FEHLER, ABGEBROCHEN) and a step's outcome (ok, FEHLER,
// übersprungen), as in the lines of a plan's run.
#pragma once

#include <QString>

namespace ResultsWords {
// The verdict of "passed", "failed", "error", "aborted"; another text as it is.
QString verdict(const QString &stored);
// The outcome of "passed", "failed", "error", "skipped"; another text as it is.
QString outcome(const QString &stored);
}
