// The station's own SQLite file, <the user's data folder>/velunka/results.sqlite: where runs go
// when no address is given, where a run waits until a line's server has it, and what answers in
// the server's place while it can't be reached.
#pragma once

#include "results/resultslocation.h"

ResultsLocation stationResultsLocation();
