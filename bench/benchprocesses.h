// Starting the programs the bench measures and the boards they talk to: a whole run timed from
// just before posix_spawn to waitpid, a program's peak memory through peak-of, a start-up bench
// program's "shown" line with its phases, and pio-board-sim as a process of its own, as a real
// board is a thing of its own.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <array>
#include <cmath>
#include <optional>

// One run of a program to its end, as a script starts it.
struct WholeRun
{
    double wallMs = NAN;
    bool ok = false; // ended by itself with status 0
};

// Standard output goes to /dev/null, standard error stays the bench's.
WholeRun runWhole(const QString &program, const QStringList &arguments);

// The peak resident memory in KiB of a program started by the small peak-of, so that none of the
// bench's own resident memory is counted in it; -1 if it did not end with status 0.
long peakOf(const QString &here, const QString &program, const QStringList &arguments);

// The same run with its wall time (from before the start of peak-of to its end) and the CPU time
// the program took; not ok unless it ended with status 0.
struct MeasuredRun
{
    double wallMs = NAN;
    double cpuMs = NAN;
    long peakKiB = -1;
    bool ok = false;
};
MeasuredRun measuredRun(const QString &here, const QString &program, const QStringList &arguments, int timeoutMs = 60000);

// One start of a start-up bench program, in ms from just before the driver started it.
struct ShownRun
{
    double shownMs = NAN;
    long peakKiB = -1;
    // The phases, in ms each: fork, exec and dynamic loading up to main; QApplication; filling the
    // font database; building the window; starting (showing) it; its first expose and paint.
    std::array<double, 6> phaseMs{};
};

extern const QStringList PhaseNames;

// Starts the program and waits for its "shown" line; counts from just before the fork.
std::optional<ShownRun> startUntilShown(QProcess &process, const QString &program, const QStringList &arguments);
// Starts it, waits for the line and for its end.
std::optional<ShownRun> runOnce(const QString &program, const QStringList &arguments);

// SIGTERM, and SIGKILL if it has not ended within five seconds.
void stop(QProcess &process);

// Whether the board's log of requests (one line each) is kept for the caller to read.
enum class BoardLog { Dropped, Kept };

// pio-board-sim with a link at `link` and the given options; the link's path, or empty if the
// board did not come up.
QString startBoard(QProcess &process, const QString &here, const QString &link, const QStringList &options = {},
                   BoardLog log = BoardLog::Dropped);
