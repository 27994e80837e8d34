// velunka-cli results and yield: the questions asked of the results database, without the board.
#pragma once

struct CliArguments;

#include <QString>

// Opens the database of --results (or VELUNKA_RESULTS, or the station's own file), asks, and gives
// what is to be printed. Raises a usage error for a bad location, a results error when the
// database can't be read or has no such run.
QString resultsAnswer(const CliArguments &arguments);
