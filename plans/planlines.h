// A test plan's run as lines of text for a person: one line per step as it ends, and the verdict.
#pragma once

#include "plans/planrecord.h"

#include <QString>

namespace PlanLines {
// "ok", "FEHLER" (failed or an error), "übersprungen".
QString outcomeWord(StepOutcome outcome);
// "ok           Schritt 1: Ruhe (104 ms)", "FEHLER       Schritt 2: … (104 ms): C0 erwartet 1,
// gelesen 0", "übersprungen Schritt 3: …", each ending in a newline.
QString stepLine(const StepResult &step);
// "BESTANDEN: Endprüfung (5 ok; 1234 ms)" or "NICHT BESTANDEN: Schritt 2: … (…)", ending in a newline.
QString verdictLine(const PlanRunRecord &record);
}
