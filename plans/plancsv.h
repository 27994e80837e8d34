// A test plan's run as a row of the production record, a CSV file that every run on a station
// appends to.
#pragma once

#include "plans/planrecord.h"

#include <QString>

namespace PlanCsv {
// The first line of a new record file, and one run's row; both end in a newline.
QString header();
QString row(const PlanRunRecord &record);
}
