/*
 * Makes one run of the bench and collects every measurement into a Figures. The run's parts decide
 * whether it makes only the station key presses, only the results database, or the whole sequence.
 * The whole sequence starts three simulated boards behind links in a temporary folder and hands
 * their links to the measurements that need a board. It stops the boards at the end. Measurements
 * that need X are skipped or given a failure text when there is no display, and the load average
 * is read before and after.
 */
#include "bench/benchrun.h"

#include "bench/benchenvironment.h"
#include "bench/benchprocesses.h"
#include "bench/benchstats.h"
#include "tests/support/ser2netfixture.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// The report's section numbers, of its nine measurements.
void announce(const char *sections, const QString &what)
{
    // The flush makes the progress line show at once even when stdout is piped, before a long
    // measurement holds the process.
    std::printf("%s/9 %s ...\n", sections, qPrintable(what));
    std::fflush(stdout);
}

// Used both by the results-only run and as section 9 of the whole run.
void measureResults(Figures &f, const QString &here)
{
    announce("9", QStringLiteral("results database: %1 runs of velunka-cli test recorded and not, in turns; %2 runs in SQLite and "
                                 "PostgreSQL asked %3 times each; %4 waiting runs forwarded %5 times")
                      .arg(RecordingRunCount)
                      .arg(DatabaseRuns)
                      .arg(QueryRunCount)
                      .arg(ForwardRuns)
                      .arg(ForwardRoundCount));
    f.results = benchResults(here);
}

void measureStationKeys(Figures &f, const QString &here)
{
    // Both an X display and a session bus are needed; without them the failure text tells the
    // report why the section is empty.
    if (!f.onX || !f.sessionBus) {
        f.stationKeys.failure = QStringLiteral("no X server with a session bus");
        return;
    }
    announce("11", QStringLiteral("station: %1 key presses into a field with the station idle, then %1 while %2 sockets run")
                       .arg(StationKeyCount)
                       .arg(StationKeySockets));
    f.stationKeys = benchStationKeys(here);
}

} // namespace

// idlePrograms and idle are parallel, entry k of one matching entry k of the other; bounding by
// both sizes covers an idle vector that was never filled.
const IdleRow &Figures::idleRow(IdleRole role) const
{
    // Static, so the reference returned when no role matches stays valid after the call, e.g. for
    // PanelOnSocket when ser2net did not start.
    static const IdleRow none;
    for (std::size_t k = 0; k < idlePrograms.size() && k < idle.size(); ++k)
        if (idlePrograms[k].role == role)
            return idle[k];
    return none;
}

Figures measure(const QString &here, const XSession &x, BenchParts parts)
{
    Figures f;
    // An empty display or bus address means the session has none.
    f.onX = !x.display.isEmpty();
    f.sessionBus = !x.busAddress.isEmpty();
    f.platform = f.onX ? QStringLiteral("xcb on Xvfb %1%2").arg(x.display, f.sessionBus ? QStringLiteral(", with a session bus") : QStringLiteral(", no session bus"))
                       : QStringLiteral("offscreen");
    // Every return path below also reads loadAtEnd, so both loads are always set.
    f.loadAtStart = loadAverage();
    if (parts == BenchParts::StationKeysOnly) {
        f.stationKeysOnly = true;
        measureStationKeys(f, here);
        f.loadAtEnd = loadAverage();
        return f;
    }
    if (parts == BenchParts::ResultsOnly) {
        f.resultsOnly = true;
        measureResults(f, here);
        f.loadAtEnd = loadAverage();
        return f;
    }

    // Sections 1 and 2 in-process need no board, so they run before any board is started and
    // survive a board failure.
    announce("1", QStringLiteral("exchange: %1 exchanges each: raw, link, with the status area, with the log, on socket://").arg(ExchangeCount));
    f.exchange = benchExchange();

    announce("2", QStringLiteral("refresh: %1 QTest clicks in-process").arg(RefreshCount));
    f.refreshInProcess = benchRefresh();

    // The boards' links live in this folder, which is removed when measure returns.
    QTemporaryDir folder;
    QProcess board, logBoard, socketBoard;
    // Each board gets its own link name so the three run side by side; an empty link means the
    // board did not start.
    const QString boardLink = startBoard(board, here, folder.filePath(QStringLiteral("ttyS2")));
    const QString logBoardLink = startBoard(logBoard, here, folder.filePath(QStringLiteral("ttyS3")));
    const QString socketBoardLink = startBoard(socketBoard, here, folder.filePath(QStringLiteral("ttyS4")));
    // Only the exchange and in-process refresh figures are kept.
    if (boardLink.isEmpty() || logBoardLink.isEmpty() || socketBoardLink.isEmpty()) {
        f.boardFailure = true;
        return f;
    }

    if (f.onX) {
        announce("2", QStringLiteral("refresh: %1 X clicks on velunka's refresh button").arg(ClickCount));
        f.click = benchClick(here, boardLink, folder.path());
    } else {
        f.click.failure = QStringLiteral("no X server");
    }

    // The order must stay that of StartupIndex, which names these entries by position.
    f.startupPrograms = {
        {QStringLiteral("panel"), here + QStringLiteral("/bench-startup-panel"), {QStringLiteral("--link"), boardLink}},
        {QStringLiteral("empty window"), here + QStringLiteral("/bench-startup-minimal"), {}},
        {QStringLiteral("window with one line of text"), here + QStringLiteral("/bench-startup-minimal"), {QStringLiteral("--text")}},
        {QStringLiteral("panel, board in-process"), here + QStringLiteral("/bench-startup-panel"), {QStringLiteral("--own-board")}},
    };
    announce("3", QStringLiteral("start-up: %1 runs of each program, interleaved").arg(StartupCount));
    f.startup = benchStartup(f.startupPrograms);
    // Counted again after the idle runs.
    f.startupLockFilesLeft = lockFilesFor(folder.path());

    // Integer division to whole seconds.
    announce("4 and 5", QStringLiteral("idle and memory: twice %1 s of idling, a refresh between").arg(IdleWindowMs / 1000));
    QTemporaryDir logFolder;
    const QString velunka = here + QStringLiteral("/velunka");
    // The panel with a log gets its own board so the two panels never share a port.
    f.idlePrograms = {
        {IdleRole::Panel, QStringLiteral("velunka"), velunka, {QStringLiteral("--port"), boardLink}},
        {IdleRole::PanelWithLog, QStringLiteral("velunka --log"), velunka,
         {QStringLiteral("--port"), logBoardLink, QStringLiteral("--log"), logFolder.filePath(QStringLiteral("exchanges.log"))}},
    };
    // The third board behind Debian's ser2net, as a rig's small machine serves its board.
    Ser2NetFixture server(QFileInfo(socketBoardLink).symLinkTarget(), Ser2NetFixture::Mode::Raw);
    // ser2net is given the link's target, the board's device itself, not the link in the folder.
    if (server.start())
        f.idlePrograms.push_back({IdleRole::PanelOnSocket, QStringLiteral("velunka on socket://"), velunka, {QStringLiteral("--port"), server.url()}});
    else
        f.idleSocketFailure = QStringLiteral("ser2net did not start: ") + server.log().trimmed();
    // The windows come after the optional socket row, so their positions shift; readers find rows
    // through idleRow by role.
    f.idlePrograms.push_back({IdleRole::EmptyWindow, QStringLiteral("empty window"), here + QStringLiteral("/bench-startup-minimal"), {}});
    f.idlePrograms.push_back({IdleRole::TextWindow, QStringLiteral("window with one line of text"), here + QStringLiteral("/bench-startup-minimal"), {QStringLiteral("--text")}});
    // Without X, one unmeasured row per program keeps idle as long as idlePrograms.
    if (f.onX)
        f.idle = benchIdle(here, f.idlePrograms);
    else
        f.idle.resize(f.idlePrograms.size());
    // Stopped before the lock files are counted.
    server.stop();
    f.idleLockFilesLeft = lockFilesFor(folder.path());

    announce("6", QStringLiteral("cli: %1 runs each of velunka-cli read, raw-read, raw-exchange and py-read, in turns").arg(CliReadCount));
    f.cliRead = benchCliRead(here, boardLink);

    announce("7", QStringLiteral("test plan: %1 runs of velunka-cli test on %2 read steps").arg(PlanRunCount).arg(PlanReadSteps));
    f.plan = benchPlan(here);
    announce("8", QStringLiteral("long test plan: %1 runs of velunka-cli test on %2 `wait: 0` steps, with --junit and without, in turns")
                      .arg(LongPlanRunCount)
                      .arg(LongPlanSteps));
    f.longPlan = benchLongPlanJunit(here);
    // Section 9 falls between 8 and 10 in the whole run.
    measureResults(f, here);
    // StationSizes holds the two board counts measured beside the single board.
    announce("10", QStringLiteral("stations: %1 runs each of velunka-cli test on %2 read steps on one board and on %3 and %4 boards at once, in turns")
                      .arg(StationRunCount)
                      .arg(PlanReadSteps)
                      .arg(StationSizes[0])
                      .arg(StationSizes[1]));
    f.stations = benchStations(here);
    // Last, while the boards still run; it checks X and the bus itself.
    measureStationKeys(f, here);

    // The boards are stopped only after every measurement that uses their links.
    stop(board);
    stop(logBoard);
    stop(socketBoard);
    f.loadAtEnd = loadAverage();
    return f;
}
