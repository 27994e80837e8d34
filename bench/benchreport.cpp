#include "bench/benchreport.h"

#include "bench/benchgoals.h"
#include "bench/benchprocesses.h"
#include "bench/benchrun.h"
#include "bench/benchstats.h"
#include "sim/simulatedboard.h"

#include <QFile>
#include <QList>
#include <QPair>

#include <algorithm>
#include <cmath>

namespace {

const QString ReadmeBegin = QStringLiteral("<!-- bench table: written by velunka-bench, do not edit -->");
const QString ReadmeEnd = QStringLiteral("<!-- end of bench table -->");

QString seriesText(const ExchangeSeries &s)
{
    return QStringLiteral("%1 ms | %2 ms | %3 ms | %4")
        .arg(fixed(median(s.overheadMs), 3), fixed(percentile(s.overheadMs, 90), 3), fixed(percentile(s.overheadMs, 99), 3))
        .arg(s.shortReplies);
}

QString idleLine(const QString &name, const char *when, const IdleFigures &f, long textPeakKiB)
{
    return QStringLiteral("| %1 | %2 | %3 ms | %4 ms | %5 | %6 | %7 | %8 | %9× |\n")
        .arg(name, QString::fromLatin1(when), fixed(f.runMs, 3), fixed(f.cpuMs, 0))
        .arg(f.wakeUps)
        .arg(f.preemptions)
        .arg(f.threads)
        .arg(mib(double(f.peakKiB)), fixed(double(f.peakKiB) / double(textPeakKiB), 2));
}

// The mappings whose resident size differs most between two programs, largest first.
QString memoryDifferences(const IdleFigures &more, const IdleFigures &less, int rows)
{
    QList<QPair<long, QString>> differences;
    QStringList names = more.residentByMapping.keys() + less.residentByMapping.keys();
    names.removeDuplicates();
    for (const QString &name : names) {
        const long difference = more.residentByMapping.value(name) - less.residentByMapping.value(name);
        if (difference != 0)
            differences.append({difference, name});
    }
    std::sort(differences.begin(), differences.end(),
              [](const auto &a, const auto &b) { return std::abs(a.first) > std::abs(b.first); });
    QString table = QStringLiteral("| mapping | difference |\n|---|---:|\n");
    long shown = 0;
    long total = 0;
    for (qsizetype i = 0; i < differences.size(); ++i) {
        total += differences[i].first;
        if (i < rows) {
            shown += differences[i].first;
            table += QStringLiteral("| `%1` | %2 KiB |\n").arg(differences[i].second).arg(differences[i].first);
        }
    }
    table += QStringLiteral("| everything else | %1 KiB |\n| **all** | **%2 KiB** |\n").arg(total - shown).arg(total);
    return table;
}

// "| name | median | fastest | slowest | peak | failed |" for one program run whole.
QString wholeLine(const QString &name, const WholeSeries &s)
{
    return QStringLiteral("| %1 | %2 ms | %3 ms | %4 ms | %5 | %6 |\n")
        .arg(name, fixed(median(s.wallMs), 1), fixed(minOf(s.wallMs), 1), fixed(maxOf(s.wallMs), 1),
             s.peakKiB.empty() ? QStringLiteral("–") : mib(median(s.peakKiB)))
        .arg(s.failures);
}

QString exchangeSection(const Figures &f)
{
    QString r = QStringLiteral("\n## 1. Exchange\n\n");
    r += QStringLiteral(
             "%1 exchanges of each kind against `SimulatedBoard` on its pseudo-terminal (the board answers %2 ms after "
             "a request, inside the wait), one unmeasured before each series; each figure is the time of the exchange "
             "and of the event-loop turn after it, minus the %3 ms wait. The raw floor is `write(2)` of the 7-byte "
             "request, the same `QThread::msleep(%3)` and one `read(2)` on the same pseudo-terminal. The status area "
             "is a `LinkStatusArea` on a shown window (%4), repainting on the link's `statusChanged`; the log is an "
             "`ExchangeLog` following the link into a file. Over the network the same board is served by ser2net as "
             "raw TCP: the floor is `send(2)`, the same sleep and one `recv(2)` on a plain socket, beside the link on "
             "`socket://`. `QThread::msleep(%3)` alone overshoots by %5 ms (median of %6).\n\n")
             .arg(ExchangeCount)
             .arg(SimulatedBoard::DefaultReplyDelay.count())
             .arg(PioProtocol::ReplyWaitMs)
             .arg(f.platform, fixed(median(f.exchange.sleepOvershootMs), 3))
             .arg(SleepCount);
    r += QStringLiteral("| exchange | median | 90th percentile | 99th percentile | short replies |\n|---|---:|---:|---:|---:|\n");
    r += QStringLiteral("| raw write, sleep, read | %1 |\n").arg(seriesText(f.exchange.raw));
    r += QStringLiteral("| `exchange()` on the link | %1 |\n").arg(seriesText(f.exchange.bare));
    r += QStringLiteral("| and the status area | %1 |\n").arg(seriesText(f.exchange.withStatus));
    r += QStringLiteral("| and the status area and the log | %1 |\n").arg(seriesText(f.exchange.withLog));
    r += QStringLiteral("| raw socket through ser2net: send, sleep, recv | %1 |\n").arg(seriesText(f.exchange.socketRaw));
    r += QStringLiteral("| `exchange()` on the link, `socket://` through the same ser2net | %1 |\n").arg(seriesText(f.exchange.socketLink));
    return r;
}

QString refreshSection(const Figures &f)
{
    QString r = QStringLiteral("\n## 2. Refresh\n\n");
    if (f.onX) {
        r += QStringLiteral(
                 "The real `velunka --port <board>` on a `pio-board-sim` process, under Xvfb. `xclick-frame` (bench/) "
                 "moves the pointer onto the refresh button and clicks it through XTest, as a mouse does; it gives "
                 "every window made after the click a Damage object at once, and stops the clock at the first "
                 "DamageNotify of the window mapped after the click: the confirmation box's first drawing, as the X "
                 "server reports it. It then answers the box with Return and waits for it to go. %1 rounds after 2 "
                 "unmeasured ones. Median %2 ms to the first frame (90th percentile %3 ms, slowest %4 ms); the box's "
                 "window is mapped %5 ms after the click (median) and first drawn %6 ms after it is mapped (median). "
                 "%7 ms are the panel's fixed waits (%8 ms exchange, %9 ms settle).")
                 .arg(f.click.toFrameMs.size())
                 .arg(fixed(median(f.click.toFrameMs), 1), fixed(percentile(f.click.toFrameMs, 90), 1), fixed(maxOf(f.click.toFrameMs), 1),
                      fixed(median(f.click.toMappedMs), 1), fixed(median(f.click.mappedToFrameMs), 1))
                 .arg(RefreshFixedWaitsMs)
                 .arg(PioProtocol::ReplyWaitMs)
                 .arg(PioProtocol::RefreshSettleMs);
        if (!f.click.failure.isEmpty())
            r += QStringLiteral(" Failure: %1.").arg(f.click.failure);
        r += QStringLiteral("\n\n");
    } else {
        r += QStringLiteral("No X server could be started, so there is no real click figure.\n\n");
    }
    r += QStringLiteral(
             "Beside it, in-process (what the soak run sees, %1): `QTest::mouseClick` on `PIOAusgabeX` to the box's "
             "`QEvent::Show`, %2 clicks: median %3 ms (99th percentile %4 ms); the box's window exposed after %5 ms "
             "(median). Failed clicks: %6.\n")
             .arg(f.platform)
             .arg(RefreshCount)
             .arg(fixed(median(f.refreshInProcess.toShownMs), 1), fixed(percentile(f.refreshInProcess.toShownMs, 99), 1),
                  fixed(median(f.refreshInProcess.toExposedMs), 1))
             .arg(f.refreshInProcess.failures);
    return r;
}

QString startupSection(const Figures &f)
{
    QString r = QStringLiteral("\n## 3. Start-up\n\n");
    r += QStringLiteral(
             "Wall time from just before the driver starts the process (so fork, exec and dynamic loading count) to "
             "the program's first window exposed and painted (%1), read on the program's side from "
             "`CLOCK_MONOTONIC`. %2 runs of each program, interleaved, after one unmeasured round. `panel` is "
             "`bench-startup-panel`: `Form1` and `start()` as in velunka, port 3 opened on a `pio-board-sim` process "
             "before the window is first shown; the yardstick is `bench-startup-minimal --text`, a window of the "
             "panel's size with one `QLabel` in the default font; the empty window is there for comparison.\n\n")
             .arg(f.platform)
             .arg(StartupCount);
    const double emptyStart = median(f.startup[StartupEmpty].shownMs);
    const double textStart = median(f.startup[StartupText].shownMs);
    const double panelStart = median(f.startup[StartupPanel].shownMs);
    r += QStringLiteral("| program | median | ratio to text window | fastest | slowest |");
    for (const QString &phase : PhaseNames)
        r += QStringLiteral(" %1 |").arg(phase);
    r += QStringLiteral(" peak resident when shown |\n|---|---:|---:|---:|---:|");
    for (qsizetype i = 0; i < PhaseNames.size(); ++i)
        r += QStringLiteral("---:|");
    r += QStringLiteral("---:|\n");
    int failures = 0;
    for (std::size_t k = 0; k < f.startupPrograms.size(); ++k) {
        const StartupFigures &s = f.startup[k];
        r += QStringLiteral("| %1 | %2 ms | %3× | %4 ms | %5 ms |")
                 .arg(f.startupPrograms[k].name, fixed(median(s.shownMs), 1), fixed(median(s.shownMs) / textStart, 2),
                      fixed(minOf(s.shownMs), 1), fixed(maxOf(s.shownMs), 1));
        for (const auto &phase : s.phaseMs)
            r += QStringLiteral(" %1 |").arg(fixed(median(phase), 1));
        r += QStringLiteral(" %1 |\n").arg(mib(median(s.peakKiB)));
        failures += s.failures;
    }
    r += QStringLiteral(
             "\nWhere the time goes (medians of each phase, so they need not add up): before main = fork, exec and "
             "dynamic loading; font database = Qt's font database filled (`QFontDatabase::families()`, called by "
             "the panel's and the text window's bench programs just before building the window, work the "
             "`Form1` constructor and the label would otherwise do; the empty window draws no text and never "
             "fills it); window built = the `Form1` constructor (the yardsticks' `QWidget` and `QLabel`); "
             "start/show = `Form1::start()`: port 3 opened, then the window polished and shown (`show()` for the "
             "yardsticks); first paint = the first expose handled and painted, the channel buttons' captions drawn. "
             "The panel takes %1 ms (median) against the text window's %2 ms (%3×) and the empty window's %4 ms. "
             "The box: mapped to first frame %5 ms (section 2). Failed runs: %6.\n")
             .arg(fixed(panelStart, 1), fixed(textStart, 1), fixed(panelStart / textStart, 2), fixed(emptyStart, 1),
                  fixed(median(f.click.mappedToFrameMs), 1))
             .arg(failures);
    return r;
}

QString idleSection(const Figures &f)
{
    QString r = QStringLiteral("\n## 4. Idle and 5. memory\n\n");
    if (f.idle.empty() || !f.onX)
        return r + QStringLiteral("Not measured: no X server.\n");
    r += QStringLiteral(
             "The real velunka on three `pio-board-sim` processes: on a local port, on a local port with `--log`, and "
             "with `--port socket://127.0.0.1:<port>` through Debian's ser2net (raw TCP) serving the third board; "
             "beside them the empty window and the text window; all started and left alone. %1 ms after they were "
             "shown the driver reads `/proc/<pid>`, waits %2 s and reads again (\"before\"); then it clicks each "
             "velunka's refresh button once through XTest, and after another %1 ms measures another %2 s "
             "(\"after\"). CPU time: the scheduler's run time summed over the threads, beside utime + stime in clock "
             "ticks; wake-ups: voluntary context switches summed over the threads. Peak resident memory: `VmHWM`.")
             .arg(IdleSettleMs)
             .arg(IdleWindowMs / 1000);
    if (!f.idleSocketFailure.isEmpty())
        r += QStringLiteral(" No velunka on socket:// was measured: %1.").arg(f.idleSocketFailure);
    r += QStringLiteral("\n\n| program | idle window | CPU time (run time) | utime + stime | wake-ups | preemptions | threads | VmHWM | ratio to text window |\n"
                        "|---|---|---:|---:|---:|---:|---:|---:|---:|\n");
    const long textPeak = f.idleRow(IdleRole::TextWindow).before.peakKiB;
    for (std::size_t k = 0; k < f.idle.size(); ++k) {
        const IdleProgram &program = f.idlePrograms[k];
        r += idleLine(program.name, "before", f.idle[k].before, textPeak);
        r += idleLine(program.name, program.isPanel() ? "after a refresh" : "later", f.idle[k].after, textPeak);
    }
    r += QStringLiteral("\nWhere velunka's resident memory goes beyond the text window's, by mapping "
                        "(`/proc/<pid>/smaps`, Rss, at the end of the first idle window):\n\n");
    r += memoryDifferences(f.idleRow(IdleRole::Panel).before, f.idleRow(IdleRole::TextWindow).before, 16);
    return r;
}

QString cliSection(const Figures &f)
{
    QString r = QStringLiteral("\n## 6. velunka-cli read\n\n");
    r += QStringLiteral(
             "`velunka-cli read --port <board>` beside `raw-read <board> %1 %2` (bench/raw-read.c: plain C on libc "
             "alone, which opens the device with `O_RDWR | O_NOCTTY`, sets it raw at 57600 8N1, writes the all-off "
             "request, sleeps %1 ms with `nanosleep`, reads once, closes and ends with 0 if 8 bytes came), on the same "
             "`pio-board-sim` process, %3 runs of each in turns after one unmeasured pair, each started with "
             "`posix_spawn` and reaped with `waitpid`: wall time from just before the spawn to the reaping (fork, "
             "exec, dynamic loading, opening the port, one exchange with its %1 ms wait, closing). Peak resident "
             "memory: `ru_maxrss` of %4 more runs of each started by `peak-of`, a small starter, since a child's "
             "`ru_maxrss` keeps the resident size of the process that forked it.\n\n")
             .arg(PioProtocol::ReplyWaitMs)
             .arg(QString::fromLatin1(PioRequest::allOff().bytes().toHex()))
             .arg(CliReadCount)
             .arg(CliPeakCount);
    r += QStringLiteral("| program | median | fastest | slowest | peak resident (median) | failed runs |\n|---|---:|---:|---:|---:|---:|\n");
    r += wholeLine(QStringLiteral("`velunka-cli read`"), f.cliRead.cli);
    r += wholeLine(QStringLiteral("`raw-read`"), f.cliRead.raw);
    r += wholeLine(QStringLiteral("`raw-exchange`, one exchange"), f.cliRead.exchange);
    r += wholeLine(QStringLiteral("`py-read.py` (pyserial)"), f.cliRead.python);
    r += QStringLiteral(
             "\nIn the same turns: `raw-exchange <board> 1 0 %1 %2` (bench/raw-exchange.c: the same as raw-read, but "
             "it reads with `poll` until the 8 bytes are in, at most %1 ms) and `/usr/bin/python3 py-read.py <board> %1 "
             "%2` (bench/py-read.py: pyserial opens the port at 57600 8N1, writes the request and reads 8 bytes with a "
             "%1 ms time-out). Neither is measured for memory.\n")
             .arg(PioProtocol::ReplyWaitMs)
             .arg(QString::fromLatin1(PioRequest::allOff().bytes().toHex()));
    return r;
}

QString planSection(const Figures &f)
{
    QString r = QStringLiteral("\n## 7. A test plan of %1 read steps\n\n").arg(PlanReadSteps);
    QStringList requests;
    for (const int count : f.plan.requests)
        requests << QString::number(count);
    r += QStringLiteral(
             "`velunka-cli test <plan> --port <board>` on a plan of %1 steps, each of which only reads and expects the "
             "inputs the `pio-board-sim` process is started with (no `within`, so each reads once), written into a "
             "temporary folder; %2 runs after one unmeasured one, started with `posix_spawn` and reaped with "
             "`waitpid`. The yardstick is the run's fixed waits: the requests the board received during the run, "
             "counted in the board's own log of requests, times the %3 ms reply wait. The plan must send %4 (one for "
             "each read step, and the all-off request that ends every run); the board counted %5 in the measured runs. "
             "The plan has no `wait` step, no pulse and no `within`, the only other waits a plan run makes, so there "
             "is no other fixed wait. Median %6 ms against %7 ms of fixed waits (%8×), fastest %9 ms")
             .arg(PlanReadSteps)
             .arg(PlanRunCount)
             .arg(PioProtocol::ReplyWaitMs)
             .arg(f.plan.plannedRequests)
             .arg(requests.isEmpty() ? QStringLiteral("none") : requests.join(QStringLiteral(", ")))
             .arg(fixed(median(f.plan.wallMs), 1), fixed(median(f.plan.fixedWaitsMs), 1),
                  fixed(median(f.plan.wallMs) / median(f.plan.fixedWaitsMs), 2), fixed(minOf(f.plan.wallMs), 1));
    r += QStringLiteral(", slowest %1 ms; failed runs: %2.").arg(fixed(maxOf(f.plan.wallMs), 1)).arg(f.plan.failures);
    r += QStringLiteral(" Before each run, in turns with it, `raw-exchange <board> %1 0 %2 <request>` made the same %1 "
                        "exchanges in one process, back to back: median %3 ms (velunka-cli %4×); and `raw-exchange "
                        "<board> %1 %5 %2 <request>` the same with %5 ms from request to request, as velunka-cli keeps "
                        "them: median %6 ms.")
             .arg(f.plan.plannedRequests)
             .arg(PioProtocol::ReplyWaitMs)
             .arg(fixed(median(f.plan.rawMs), 1), fixed(median(f.plan.wallMs) / median(f.plan.rawMs), 2))
             .arg(PioProtocol::RequestGapMs)
             .arg(fixed(median(f.plan.rawGapMs), 1));
    if (!f.plan.failure.isEmpty())
        r += QStringLiteral(" Not measured: %1.").arg(f.plan.failure);
    return r + QLatin1Char('\n');
}

QString stationKeySection(const Figures &f)
{
    const StationKeyFigures &k = f.stationKeys;
    QString r = QStringLiteral("\n## 11. Typing into the station's window while its sockets run\n\n");
    r += QStringLiteral("The real `velunka-station <plan> --port <board 1> … --port <board %1>` on %1 `pio-board-sim` "
                        "processes, under Xvfb with the accessibility bus on. `xkey-frame` (bench/) gives the window the "
                        "keyboard and presses a key through XTest, as a keyboard or a barcode scanner does, and stops the "
                        "clock at the first DamageNotify whose area lies over the focused field (found on the accessibility "
                        "bus by its name, \"Seriennummer Nest N\", where a screen reader finds it). %2 keys into socket 1's "
                        "field with the station idle; then four units are scanned in a row (each socket starts a plan of "
                        "%3 read steps) and %2 keys go into socket %1's field while all four run. Idle: median %4 ms, 90th "
                        "percentile %5 ms; running: median %6 ms, 90th percentile %7 ms, maximum %8 ms. Every socket was "
                        "still running when the last key was timed: %9.")
             .arg(StationKeySockets)
             .arg(StationKeyCount)
             .arg(StationKeyPlanSteps)
             .arg(fixed(median(k.idleMs), 1), fixed(percentile(k.idleMs, 90), 1), fixed(median(k.runningMs), 1),
                  fixed(percentile(k.runningMs, 90), 1), fixed(maxOf(k.runningMs), 1),
                  k.runsOutlasted ? QStringLiteral("yes") : QStringLiteral("no"));
    if (!k.failure.isEmpty())
        r += QStringLiteral(" Not measured: %1.").arg(k.failure);
    return r + QLatin1Char('\n');
}

QString stationSection(const Figures &f)
{
    const StationFigures &s = f.stations;
    QString r = QStringLiteral("\n## 10. The same plan on a station\n\n");
    r += QStringLiteral("`velunka-cli test <plan> --port <board 1> … --port <board N>`: the plan of section 7 on N "
                        "`pio-board-sim` processes at once, one socket (a thread with its own link) each, in turns with "
                        "the same plan on one board (`--port <board>` once, the run without a station); %1 runs of each "
                        "after one unmeasured round, started through `peak-of`, whose `wait4` gives the program's CPU time "
                        "(user and system) and peak resident memory. A run makes %2 exchanges per socket (one per read "
                        "step and the all-off). One board: median %3 ms, %4 ms of CPU per exchange, peak %5 MiB; failed "
                        "runs: %6.")
             .arg(StationRunCount)
             .arg(s.exchangesPerSocket)
             .arg(fixed(median(s.one.wallMs), 1), fixed(median(s.one.cpuMsPerExchange), 3), fixed(median(s.one.peakKiB) / 1024.0, 1))
             .arg(s.one.failures);
    for (const StationRunFigures &station : s.stations)
        r += QStringLiteral(" %1 boards: median %2 ms (%3×), %4 ms of CPU per exchange (%5×), peak %6 MiB; failed runs: %7.")
                 .arg(station.sockets)
                 .arg(fixed(median(station.wallMs), 1), fixed(median(station.wallMs) / median(s.one.wallMs), 2),
                      fixed(median(station.cpuMsPerExchange), 3), fixed(median(station.cpuMsPerExchange) / median(s.one.cpuMsPerExchange), 2),
                      fixed(median(station.peakKiB) / 1024.0, 1))
                 .arg(station.failures);
    if (!s.failure.isEmpty())
        r += QStringLiteral(" Not measured: %1.").arg(s.failure);
    return r + QLatin1Char('\n');
}

QString longPlanSection(const Figures &f)
{
    QString r = QStringLiteral("\n## 8. A test plan of %1 `wait: 0` steps, with a JUnit file\n\n").arg(LongPlanSteps);
    r += QStringLiteral("`velunka-cli test <plan> --port <board>` on a plan of %1 steps that do nothing but a wait of 0 ms, "
                        "with `--junit <file>` and without, in turns; %2 runs of each after one unmeasured pair, started with "
                        "`posix_spawn` and reaped with `waitpid`. The JUnit file is kept current during the run; this is "
                        "what that costs on a long plan. Median %3 ms with the JUnit file, %4 ms without (fastest %5 and %6 ms); "
                        "failed runs: %7.")
             .arg(LongPlanSteps)
             .arg(LongPlanRunCount)
             .arg(fixed(median(f.longPlan.withJunitMs), 1), fixed(median(f.longPlan.withoutMs), 1), fixed(minOf(f.longPlan.withJunitMs), 1),
                  fixed(minOf(f.longPlan.withoutMs), 1))
             .arg(f.longPlan.failures);
    if (!f.longPlan.failure.isEmpty())
        r += QStringLiteral(" Not measured: %1.").arg(f.longPlan.failure);
    return r + QLatin1Char('\n');
}

// Where each figure's margin over its yardstick goes, from the figures above.
QString marginsSection(const Figures &f)
{
    const auto &p = f.startup[StartupPanel].phaseMs;
    const auto &t = f.startup[StartupText].phaseMs;
    QStringList phaseDifferences;
    for (qsizetype i = 0; i < PhaseNames.size(); ++i)
        phaseDifferences << QStringLiteral("%1 %2").arg(PhaseNames[i], signedMs(median(p[std::size_t(i)]) - median(t[std::size_t(i)]), 1));
    const double bare = median(f.exchange.bare.overheadMs);
    const double raw = median(f.exchange.raw.overheadMs);
    const double status = median(f.exchange.withStatus.overheadMs);
    const double planWall = median(f.plan.wallMs);
    const double planWaits = median(f.plan.fixedWaitsMs);
    QString r = QStringLiteral("\n## Where the time goes\n\n");
    r += QStringLiteral(
             "- Refresh: of the click's %1 ms to the box's first frame, %2 ms are the fixed waits; %3 ms more pass "
             "before the box's window is mapped and %4 ms from its mapping to its first frame.\n"
             "- Exchange (medians): the link alone %5 against the raw floor; the status area's repaint %6 against "
             "the link alone; the log %7 against the status area without it.\n"
             "- Start-up: the panel against the text window, phase by phase (medians): %8.\n")
             .arg(fixed(median(f.click.toFrameMs), 1))
             .arg(RefreshFixedWaitsMs)
             .arg(fixed(median(f.click.toMappedMs) - RefreshFixedWaitsMs, 1), fixed(median(f.click.mappedToFrameMs), 1),
                  signedMs(bare - raw), signedMs(status - bare), signedMs(median(f.exchange.withLog.overheadMs) - status),
                  phaseDifferences.join(QStringLiteral(", ")));
    r += QStringLiteral(
             "- velunka-cli read: %1 beyond its %2 ms wait, whole process; raw-read %3; velunka-cli %4 against "
             "raw-read (medians).\n"
             "- Test plan: %5 beyond its fixed waits, %6 for each request (medians).\n")
             .arg(signedMs(median(f.cliRead.cli.wallMs) - PioProtocol::ReplyWaitMs, 1))
             .arg(PioProtocol::ReplyWaitMs)
             .arg(signedMs(median(f.cliRead.raw.wallMs) - PioProtocol::ReplyWaitMs, 1),
                  signedMs(median(f.cliRead.cli.wallMs) - median(f.cliRead.raw.wallMs), 1), signedMs(planWall - planWaits, 1),
                  signedMs((planWall - planWaits) / (planWaits / PioProtocol::ReplyWaitMs), 2));
    r += QStringLiteral(
        "\nWhat was changed in the panel against the goals, what was tried and left, and what holds the remaining "
        "goals is written by hand in [WORK.md](WORK.md).\n");
    return r;
}

QString queryLine(const QString &question, const QueryFigures &q)
{
    return QStringLiteral("| %1 | %2 ms | %3 ms | %4 ms | %5 |\n")
        .arg(question, fixed(median(q.programMs), 1), fixed(median(q.versionMs), 1), fixed(median(q.toolMs), 1),
             q.failure.isEmpty() ? QString::number(q.failures) : QStringLiteral("%1 (%2)").arg(q.failures).arg(q.failure));
}

// The statements as the tool was given them, for the reader to run again.
QString statementsText(const QueryFigures &q)
{
    QString text;
    for (const ResultsSql::Statement &statement : q.statements) {
        QStringList values;
        for (const QVariant &value : statement.values)
            values << sqlLiteral(value).value_or(QStringLiteral("?"));
        text += QStringLiteral("\n```sql\n%1\n```\nwith the values %2.\n").arg(statement.text.trimmed(), values.isEmpty() ? QStringLiteral("(none)") : values.join(QStringLiteral(", ")));
    }
    return text;
}

QString resultsSection(const Figures &f)
{
    const ResultsFigures &r = f.results;
    QString s = QStringLiteral("\n## 9. The results database\n\n");
    std::vector<double> differences;
    for (std::size_t k = 0; k < std::min(r.recordedMs.size(), r.unrecordedMs.size()); ++k)
        differences.push_back(r.recordedMs[k] - r.unrecordedMs[k]);
    s += QStringLiteral(
             "**Keeping a run.** `velunka-cli test <plan> --port <board>` on a plan of %1 read steps on a `pio-board-sim` "
             "process, with `XDG_DATA_HOME` a fresh temporary folder, so that every run is kept in "
             "`$XDG_DATA_HOME/velunka/results.sqlite`, the default; beside the same run with `--results none`. %2 runs of "
             "each in turns after one unmeasured pair, which made the file; spawned and reaped as in section 6. Median "
             "%3 ms kept, %4 ms not kept (%5; the median of the pairs' differences %6); the file held %7 runs afterwards; "
             "failed runs: %8.")
             .arg(RecordingPlanSteps)
             .arg(RecordingRunCount)
             .arg(fixed(median(r.recordedMs), 1), fixed(median(r.unrecordedMs), 1),
                  signedMs(median(r.recordedMs) - median(r.unrecordedMs), 1), signedMs(median(differences), 1))
             .arg(r.recordedRuns)
             .arg(r.recordingFailures);
    if (!r.recordingFailure.isEmpty())
        s += QStringLiteral(" Not measured: %1.").arg(r.recordingFailure);
    s += QStringLiteral("\n\n");

    s += QStringLiteral(
             "**A database of %1 runs**, made by the bench in a SQLite file of its own: the product's tables "
             "(`ResultsSchema::bringUpToDate`), then one transaction of two `INSERT … SELECT` over recursive CTEs: runs of "
             "three plans at four stations, spread evenly over the %2 days before the newest (started an hour before the "
             "bench's run), every 17th run a retest of the unit of the run before it, which failed, and one run in 53 "
             "failed without a retest; %3 steps each, a failed run's steps skipped after the one that failed. %4 runs and "
             "%5 steps, made in %6 s.")
             .arg(grouped(DatabaseRuns))
             .arg(DatabaseDays)
             .arg(DatabaseStepsPerRun)
             .arg(grouped(r.database.runs), grouped(r.database.steps))
             .arg(fixed(r.database.ms / 1000.0, 1));
    if (!r.database.failure.isEmpty())
        s += QStringLiteral(" Not made: %1.").arg(r.database.failure);
    s += QStringLiteral(
             "\n\n**Questions.** `velunka-cli results --unit %1` (the unit with the most runs, the one tested last of those) "
             "and `velunka-cli yield --since %2` (a week before the newest run's day), with `--results sqlite:<file>`, each "
             "a whole process as in section 6, beside `velunka-cli --version` (the program's start and end, no database) "
             "and beside the database tool's own clock on the statements the results library runs for the same question, "
             "taken from the library with their values: `sqlite3 <file>` with `.timer on` (its \"Run Time: real\" line, "
             "in whole milliseconds), the values given with `.parameter set`. The three in turns, %3 rounds after an "
             "unmeasured one; medians. The goal: velunka-cli within `--version` plus %4 times the tool's time.\n\n"
             "On PostgreSQL: a PostgreSQL 15 server that the bench starts in a temporary folder (initdb and pg_ctl, as "
             "`nobody` under root; fsync off), reached on its unix socket; the product's tables made through Qt's "
             "PostgreSQL driver and the same runs and steps copied in from CSV files that sqlite3 wrote of the SQLite "
             "file (`\\copy` in one transaction, then `ANALYZE`: %5 s). The same two questions with "
             "`--results postgresql://…`, beside psql's `\\timing` of the same statements, each prepared and executed with "
             "its values as literals, as Qt's PostgreSQL driver sends a prepared query (`PREPARE`, then `EXECUTE`; the two "
             "times added).")
             .arg(r.unit, r.since)
             .arg(QueryRunCount)
             .arg(fixed(QueryToolTimeFactor, 1))
             .arg(fixed(r.postgresCopyMs / 1000.0, 1));
    if (!r.postgresFailure.isEmpty())
        s += QStringLiteral(" Not measured: %1.").arg(r.postgresFailure);
    s += QStringLiteral("\n\n| question | velunka-cli | `--version` | the tool's own time | failed runs |\n|---|---:|---:|---:|---|\n");
    s += queryLine(QStringLiteral("`results --unit`, SQLite; sqlite3"), r.sqliteRuns);
    s += queryLine(QStringLiteral("`yield --since`, SQLite; sqlite3"), r.sqliteYield);
    s += queryLine(QStringLiteral("`results --unit`, PostgreSQL; psql"), r.postgresRuns);
    s += queryLine(QStringLiteral("`yield --since`, PostgreSQL; psql"), r.postgresYield);
    s += QStringLiteral("\nThe statements of `results --unit` in SQLite:\n") + statementsText(r.sqliteRuns);
    s += QStringLiteral("\nThe statements of `yield --since` in SQLite:\n") + statementsText(r.sqliteYield);

    s += QStringLiteral(
             "\n**Forwarding.** A station's SQLite file of %1 runs (%2 steps) of the last day, made as above, each "
             "waiting in `forward_queue` for the server. Before each round a copy of it becomes the station's file "
             "(`$XDG_DATA_HOME/velunka/results.sqlite`) and the server has a fresh database with the product's tables "
             "and no rows. `velunka-cli results sync --results postgresql://…` as a whole process, beside `psql -f "
             "<script>` as a whole process: `\\copy` of the same runs and steps from CSV files (written from the "
             "station's file by sqlite3 beforehand) in one transaction into another fresh database of the same tables. "
             "After each, the server is checked to hold the %1 runs and %2 steps. %3 rounds in turns after an "
             "unmeasured one: median %4 ms for velunka-cli, %5 ms for psql (fastest %6 and %7 ms); failed rounds: %8.")
             .arg(grouped(r.station.runs), grouped(r.station.steps))
             .arg(ForwardRoundCount)
             .arg(fixed(median(r.syncMs), 1), fixed(median(r.copyMs), 1), fixed(minOf(r.syncMs), 1), fixed(minOf(r.copyMs), 1))
             .arg(r.forwardFailures);
    if (!r.forwardFailure.isEmpty())
        s += QStringLiteral(" Failure: %1.").arg(r.forwardFailure);
    return s + QLatin1Char('\n');
}

QString lockFileSection(const Figures &f)
{
    return QStringLiteral("\n## 8. Lock files\n\n"
                          "Lock files for the boards' devices left in /var/lock and /run/lock after the real-click run "
                          "(velunka ended with SIGTERM): %1; after the start-up runs: %2; after the idle run (ended with "
                          "SIGTERM): %3.\n")
        .arg(f.click.lockFilesLeft)
        .arg(f.startupLockFilesLeft)
        .arg(f.idleLockFilesLeft);
}

} // namespace

QString report(const Figures &f, const std::vector<Goal> &goals, const RunFacts &facts)
{
    QString r;
    r += QStringLiteral("# Velunka benchmarks\n\n");
    r += QStringLiteral("Made by %1 on %2 (UTC). Written by the program; run `make bench` to make them again.\n\n").arg(facts.command, facts.date);
    r += QStringLiteral("Machine: %1, %2 cores, %3 GiB memory; %4; Qt %5; %6 build. Programs measured on: %7. "
                        "Load average when the run began: %8; when it ended: %9.\n\n")
             .arg(facts.machine.cpu)
             .arg(facts.machine.cores)
             .arg(fixed(facts.machine.memoryGiB, 1), facts.machine.kernel, QString::fromLatin1(qVersion()),
                  QStringLiteral(VELUNKA_BUILD_TYPE), f.platform, f.loadAtStart, f.loadAtEnd);
    r += goalTable(goals);
    if (f.stationKeysOnly)
        return r + stationKeySection(f);
    if (f.resultsOnly)
        return r + resultsSection(f);
    r += exchangeSection(f);
    r += refreshSection(f);
    r += startupSection(f);
    r += idleSection(f);
    r += cliSection(f);
    r += planSection(f);
    r += longPlanSection(f);
    r += stationSection(f);
    r += stationKeySection(f);
    r += lockFileSection(f);
    r += resultsSection(f);
    r += marginsSection(f);
    return r;
}

QString readmeTable(const Figures &f, const std::vector<Goal> &goals, const RunFacts &facts)
{
    return QStringLiteral("Measured on %1 (%2 cores, Qt %3, %4), %5, load average %6 at the end:\n\n")
               .arg(facts.machine.cpu.section(QLatin1Char(' '), 0, 1))
               .arg(facts.machine.cores)
               .arg(QString::fromLatin1(qVersion()), f.platform, facts.date, f.loadAtEnd)
           + goalTable(goals);
}

bool writeReadmeTable(const QString &path, const QString &table)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QString text = QString::fromUtf8(file.readAll());
    file.close();
    const qsizetype begin = text.indexOf(ReadmeBegin);
    const qsizetype end = text.indexOf(ReadmeEnd);
    if (begin < 0 || end < begin)
        return false;
    text.replace(begin + ReadmeBegin.size(), end - begin - ReadmeBegin.size(), QLatin1Char('\n') + table);
    return writeText(path, text);
}

bool writeText(const QString &path, const QString &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    file.write(text.toUtf8());
    return true;
}
