// Start-up: process start to the first frame of the panel's window (bench-startup-panel) beside a
// window of the same size with one line of text and an empty one, each its own process, run in
// turns, with the time split into phases from the program's own time stamps.
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

inline constexpr int StartupCount = 20;

struct StartupProgram
{
    QString name;
    QString path;
    QStringList arguments;
};

struct StartupFigures
{
    std::vector<double> shownMs;
    std::vector<double> peakKiB;
    std::array<std::vector<double>, 6> phaseMs;
    int failures = 0;
};

// StartupCount runs of each program after one unmeasured round, figures in the programs' order.
std::vector<StartupFigures> benchStartup(const std::vector<StartupProgram> &programs);
