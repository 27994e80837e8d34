// The exchange's cost beyond its fixed reply wait, beside the floor any program pays for the same
// write, wait and read: on the board's pseudo-terminal (the link alone, with the status area on
// screen, with the log), and on socket:// through ser2net beside a raw socket through the same one.
#pragma once

#include <vector>

inline constexpr int ExchangeCount = 200;
inline constexpr int SleepCount = 50;

// One way of making the exchange; every figure is its time minus the reply wait, each followed by
// one turn of the event loop (where the status area repaints), timed with it.
struct ExchangeSeries
{
    std::vector<double> overheadMs;
    int shortReplies = 0;
};

struct ExchangeFigures
{
    ExchangeSeries raw;        // write(2), the same msleep, read(2) on the same pseudo-terminal
    ExchangeSeries bare;       // exchange() on the SerialLink, nothing following it
    ExchangeSeries withStatus; // and the status area on screen, repainting after each exchange
    ExchangeSeries withLog;    // and the log of exchanges, following the link, writing to a file
    ExchangeSeries socketRaw;  // a TCP socket to ser2net serving the same board: send, sleep, recv
    ExchangeSeries socketLink; // exchange() on a link on socket:// through the same ser2net
    std::vector<double> sleepOvershootMs; // QThread::msleep of the reply wait alone, minus the wait
};

// Needs QApplication: the status area is a widget on a shown window.
ExchangeFigures benchExchange();
