// velunka-station's command line: the plan, the sockets' ports, where the runs go, the station's
// name and the retest rule; or one of the answers that end the program before any window (help,
// version, a usage error). Read with the options and the port forms every program shares.
#pragma once

#include "link/portchoice.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct StationCommandLine
{
    // ChoosePlan: started without any argument, as from the desktop's menu: the plan is chosen
    // in a file dialog.
    enum class Action { RunStation, ChoosePlan, ShowHelp, ShowVersion, UsageError };

    Action action = Action::RunStation;
    QString planFile;
    QList<PortChoice> ports;         // one per socket, in their order; port 3 where none is given
    std::optional<QString> results;  // --results as given; none: VELUNKA_RESULTS or the station's file
    QString stationName;             // empty: the host's name
    int maxAttempts = 0;             // 0: every unit is run, however often it failed
    QString screenshot;              // a PNG of the window once it is shown, then the program ends
    QString text;                    // the help text, or for a usage error what is wrong
};

inline constexpr const char *StationProgram = "velunka-station";

// The arguments as main has them, program name first, the toolkit's own options already taken out.
StationCommandLine parseStationCommandLine(const QStringList &arguments);

// "velunka-station: <what is wrong>" and how to get help, for stderr.
QString stationUsageErrorText(const StationCommandLine &commandLine);
