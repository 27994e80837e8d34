// The refresh in-process, as the soak run sees it: a QTest click on the refresh button of a real
// Form1 to the confirmation box's Show event and to its window's first expose.
#pragma once

#include <vector>

inline constexpr int RefreshCount = 50;

struct RefreshFigures
{
    std::vector<double> toShownMs;
    std::vector<double> toExposedMs;
    int failures = 0;
    int requests = 0;
};

// Needs QApplication; the board is a SimulatedBoard in this process.
RefreshFigures benchRefresh();
