// A test plan's run as a row of the production record, a CSV file that every run on a station
// appends to.
#pragma once

#include "plans/planrecord.h"

#include <QString>

#include <QStringList>

namespace PlanCsv {
// A row of any fields, each quoted where it must be and kept from being run as a formula;
// ending in a newline.
QString line(const QStringList &fields);
// The first line of a new record file, and one run's row; both end in a newline.
QString header();
QString row(const PlanRunRecord &record);
}
