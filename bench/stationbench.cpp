/*
 * Writes a plan of read steps to a temporary folder and starts one simulated board for every
 * socket of the largest station. It then times velunka-cli test in rounds: once on the first board
 * alone, then on the first 16 and the first 32 boards. Each run's wall time, CPU time per exchange
 * and peak memory go into that size's figures, and the boards are stopped at the end.
 */
#include "bench/stationbench.h"

#include "bench/benchprocesses.h"
#include "bench/planbench.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

namespace {

// A failed run is counted even in the unmeasured round; a good run's figures are kept only when
// counted is true.
void measureInto(StationRunFigures &figures, const MeasuredRun &run, int exchanges, bool counted)
{
    if (!run.ok) {
        ++figures.failures;
        return;
    }
    if (!counted)
        return;
    figures.wallMs.push_back(run.wallMs);
    // Exchanges are sockets times exchangesPerSocket: with ten read steps, 16 sockets make 16 × 11
    // = 176.
    figures.cpuMsPerExchange.push_back(run.cpuMs / exchanges);
    figures.peakKiB.push_back(double(run.peakKiB));
}

} // namespace

StationFigures benchStations(const QString &here)
{
    StationFigures figures;
    // Each read step reads once (the boards' inputs are what the plan expects), and the all-off ends every run.
    figures.exchangesPerSocket = PlanReadSteps + 1;
    QTemporaryDir folder;
    const QString planFile = folder.filePath(QStringLiteral("zehn-lesungen.yaml"));
    QFile file(planFile);
    const QByteArray plan = readPlanText(PlanReadSteps);
    if (!file.open(QIODevice::WriteOnly) || file.write(plan) != plan.size() || !file.flush()) {
        figures.failure = QStringLiteral("the plan could not be written");
        return figures;
    }
    file.close();

    // One board per socket of the largest station is enough, because a smaller station uses the
    // first links of the same boards.
    const int most = *std::max_element(std::begin(StationSizes), std::end(StationSizes));
    std::vector<std::unique_ptr<QProcess>> boards;
    QStringList links;
    for (int k = 0; k < most; ++k) {
        auto &board = boards.emplace_back(std::make_unique<QProcess>());
        const QString link = startBoard(*board, here, folder.filePath(QStringLiteral("ttyNest%1").arg(k + 1)), readPlanBoardOptions());
        // Stopping every board started so far, the one that just failed included, leaves no
        // simulator running after an early return.
        if (link.isEmpty()) {
            figures.failure = QStringLiteral("pio-board-sim did not start");
            for (auto &started : boards)
                stop(*started);
            return figures;
        }
        links << link;
    }
    const QString cli = here + QStringLiteral("/velunka-cli");
    const auto arguments = [&](int sockets) {
        QStringList list{QStringLiteral("test"), planFile};
        for (int k = 0; k < sockets; ++k)
            list << QStringLiteral("--port") << links.at(k);
        return list;
    };
    // One entry per size, in StationSizes' order, each starting with empty figures.
    for (const int size : StationSizes)
        figures.stations.push_back({size, {}, {}, {}, 0});
    // Each round runs the one-board case and then every station size, so a slow moment on the
    // machine falls on all sizes alike.
    for (int run = -1; run < StationRunCount; ++run) { // run -1 fills the file cache
        measureInto(figures.one, measuredRun(here, cli, arguments(1)), figures.exchangesPerSocket, run >= 0);
        for (StationRunFigures &station : figures.stations)
            measureInto(station, measuredRun(here, cli, arguments(station.sockets)), station.sockets * figures.exchangesPerSocket,
                        run >= 0);
    }
    for (auto &board : boards)
        stop(*board);
    return figures;
}
