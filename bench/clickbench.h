// The refresh as the operator meets it: a real click through XTest on the refresh button of the
// real velunka to the confirmation box's first frame on the X server (xclick-frame); the helpers
// that find a program's window and click it, and the count of lock files a panel left behind.
#pragma once

#include "boardactions/inputrefresh.h"
#include "protocol/pioprotocol.h"

#include <QString>

#include <vector>

inline constexpr int ClickCount = 60;
// What the refresh waits by design: the exchange's reply wait and the settling wait after it.
inline constexpr int RefreshFixedWaitsMs = PioProtocol::ReplyWaitMs + PioProtocol::RefreshSettleMs;

struct ClickFigures
{
    std::vector<double> toFrameMs;  // click to the box window's first drawing (Damage)
    std::vector<double> toMappedMs; // click to the box window mapped
    std::vector<double> mappedToFrameMs;
    QString failure;
    int lockFilesLeft = -1;
};

// `here` is the folder of the bench's programs; the board is a pio-board-sim at boardLink.
ClickFigures benchClick(const QString &here, const QString &boardLink, const QString &boardFolder);

// Clicks the refresh button of the panel with this pid `rounds` times through xclick-frame; its
// rounds are appended to figures if given. With 0 rounds: whether the panel shows a window.
bool clickRounds(const QString &here, qint64 pid, int rounds, ClickFigures *figures);
// Waits until the process has a viewable window.
bool waitForWindow(const QString &here, qint64 pid);

// Lock files the panel's port left in the folders serial programs use, for a device in folder.
int lockFilesFor(const QString &folder);
