// pio-board-sim's command line: the options with their help, read with the reader every program
// uses (commandline/programoptions.h) into the settings of one simulated board, or into the help,
// or into what is wrong with the line, in the same words as every other program.
#pragma once

#include "sim/simulatedboard.h"

#include <QString>
#include <QStringList>

#include <vector>

inline constexpr const char *SimProgram = "pio-board-sim";

struct SimSettings
{
    BoardInputs inputs;
    QString linkPath; // empty: no link
    int replyLength = SimulatedBoard::DefaultReplyLength;
    int replyDelayMs = int(SimulatedBoard::DefaultReplyDelay.count());
    bool silent = false;
    bool sendsUnsolicited = false; // once, unsolicitedCount bytes
    int unsolicitedCount = 0;
    int unsolicitedAfterMs = 0;
    std::vector<BoardWire> wiring;
    int wireSettleMs = 0;
};

struct SimCommandLine
{
    enum class Action { Serve, ShowHelp, UsageError };

    Action action = Action::Serve;
    SimSettings settings;
    QString text; // the help, or for a usage error what is wrong (without the program's name)
};

// Reads the arguments (the program's name first, as main has them).
SimCommandLine readSimCommandLine(const QStringList &arguments);

// "pio-board-sim: <what is wrong>" and how to get help, for stderr.
QString simUsageErrorText(const SimCommandLine &commandLine);
