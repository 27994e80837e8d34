// Which results database a program uses: --results if given, else VELUNKA_RESULTS if set, else
// the station's own file.
#pragma once

#include "results/resultslocation.h"

#include <optional>

ResultsLocation chosenResultsLocation(const std::optional<QString> &option);
