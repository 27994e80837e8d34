// How much memory a process holds resident: now (VmRSS) and at its peak (VmHWM), read from
// /proc/<pid>/status with stdio alone, since the start-up benchmarks read it inside the program
// they measure.
#pragma once

#include <cstdio>

struct ResidentMemory
{
    long currentKiB = -1; // VmRSS; -1 where it could not be read
    long peakKiB = -1;    // VmHWM; -1 where it could not be read
};

// pid 0 reads this process.
inline ResidentMemory residentMemory(long long pid = 0)
{
    char path[48];
    if (pid > 0)
        std::snprintf(path, sizeof path, "/proc/%lld/status", pid);
    else
        std::snprintf(path, sizeof path, "/proc/self/status");
    ResidentMemory memory;
    std::FILE *status = std::fopen(path, "r");
    if (!status)
        return memory;
    char line[256];
    while ((memory.currentKiB < 0 || memory.peakKiB < 0) && std::fgets(line, sizeof line, status)) {
        long kib = 0;
        if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1)
            memory.peakKiB = kib;
        else if (std::sscanf(line, "VmRSS: %ld kB", &kib) == 1)
            memory.currentKiB = kib;
    }
    std::fclose(status);
    return memory;
}
