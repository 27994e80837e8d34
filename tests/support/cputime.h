// The process's CPU time, to show that an idle panel or link does not spin.
#pragma once

#include "tests/support/monotonicclock.h"

inline double processCpuSeconds()
{
    return double(clockNs(CLOCK_PROCESS_CPUTIME_ID)) / 1e9;
}
