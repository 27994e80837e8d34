// velunka-cli test on a station: the plan of ten read steps on 16 and on 32 pio-board-sim
// processes at once, one socket each, in turns with the same plan on one board (one --port, the
// run without a station): the station's whole run beside one board's, the CPU time each exchange
// costs, and how much peak memory each socket adds.
#pragma once

#include <QString>

#include <vector>

inline constexpr int StationRunCount = 5;
inline constexpr int StationSizes[] = {16, 32};

struct StationRunFigures
{
    int sockets = 1;
    std::vector<double> wallMs;
    std::vector<double> cpuMsPerExchange; // the program's user and system time over its exchanges
    std::vector<double> peakKiB;
    int failures = 0;
};

struct StationFigures
{
    StationRunFigures one; // one --port
    std::vector<StationRunFigures> stations; // one per StationSizes
    int exchangesPerSocket = 0; // one per read step, and the all-off
    QString failure; // why nothing was measured
};

StationFigures benchStations(const QString &here);
