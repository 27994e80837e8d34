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


// "velunka: <what is wrong>" and how to get help, for stderr.
QString usageErrorText(const CommandLine &commandLine);
