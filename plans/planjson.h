// A test plan's run as JSON for a script: one object per line for each step as it ends, and one
// for the verdict.
#pragma once

#include "plans/planrecord.h"

#include <QString>

class QJsonObject;

namespace PlanJson {
// One object as one line: compact, ending in a newline.
QString line(const QJsonObject &object);
QString stepJson(const StepResult &step);
// With the exit status the program ends with, for a script that reads only this line.
QString verdictJson(const PlanRunRecord &record, int exitStatus);
}
