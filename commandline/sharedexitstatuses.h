// The exit statuses that every program on the board's line (velunka, velunka-cli,
// velunka-station) gives besides its own, in words for its help: the failed output and the signals.
#pragma once

#include "commandline/programoptions.h"

#include <QList>

const QList<ExitStatusMeaning> &sharedExitStatuses();
