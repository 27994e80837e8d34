// velunka-cli's help: the words of each command (its line in the program's help and its own
// help) and how the program's help and a command's are laid out, with their options and the exit
// statuses.
#pragma once

#include "cli/cliarguments.h"

#include <QString>

// The help text of the program (CliCommand::None) or of one command.
QString cliHelpText(CliCommand command);
