// velunka-cli's command line: which command, on which port, with which log and output form, and
// the command's own values. Bad values are raised as PanelError 380, like a bad port.
#pragma once

#include "portchoice.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>

enum class CliCommand { None, Read, Pulse, Send, Watch, Ports };

struct CliArguments
{
    CliCommand command = CliCommand::None;
    bool help = false;     // --help: for the program, or for the command given with it
    bool version = false;
    std::optional<PortChoice> port; // none: port 3
    QString logFile;                // empty: no log
    bool json = false;
    QString channel;                // pulse
    int holdMs = 500;               // pulse
    std::array<std::uint8_t, 3> data{}; // send: B, C, D
    int intervalMs = 200;           // watch
};

namespace CliLimits {
inline constexpr int DefaultHoldMs = 500;
inline constexpr int MaxHoldMs = 60000;
inline constexpr int DefaultIntervalMs = 200;
inline constexpr int MaxIntervalMs = 3600000;
}

inline constexpr const char *CliProgram = "velunka-cli";

// The arguments without the program's name. Raises PanelError 380 with the German reason for
// an unknown command, option or channel and for any value out of range.
CliArguments parseCliArguments(const QStringList &arguments);

// The help text of the program (CliCommand::None) or of one command.
QString cliHelpText(CliCommand command);
