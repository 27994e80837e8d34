// The clocks the tests, the soak run and the benchmarks read, in nanoseconds. The monotonic one is
// system-wide, so that a time taken in one process compares with a time taken in another.
#pragma once

#include <ctime>

inline long long clockNs(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
}

inline long long monotonicNs()
{
    return clockNs(CLOCK_MONOTONIC);
}
