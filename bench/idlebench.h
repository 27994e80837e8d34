// Idling and memory: the real velunka (on a local port, with the log, on socket:// through
// ser2net) and the yardstick windows, all started and left alone, read from /proc over two idle
// windows with a refresh of each velunka between them; where velunka's resident memory goes.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <cmath>
#include <vector>

inline constexpr int IdleSettleMs = 1000;
inline constexpr int IdleWindowMs = 10000;

enum class IdleRole { Panel, PanelWithLog, PanelOnSocket, EmptyWindow, TextWindow };

struct IdleProgram
{
    IdleRole role;
    QString name;
    QString path;
    QStringList arguments;

    // The real velunka, clicked between the two idle windows; the others are start-up bench
    // programs that stay once shown.
    bool isPanel() const { return role == IdleRole::Panel || role == IdleRole::PanelWithLog || role == IdleRole::PanelOnSocket; }
};

struct IdleFigures
{
    double cpuMs = NAN; // from utime + stime, in clock ticks
    double runMs = NAN; // from the scheduler's nanoseconds
    long long wakeUps = -1;
    long long preemptions = -1;
    int threads = 0;
    long peakKiB = -1;
    long residentKiB = -1;
    QMap<QString, long> residentByMapping; // resident KiB per mapped file, heap, stacks, anonymous
    bool ok = false;
};

struct IdleRow
{
    IdleFigures before;
    IdleFigures after; // after one refresh, for a panel; a second idle window for the others
};

// Rows in the programs' order; none measured if one of them did not start. Needs the X server.
std::vector<IdleRow> benchIdle(const QString &here, const std::vector<IdleProgram> &programs);
