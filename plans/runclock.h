// What "now" is for a run's start and for the figures read up to now: the real clock, unless the
// program that runs the plans keeps one of its own. A station takes its clock from its setup (a
// test sets the time there instead of waiting for one); velunka-cli keeps the real one. Asked
// from any thread: a run asks it on its socket's thread, the station's figures on the results
// thread.
#pragma once

#include <QDateTime>

#include <functional>

using RunClock = std::function<QDateTime()>;

// The clock's time; the real clock's where none is given.
inline QDateTime nowBy(const RunClock &clock)
{
    return clock ? clock() : QDateTime::currentDateTime();
}
