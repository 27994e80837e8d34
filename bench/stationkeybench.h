// The station's window as the operator types into it: a key press through XTest to the field's
// next frame on the X server (xkey-frame), once with the station idle and once while four sockets
// run a long plan, each on a pio-board-sim of its own. The real velunka-station; the field found
// by its accessible name on the accessibility bus, where a screen reader finds it.
#pragma once

#include <QString>

#include <vector>

inline constexpr int StationKeyCount = 60;
inline constexpr int StationKeySockets = 4;
// Long enough that every socket still runs when the last key has been timed.
inline constexpr int StationKeyPlanSteps = 4000;

struct StationKeyFigures
{
    std::vector<double> idleMs;    // key to frame, the station idle
    std::vector<double> runningMs; // the same while every socket runs its plan
    bool runsOutlasted = false;    // no socket's run had ended when the last key was timed
    QString failure;
};

// `here` is the folder of the bench's programs. Needs an X server with a session bus.
StationKeyFigures benchStationKeys(const QString &here);
