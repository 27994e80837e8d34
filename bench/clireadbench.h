// velunka-cli read as a whole process, as a script starts it, beside raw-read, a plain C program
// that makes the same reading on the same board with libc alone after the panel's fixed wait,
// raw-exchange, the same in C read as soon as the reply is whole, and py-read, the same with
// pyserial: all spawned and reaped the same way, in turns; and the peak memory of the first two.
#pragma once

#include <vector>

#include <QString>

inline constexpr int CliReadCount = 30;
inline constexpr int CliPeakCount = 5;

struct WholeSeries
{
    std::vector<double> wallMs;
    std::vector<double> peakKiB;
    int failures = 0;
};

struct CliReadFigures
{
    WholeSeries cli;
    WholeSeries raw;
    WholeSeries exchange; // raw-exchange, one exchange
    WholeSeries python;   // py-read
};

// `board` is the link of a pio-board-sim process.
CliReadFigures benchCliRead(const QString &here, const QString &board);
