// The answers of the results database as velunka-cli prints them: the list of runs, one run with
// its steps, the yield and the steps that fail most; each as text for a person, JSON lines or CSV.
#pragma once

#include "cli/reporttable.h"
#include "results/runqueries.h"
#include "results/yieldquery.h"

namespace ResultsReports {
QString runs(const RunList &list, ReportForm form);
QString run(const RecordedRun &run, ReportForm form);
QString yield(const YieldReport &report, YieldGrouping grouping, ReportForm form);
}
