// The reports of a test plan's run that are lines of text: stdout's line per step and its
// verdict, the same as JSON objects, and the row of the production record (CSV).
#pragma once

#include "plans/planrecord.h"

#include <QString>

namespace PlanReport {
// "ok           Schritt 1: Ruhe (104 ms)", "FEHLER       Schritt 2: … (104 ms): C0 erwartet 1,
// gelesen 0", "übersprungen Schritt 3: …", each ending in a newline.
QString stepLine(const StepResult &step);
QString stepJson(const StepResult &step);
// "BESTANDEN: 5 Schritte ok (1234 ms)" or "NICHT BESTANDEN: Schritt 2: … (…)".
QString verdictLine(const PlanRunRecord &record);
QString verdictJson(const PlanRunRecord &record, int exitStatus);

// The first line of a new record file, and one run's row; both end in a newline.
QString csvHeader();
QString csvRow(const PlanRunRecord &record);
}
