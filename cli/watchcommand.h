// velunka-cli watch: reads the inputs at a steady interval and prints each change, until a stop
// signal. A read that is no reading is counted and watched past; a device that went away is
// opened again for a while (the only command that reopens), and its return is told.
#pragma once

#include "protocol/boardinputs.h"

#include <QElapsedTimer>
#include <QEventLoop>

#include <optional>

class CliSession;

class WatchCommand
{
public:
    explicit WatchCommand(CliSession &session);
    int run();

private:
    // One reading and what it prints; ends the loop with an exit status where watching is over.
    void poll();
    void readingFailed(const class VelunkaError &error);
    void lineLost(const class VelunkaError &error);

    CliSession &m_session;
    QEventLoop m_loop;
    std::optional<BoardInputsSeen> m_last;
    int m_failedReads = 0;
    QElapsedTimer m_lostSince;
};
