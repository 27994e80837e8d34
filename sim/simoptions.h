// pio-board-sim's command line: the options with their help, and the reading of a line into the
// settings of one simulated board, or the one line that says why the line is refused.
#pragma once

#include "sim/simulatedboard.h"

#include <QStringList>

#include <variant>
#include <vector>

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

// Why a command line was refused, without the program's name.
struct SimRefusal
{
    QString why;
};

// Reads the arguments (the program's name first, as main has them). --help is answered, and the
// process ended, here.
std::variant<SimSettings, SimRefusal> readSimOptions(const QStringList &arguments);
