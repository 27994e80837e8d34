/*
 * Turns the bench's measured Figures into Goals, each a figure with its value, a yardstick, a rule
 * and a limit, and renders them as a Markdown table with one verdict per row. judge chooses the
 * set: only the station-key goal, only the results goals, or the full list followed by the results
 * goals and the station-key goal. Goal::met gives each verdict, and the text methods format the
 * same fields for the table's columns.
 */
#include "bench/benchgoals.h"

#include "bench/benchrun.h"
#include "bench/benchstats.h"

#include <algorithm>
#include <cmath>

std::optional<bool> Goal::met() const
{
    // A Rule::None goal is reported without a verdict, and its met column shows a dash.
    if (rule == Rule::None)
        return std::nullopt;
    // A goal that was not measured, or whose value is NaN, counts as missed rather than as having
    // no verdict.
    if (!measured || std::isnan(value))
        return false;
    switch (rule) {
    case Rule::AtMost:
        return value <= limit;
    case Rule::RatioAtMost:
        // Example: a value of 10.5 ms against a 10 ms yardstick gives 1.05, which meets a limit of
        // 1.10.
        return value / yardstick <= limit;
    case Rule::AboveYardstickAtMost:
        // Example: a value of 12.3 ms against a 10 ms yardstick is 2.3 above it, which misses a
        // limit of 2.
        return value - yardstick <= limit;
    case Rule::Zero:
        // An exact comparison: any CPU time or wake-up at all misses the goal.
        return value == 0.0;
    case Rule::None:
        break;
    }
    return std::nullopt;
}

QString Goal::valueText() const
{
    // The unit follows after a space only when there is one; wake-up and lock-file counts have
    // none.
    return fixed(value, decimals) + (unit.isEmpty() ? QString() : QLatin1Char(' ') + unit);
}

QString Goal::yardstickText() const
{
    // A NaN yardstick means there is no number to compare against, so the name is shown alone, or
    // a dash when there is no name either.
    if (std::isnan(yardstick))
        return yardstickName.isEmpty() ? QStringLiteral("–") : yardstickName;
    return fixed(yardstick, decimals) + (unit.isEmpty() ? QString() : QLatin1Char(' ') + unit) + QLatin1Char(' ')
           + yardstickName;
}

QString Goal::limitText() const
{
    switch (rule) {
    case Rule::AtMost:
        // A limit is shown without decimals when the goal itself has none, and with one decimal
        // otherwise.
        return QStringLiteral("≤ %1 %2").arg(fixed(limit, decimals == 0 ? 0 : 1), unit);
    case Rule::RatioAtMost:
        return QStringLiteral("≤ %1× the yardstick").arg(fixed(limit, 2));
    case Rule::AboveYardstickAtMost:
        return QStringLiteral("≤ yardstick + %1 %2").arg(fixed(limit, 1), unit);
    case Rule::Zero:
        return QStringLiteral("0");
    case Rule::None:
        break;
    }
    return QStringLiteral("–");
}

QString Goal::metText() const
{
    const auto verdict = met();
    if (!verdict)
        return QStringLiteral("–");
    // A miss is set in bold so that it stands out in the table.
    QString text = *verdict ? QStringLiteral("yes") : QStringLiteral("**no**");
    // Ratio rules add the ratio to the verdict, and yardstick rules add the difference. Example:
    // 12.3 ms against 10 ms with one decimal gives "**no** (+2.3 ms)". Only the plus sign is added
    // by hand, since a negative difference comes with its own minus.
    if (rule == Rule::RatioAtMost)
        text += QStringLiteral(" (%1×)").arg(fixed(value / yardstick, 2));
    else if (rule == Rule::AboveYardstickAtMost)
        text += QStringLiteral(" (%1%2 %3)").arg(value >= yardstick ? QStringLiteral("+") : QString(), fixed(value - yardstick, decimals), unit);
    return text;
}

QString goalTable(const std::vector<Goal> &goals)
{
    // The header's alignment row right-aligns the panel and yardstick columns, which hold the
    // numbers.
    QString table = QStringLiteral("| figure | panel | yardstick | goal | met |\n|---|---:|---:|---|---|\n");
    for (const Goal &goal : goals)
        table += QStringLiteral("| %1 | %2 | %3 | %4 | %5 |\n")
                     .arg(goal.figure, goal.valueText(), goal.yardstickText(), goal.limitText(), goal.metText());
    return table;
}

namespace {

// The most CPU time and wake-ups over both idle windows of the given panels, and whether every
// one of those windows was measured.
struct IdleWorst
{
    double runMs = NAN;
    double wakeUps = NAN;
    bool ok = true;
};

IdleWorst worstIdle(const Figures &f, std::initializer_list<IdleRole> roles)
{
    IdleWorst worst;
    std::vector<double> run, wakeUps;
    for (const IdleRole role : roles) {
        // Each role adds its window before and its window after a refresh. Any unmeasured window
        // clears ok, but its figures still go into the maxima.
        for (const IdleFigures *window : {&f.idleRow(role).before, &f.idleRow(role).after}) {
            worst.ok = worst.ok && window->ok;
            run.push_back(window->runMs);
            wakeUps.push_back(double(window->wakeUps));
        }
    }
    worst.runMs = maxOf(run);
    worst.wakeUps = maxOf(wakeUps);
    return worst;
}

bool whole(const ExchangeSeries &series)
{
    // A series is whole only when no reply came back short and at least one overhead was recorded.
    return series.shortReplies == 0 && !series.overheadMs.empty();
}

Goal queryGoal(const QString &figure, const QueryFigures &q, const QString &tool)
{
    // The yardstick is the median `--version` time plus QueryToolTimeFactor times the median time
    // of the database's own tool. The limit of 0 means the query must take no longer than that
    // sum.
    const double version = median(q.versionMs);
    const double toolMs = median(q.toolMs);
    return {figure, median(q.programMs), version + QueryToolTimeFactor * toolMs, Rule::AboveYardstickAtMost, 0.0,
            QStringLiteral("ms"), 1,
            QStringLiteral("= `--version` %1 ms + %2 × %3's own %4 ms").arg(fixed(version, 1), fixed(QueryToolTimeFactor, 1), tool, fixed(toolMs, 1)),
            q.whole()};
}

std::vector<Goal> resultsGoals(const Figures &f)
{
    const ResultsFigures &r = f.results;
    // Each results figure counts as measured only with no failure text and with both of its series
    // non-empty.
    const bool recordingOk = r.recordingFailure.isEmpty() && !r.recordedMs.empty() && !r.unrecordedMs.empty();
    const bool forwardOk = r.forwardFailure.isEmpty() && !r.syncMs.empty() && !r.copyMs.empty();
    const QString runs = grouped(DatabaseRuns);
    // {figure, value, yardstick, rule, limit, unit, decimals, yardstick's name, measured}
    return {
        {QStringLiteral("`velunka-cli test`, a plan of %1 read steps, kept in the default SQLite file: whole process, median").arg(RecordingPlanSteps),
         median(r.recordedMs), median(r.unrecordedMs), Rule::AboveYardstickAtMost, 3.0, QStringLiteral("ms"), 1,
         QStringLiteral("the same with `--results none`"), recordingOk},
        queryGoal(QStringLiteral("`velunka-cli results --unit`, %1 runs in SQLite: whole process, median").arg(runs), r.sqliteRuns, QStringLiteral("sqlite3")),
        queryGoal(QStringLiteral("`velunka-cli yield --since`, %1 runs in SQLite: whole process, median").arg(runs), r.sqliteYield, QStringLiteral("sqlite3")),
        queryGoal(QStringLiteral("`velunka-cli results --unit`, %1 runs in PostgreSQL 15: whole process, median").arg(runs), r.postgresRuns, QStringLiteral("psql")),
        queryGoal(QStringLiteral("`velunka-cli yield --since`, %1 runs in PostgreSQL 15: whole process, median").arg(runs), r.postgresYield, QStringLiteral("psql")),
        {QStringLiteral("`velunka-cli results sync`, %1 waiting runs to PostgreSQL 15: whole process, median").arg(grouped(ForwardRuns)),
         median(r.syncMs), median(r.copyMs), Rule::RatioAtMost, 1.2, QStringLiteral("ms"), 1,
         QStringLiteral("psql copying the same rows from CSV files"), forwardOk},
    };
}

} // namespace

// The station's window takes keys as briskly while its sockets run as while it is idle.
Goal stationKeyGoal(const Figures &f)
{
    // Example: keys taking a median 8 ms while idle and 9.5 ms while the sockets run give a ratio
    // of about 1.19, within the limit of 1.2.
    const StationKeyFigures &k = f.stationKeys;
    // The goal counts as measured only with no failure recorded, runsOutlasted set, and both
    // series non-empty.
    const bool ok = k.failure.isEmpty() && k.runsOutlasted && !k.idleMs.empty() && !k.runningMs.empty();
    return {QStringLiteral("station: key press to the field's next frame on screen while %1 sockets run plans, median").arg(StationKeySockets),
            median(k.runningMs), median(k.idleMs), Rule::RatioAtMost, 1.2, QStringLiteral("ms"), 1,
            QStringLiteral("the same with the station idle"), ok};
}

std::vector<Goal> judge(const Figures &f)
{
    // Either flag returns only its own subset. stationKeysOnly is checked first, so it wins when
    // both flags are set.
    if (f.stationKeysOnly)
        return {stationKeyGoal(f)};
    if (f.resultsOnly)
        return resultsGoals(f);
    // The raw write, sleep and read median is the yardstick for both local exchange goals.
    const double raw = median(f.exchange.raw.overheadMs);
    const bool exchangeOk = whole(f.exchange.raw) && whole(f.exchange.withStatus) && whole(f.exchange.withLog);
    const bool socketOk = whole(f.exchange.socketRaw) && whole(f.exchange.socketLink);
    const bool clickOk = f.click.failure.isEmpty() && !f.click.toFrameMs.empty();
    const StartupFigures none;
    // With no startup figures, every start-up row is read from an empty StartupFigures and startOk
    // is false. A non-empty list is indexed by StartupPanel, StartupText and StartupEmpty
    // directly.
    const StartupFigures &panelStart = f.startup.empty() ? none : f.startup[StartupPanel];
    const StartupFigures &textStart = f.startup.empty() ? none : f.startup[StartupText];
    const StartupFigures &emptyStart = f.startup.empty() ? none : f.startup[StartupEmpty];
    // Failures of the empty window do not count against startOk, since that row is reported
    // without a rule.
    const bool startOk = !f.startup.empty() && panelStart.failures + textStart.failures == 0;
    const IdleRow &panel = f.idleRow(IdleRole::Panel);
    const IdleRow &text = f.idleRow(IdleRole::TextWindow);
    const IdleWorst local = worstIdle(f, {IdleRole::Panel, IdleRole::PanelWithLog});
    const IdleWorst socket = worstIdle(f, {IdleRole::PanelOnSocket});
    const QString where = f.onX ? QStringLiteral("on X") : QStringLiteral("offscreen");
    // The worst of the three runs' lock-file counts is reported, and it counts as measured only
    // when it is not negative.
    const int locks = std::max({f.click.lockFilesLeft, f.startupLockFilesLeft, f.idleLockFilesLeft});
    const CliReadFigures &cli = f.cliRead;
    const bool cliOk = cli.cli.failures + cli.raw.failures == 0 && !cli.cli.wallMs.empty() && !cli.raw.wallMs.empty();
    // The exchange and pyserial comparisons also need the base comparison against raw-read to be
    // measured.
    const bool cliExchangeOk = cliOk && cli.exchange.failures == 0 && !cli.exchange.wallMs.empty();
    const bool cliPythonOk = cliOk && cli.python.failures == 0 && !cli.python.wallMs.empty();
    // The request counts are copied as doubles so that their median can be taken for the plan
    // goal's yardstick name.
    std::vector<double> planRequests(f.plan.requests.begin(), f.plan.requests.end());
    const bool planOk = f.plan.failures == 0 && !f.plan.wallMs.empty();
    const bool planRawOk = planOk && !f.plan.rawMs.empty();
    const StationRunFigures &one = f.stations.one;
    // Each station goal is judged against the one-board run, so both runs need no failures and
    // some wall times.
    const auto stationOk = [&](const StationRunFigures &station) {
        return one.failures + station.failures == 0 && !one.wallMs.empty() && !station.wallMs.empty();
    };
    // A missing station size falls back to a record with that size's socket count and empty
    // series. The figure's name stays right, and the goal shows as unmeasured.
    const StationRunFigures none16{StationSizes[0], {}, {}, {}, 0};
    const StationRunFigures none32{StationSizes[1], {}, {}, {}, 0};
    const StationRunFigures &station16 = f.stations.stations.size() > 0 ? f.stations.stations[0] : none16;
    const StationRunFigures &station32 = f.stations.stations.size() > 1 ? f.stations.stations[1] : none32;
    // What each socket beyond the first adds to the peak.
    const double growthPerSocketMiB = (median(station32.peakKiB) - median(one.peakKiB)) / 1024.0 / (station32.sockets - 1);

    // {figure, value, yardstick, rule, limit, unit, decimals, yardstick's name, measured}
    std::vector<Goal> goals{
        {QStringLiteral("refresh: X click to the box's first frame on screen, median"), median(f.click.toFrameMs), double(RefreshFixedWaitsMs), Rule::AboveYardstickAtMost, 2.0, QStringLiteral("ms"), 1, QStringLiteral("of fixed waits"), clickOk},
        {QStringLiteral("refresh: X click to the box's first frame, 90th percentile"), percentile(f.click.toFrameMs, 90), double(RefreshFixedWaitsMs), Rule::None, NAN, QStringLiteral("ms"), 1, QStringLiteral("of fixed waits"), clickOk},
        {QStringLiteral("exchange overhead beyond the %1 ms wait, status area %2, median").arg(PioProtocol::ReplyWaitMs).arg(where), median(f.exchange.withStatus.overheadMs), raw, Rule::AboveYardstickAtMost, 0.1, QStringLiteral("ms"), 3, QStringLiteral("raw write, sleep, read"), exchangeOk},
        {QStringLiteral("exchange overhead, status area and log, median"), median(f.exchange.withLog.overheadMs), raw, Rule::AboveYardstickAtMost, 0.1, QStringLiteral("ms"), 3, QStringLiteral("raw write, sleep, read"), exchangeOk},
        {QStringLiteral("exchange overhead over socket:// through ser2net, median"), median(f.exchange.socketLink.overheadMs), median(f.exchange.socketRaw.overheadMs), Rule::AboveYardstickAtMost, 0.2, QStringLiteral("ms"), 3, QStringLiteral("raw socket through the same ser2net"), socketOk},
        {QStringLiteral("start-up: process start to first frame %1, median").arg(where), median(panelStart.shownMs), median(textStart.shownMs), Rule::RatioAtMost, 1.10, QStringLiteral("ms"), 1, QStringLiteral("one line of text"), startOk},
        {QStringLiteral("start-up, empty window beside it"), median(panelStart.shownMs), median(emptyStart.shownMs), Rule::None, NAN, QStringLiteral("ms"), 1, QStringLiteral("empty window"), startOk},
        {QStringLiteral("memory: peak resident (VmHWM) of velunka, idle"), double(panel.before.peakKiB) / 1024.0, double(text.before.peakKiB) / 1024.0, Rule::RatioAtMost, 1.05, QStringLiteral("MiB"), 1, QStringLiteral("one line of text"), panel.before.ok && text.before.ok},
        {QStringLiteral("`velunka-cli read`: whole process, median"), median(cli.cli.wallMs), median(cli.raw.wallMs), Rule::RatioAtMost, 1.05, QStringLiteral("ms"), 1, QStringLiteral("raw-read, the same reading in C"), cliOk},
        {QStringLiteral("`velunka-cli read`: peak resident (maxrss), median"), median(cli.cli.peakKiB) / 1024.0, median(cli.raw.peakKiB) / 1024.0, Rule::None, NAN, QStringLiteral("MiB"), 1, QStringLiteral("raw-read"), cliOk},
        {QStringLiteral("`velunka-cli read`: whole process, median, beside a reading in C that ends with the reply"), median(cli.cli.wallMs), median(cli.exchange.wallMs), Rule::RatioAtMost, 1.5, QStringLiteral("ms"), 1, QStringLiteral("raw-exchange, one exchange"), cliExchangeOk},
        {QStringLiteral("`velunka-cli read`: whole process, median, beside pyserial"), median(cli.cli.wallMs), median(cli.python.wallMs), Rule::RatioAtMost, 0.5, QStringLiteral("ms"), 1, QStringLiteral("py-read, the same reading with pyserial"), cliPythonOk},
        {QStringLiteral("`velunka-cli test`, a plan of %1 read steps: whole process, median").arg(PlanReadSteps), median(f.plan.wallMs), median(f.plan.fixedWaitsMs), Rule::RatioAtMost, 1.05, QStringLiteral("ms"), 1, QStringLiteral("of fixed waits (%1 requests)").arg(fixed(median(planRequests), 0)), planOk},
        {QStringLiteral("`velunka-cli test`, the same plan, beside its exchanges in C"), median(f.plan.wallMs), median(f.plan.rawMs), Rule::RatioAtMost, 1.10, QStringLiteral("ms"), 1, QStringLiteral("raw-exchange, %1 exchanges back to back").arg(f.plan.plannedRequests), planRawOk},
        {QStringLiteral("`velunka-cli test`, the same plan, beside its exchanges in C 10 ms apart"), median(f.plan.wallMs), median(f.plan.rawGapMs), Rule::None, NAN, QStringLiteral("ms"), 1, QStringLiteral("raw-exchange, %1 exchanges %2 ms apart").arg(f.plan.plannedRequests).arg(PioProtocol::RequestGapMs), planRawOk},
        {QStringLiteral("`velunka-cli test`, the same plan, beside the run that read after 100 ms"), median(f.plan.wallMs), PlanBeforeEarlyReadingMs, Rule::RatioAtMost, 0.10, QStringLiteral("ms"), 1, QStringLiteral("of the run before"), planOk},
        {QStringLiteral("`velunka-cli test`, the same plan on %1 boards at once: whole process, median").arg(station16.sockets), median(station16.wallMs), median(one.wallMs), Rule::RatioAtMost, 1.10, QStringLiteral("ms"), 1, QStringLiteral("the same plan on one board"), stationOk(station16)},
        {QStringLiteral("`velunka-cli test` on %1 boards: CPU time per exchange, median").arg(station16.sockets), median(station16.cpuMsPerExchange), median(one.cpuMsPerExchange), Rule::RatioAtMost, 1.2, QStringLiteral("ms"), 3, QStringLiteral("one board"), stationOk(station16)},
        {QStringLiteral("`velunka-cli test` on %1 boards: CPU time per exchange, median").arg(station32.sockets), median(station32.cpuMsPerExchange), median(one.cpuMsPerExchange), Rule::RatioAtMost, 1.2, QStringLiteral("ms"), 3, QStringLiteral("one board"), stationOk(station32)},
        {QStringLiteral("`velunka-cli test` on %1 boards: peak resident growth per socket beyond one board's").arg(station32.sockets), growthPerSocketMiB, NAN, Rule::AtMost, 1.0, QStringLiteral("MiB"), 2, QString(), stationOk(station32)},
        {QStringLiteral("idle, local port: CPU time over %1 s, most of before/after a refresh, with/without log").arg(IdleWindowMs / 1000), local.runMs, NAN, Rule::Zero, 0, QStringLiteral("ms"), 3, QString(), local.ok},
        {QStringLiteral("idle, local port: wake-ups over %1 s, most of the same four").arg(IdleWindowMs / 1000), local.wakeUps, NAN, Rule::Zero, 0, QString(), 0, QString(), local.ok},
        {QStringLiteral("idle, socket:// through ser2net: CPU time over %1 s, most of before/after a refresh").arg(IdleWindowMs / 1000), socket.runMs, NAN, Rule::Zero, 0, QStringLiteral("ms"), 3, QString(), socket.ok},
        {QStringLiteral("idle, socket:// through ser2net: wake-ups over %1 s, most of the same two").arg(IdleWindowMs / 1000), socket.wakeUps, NAN, Rule::Zero, 0, QString(), 0, QString(), socket.ok},
        {QStringLiteral("lock files left behind by the bench's panels"), double(locks), NAN, Rule::Zero, 0, QString(), 0, QString(), locks >= 0},
    };
    // The results goals follow the panel's goals, and the station-key goal comes last, so the full
    // table also has every goal from the two narrower runs.
    for (Goal &goal : resultsGoals(f))
        goals.push_back(std::move(goal));
    goals.push_back(stationKeyGoal(f));
    return goals;
}
