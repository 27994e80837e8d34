// The panel's command line: which port, which log file, or one of the answers that end the
// program before any window (help, version, the list of ports, a usage error).
#pragma once

#include "link/portchoice.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

struct CommandLine
{
    enum class Action { RunPanel, ShowHelp, ShowVersion, ListPorts, UsageError };

    Action action = Action::RunPanel;
    std::optional<PortChoice> port; // none: the remembered port, else port 3
    QString logFile;                // empty: no log
    QString text;                   // the help text, or for a usage error the one line that says what is wrong
};

// The arguments as QCoreApplication::arguments() has them, program name first, Qt's own options
// already taken out.
CommandLine parseCommandLine(const QStringList &arguments);

// The raw arguments less the toolkit's own options (-platform X, -style X, …), so that the command
// line can be read before any window system is reached: help, the version, the port list and a
// usage error need no display.
QStringList withoutToolkitOptions(const QStringList &rawArguments);

// "velunka: <what is wrong>" and how to get help, for stderr.
QString usageErrorText(const CommandLine &commandLine);
