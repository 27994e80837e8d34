// A test plan's run as lines of text for a person: one line per step as it ends, and the verdict;
// on a station each of them marked with its socket, and the station's verdict last.
#pragma once

#include "plans/planrecord.h"

#include <QList>
#include <QString>

namespace PlanLines {
// "ok", "FEHLER" (failed or an error), "übersprungen".
QString outcomeWord(StepOutcome outcome);
// "ok           Schritt 1: Ruhe (104 ms)", "FEHLER       Schritt 2: … (104 ms): C0 erwartet 1,
// gelesen 0", "übersprungen Schritt 3: …", each ending in a newline.
QString stepLine(const StepResult &step);
// "BESTANDEN: Endprüfung (5 ok; 1234 ms)" or "NICHT BESTANDEN: Schritt 2: … (…)", ending in a newline.
QString verdictLine(const PlanRunRecord &record);

// "Nest 2": a socket of the fixture, as people call it.
QString socketName(int socket);
// A line of a station's socket: "[2] FEHLER       Schritt 3: …".
QString socketLine(int socket, const QString &line);
// "BESTANDEN: alle 4 Nester" or "NICHT BESTANDEN: Nest 2 (SN-0815), Nest 4", each socket's
// record in the order of the sockets, ending in a newline.
QString stationVerdictLine(const QList<const PlanRunRecord *> &sockets);
}
