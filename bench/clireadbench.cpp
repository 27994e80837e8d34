/*
 * Times four ways of reading the board, each spawned as a whole process, and the peak memory of
 * the first two. One warm-up run and then CliReadCount runs start all four commands in an order
 * that shifts each run. CliPeakCount rounds then measure the peaks of velunka-cli and raw-read
 * alone. Failures are counted per command and never stop the bench.
 */
#include "bench/clireadbench.h"

#include "bench/benchprocesses.h"
#include "protocol/pioprotocol.h"

#include <QStringList>

#include <array>
#include <utility>

namespace {

// A program and its arguments, handed to runWhole and peakOf.
struct Command
{
    QString program;
    QStringList arguments;
};

} // namespace

CliReadFigures benchCliRead(const QString &here, const QString &board)
{
    const Command cli{here + QStringLiteral("/velunka-cli"), {QStringLiteral("read"), QStringLiteral("--port"), board}};
    // raw-read gets the board, the reply wait in ms and the all-off request as hex, the same
    // request the other readers get.
    const Command raw{here + QStringLiteral("/raw-read"),
                      {board, QString::number(PioProtocol::ReplyWaitMs),
                       QString::fromLatin1(PioRequest::allOff().bytes().toHex())}};
    const QString request = QString::fromLatin1(PioRequest::allOff().bytes().toHex());
    const QString wait = QString::number(PioProtocol::ReplyWaitMs);
    const Command exchange{here + QStringLiteral("/raw-exchange"), {board, QStringLiteral("1"), QStringLiteral("0"), wait, request}};
    const Command python{QStringLiteral("/usr/bin/python3"), {here + QStringLiteral("/py-read.py"), board, wait, request}};
    CliReadFigures figures;
    const std::array<std::pair<const Command *, WholeSeries *>, 2> both{{{&cli, &figures.cli}, {&raw, &figures.raw}}};
    const std::array<std::pair<const Command *, WholeSeries *>, 4> all{
        {{&cli, &figures.cli}, {&raw, &figures.raw}, {&exchange, &figures.exchange}, {&python, &figures.python}}};
    // Run -1's times are dropped, but its failures still count.
    for (int run = -1; run < CliReadCount; ++run) { // run -1 fills the file cache
        for (std::size_t k = 0; k < all.size(); ++k) {
            // Each run another one goes first.
            const auto &[command, series] = all[(k + std::size_t(run + 1)) % all.size()];
            const WholeRun whole = runWhole(command->program, command->arguments);
            if (!whole.ok)
                ++series->failures;
            else if (run >= 0)
                series->wallMs.push_back(whole.wallMs);
        }
    }
    for (int run = 0; run < CliPeakCount; ++run) {
        for (const auto &[command, series] : both) {
            // A negative peak marks a failed measurement.
            const long peak = peakOf(here, command->program, command->arguments);
            if (peak < 0)
                ++series->failures;
            else
                series->peakKiB.push_back(double(peak));
        }
    }
    return figures;
}
