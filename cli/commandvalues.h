// Reading each velunka-cli command's own values: its positional arguments and the values of its
// options, each checked for its range and form, into the arguments. Each reader says how many
// positional arguments it took and raises a usage error with the German reason for a bad value.
#pragma once

#include "cli/cliarguments.h"
#include "commandline/programoptions.h"

#include <QStringList>

namespace CommandValues {
qsizetype pulse(const ProgramOptions &given, const QStringList &positional, CliArguments &result);
qsizetype send(const ProgramOptions &given, const QStringList &positional, CliArguments &result);
qsizetype watch(const ProgramOptions &given, const QStringList &positional, CliArguments &result);
qsizetype test(const ProgramOptions &given, const QStringList &positional, CliArguments &result);
qsizetype results(const ProgramOptions &given, const QStringList &positional, CliArguments &result);
qsizetype yield(const ProgramOptions &given, const QStringList &positional, CliArguments &result);
} // namespace CommandValues
