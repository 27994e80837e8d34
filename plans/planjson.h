// A test plan's run as JSON for a script: one object per line for each step as it ends, and one
// for the verdict. On a station each names its socket ("socket": 2), and one for the station's
// verdict comes last.
#pragma once

#include "plans/planrecord.h"

#include <QList>
#include <QString>

class QJsonObject;

namespace PlanJson {
// One object as one line: compact, ending in a newline.
QString line(const QJsonObject &object);
// `socket` 0: a run on its own, without the field.
QString stepJson(const StepResult &step, int socket = 0);
// With the exit status the program (or, on a station, the socket) ends with, for a script that
// reads only this line.
QString verdictJson(const PlanRunRecord &record, int exitStatus, int socket = 0);
// The station's verdict, each socket's record in the order of the sockets, with the exit status
// the program ends with.
QString stationJson(const QList<const PlanRunRecord *> &sockets, int exitStatus);
}
