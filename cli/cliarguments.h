// velunka-cli's command line: which command, on which port, with which log and output form, and
// the command's own values, read against the commands' table (clicommandtable.h). Bad values are
// raised as usage errors, read with the options both programs share.
#pragma once

#include "link/portchoice.h"
#include "commandline/portoptions.h"
#include "session/boardsession.h"
#include "commandline/runoptions.h"
#include "results/runfilter.h"
#include "results/yieldquery.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>

enum class CliCommand { None, Read, Pulse, Send, Watch, Ports, Test, Results, Yield };

namespace CliLimits {
inline constexpr int DefaultIntervalMs = 200;
inline constexpr int MaxIntervalMs = 3600000;
// How long watch keeps trying to reopen a device that went away.
inline constexpr int ReconnectWithinMs = LineReturn::WithinMs;
}

struct CliArguments
{
    CliCommand command = CliCommand::None;
    bool help = false;     // --help: for the program, or for the command given with it
    bool version = false;
    std::optional<PortChoice> port; // none: port 3; the first of `ports`
    QList<PortChoice> ports;        // test: one per socket of a station, in the order given
    QString logFile;                // empty: no log
    bool json = false;
    bool fixedWait = false; // each reply read once, the reply wait after its request
    QString channel;                // pulse
    int holdMs = PulseHold::DefaultMs;
    std::array<std::uint8_t, 3> data{}; // send: B, C, D
    int intervalMs = CliLimits::DefaultIntervalMs;
    QString planFile;  // test: the plan, and its reports
    QString junitFile; // empty: none
    QString csvFile;   // empty: none
    QString unit;      // the unit under test; empty: not named; the first of `units`
    QStringList units; // test: none, or one per port in their order
    bool keepGoing = false;
    int maxAttempts = 0; // test --max-attempts: a unit that failed so many counted runs is not run; 0: no limit
    std::optional<QString> results; // test, results, yield: --results, the results database's address
    QString station;                // test: the station's name in the results; empty: the host's
    QString resultsTask;            // results: what to do ("sync")
    RunFilter runFilter; // results: which runs; yield: only its span
    QString runId;       // results RUN-ID: that run's steps
    YieldGrouping yieldBy = YieldGrouping::None;
    bool csvOut = false; // results, yield: CSV on stdout
};

inline constexpr const char *CliProgram = "velunka-cli";

// The arguments without the program's name. Raises a usage error with the German reason for an
// unknown command, option or channel and for any value out of range.
CliArguments parseCliArguments(const QStringList &arguments);
