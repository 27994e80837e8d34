// The checks of velunka-cli's line that look at more than one option: an option that belongs to
// another command, options given more often than the command takes them, --unit's count against
// --port's, what --max-attempts needs besides, and options that exclude each other. Each raises
// a usage error with the German reason.
#pragma once

#include "cli/clicommandtable.h"
#include "commandline/programoptions.h"
#include "link/portchoice.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace OptionChecks {
// An option of another command is refused by name, not taken silently.
void refuseOptionsOfOtherCommands(const ProgramOptions &given, const CommandSpec &spec);
// Only a command for a station's sockets takes --port and --unit (of which results has one of
// its own) more than once.
void refuseSeveralPorts(const ProgramOptions &given, const CommandSpec &spec);
// One unit for one port, or one for each port in their order, or none at all.
void requireUnitPerPort(const QStringList &units, const QList<PortChoice> &ports);
// --max-attempts counts a unit's history: only a named unit has one, and only a database keeps it.
void requireAttemptsHistory(int maxAttempts, const QStringList &units, const std::optional<QString> &results);
// --json and --csv (the table on stdout) exclude each other.
void refuseJsonWithCsv(const ProgramOptions &given, bool csvOut);
// results with a run (`sync` false) or sync: a run's steps are those of one run, and sync forwards
// them all, so a filter would have nothing to choose; a run's steps still come as CSV.
void refuseFiltersWithRun(const ProgramOptions &given, bool sync);
} // namespace OptionChecks
