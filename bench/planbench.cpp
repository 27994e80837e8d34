/*
 * Builds a plan of read steps and the matching board options from one table of input values, then
 * times velunka-cli test on that plan beside raw-exchange on one pio-board-sim. It also times a
 * long plan with and without a JUnit report. The plan's expect maps and the board's --inputs come
 * from the same BoardInputs, so the board answers what each step expects. requestsLogged drains
 * the board's log between runs, so each count covers one run only. Each bench writes its plan into
 * a temporary folder, starts the board, runs one unkept warm-up round and then the measured
 * rounds, and finally stops the board.
 */
#include "bench/planbench.h"

#include "bench/benchprocesses.h"
#include "protocol/pioprotocol.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <array>
#include <cstdint>

namespace {

// The board's inputs, which every read step expects.
constexpr std::array<std::uint8_t, 3> BoardInputs{0x21, 0x00, 0x7c};

// "B=0x21,C=0x00,D=0x7c" with `equals` "=" and `comma` ",", as pio-board-sim takes them; with ": "
// and ", " as a plan's expect writes them.
QString inputsText(const QString &equals, const QString &comma)
{
    // Makes one entry per BoardInputs element: the port name from PioProtocol::Ports at the same
    // index, then the value as two lower-case hex digits padded with a leading zero.
    QStringList ports;
    for (std::size_t k = 0; k < BoardInputs.size(); ++k)
        ports << QLatin1Char(PioProtocol::Ports[k]) + equals + QStringLiteral("0x%1").arg(BoardInputs[k], 2, 16, QLatin1Char('0'));
    return ports.join(comma);
}

} // namespace

QByteArray readPlanText()
{
    // Each step gets a name with its number and an expect map of every port, so PlanReadSteps of
    // 10 gives ten identical read steps.
    QString plan = QStringLiteral("name: Zehn Lesungen\nsteps:\n");
    for (int step = 1; step <= PlanReadSteps; ++step)
        plan += QStringLiteral("  - name: Lesung %1\n    expect: {%2}\n").arg(step).arg(inputsText(QStringLiteral(": "), QStringLiteral(", ")));
    return plan.toUtf8();
}

QStringList readPlanBoardOptions()
{
    // Uses the same table as the plan's expects, so the two cannot disagree.
    return {QStringLiteral("--inputs"), inputsText(QStringLiteral("="), QStringLiteral(","))};
}

namespace {

// The requests in what the board logged since it was last asked: one line each, after a time stamp.
int requestsLogged(QProcess &board)
{
    // Matches a line that starts with a non-space stamp, then a space, then the hex of the
    // request's leading bytes up to PioProtocol::FirstDataByte. Requests with any data bytes
    // therefore all count. The pattern is built once and kept in a static.
    static const QRegularExpression request(
        QStringLiteral("^\\S+ %1 ").arg(hexBytes(PioRequest::allOff().bytes().left(PioProtocol::FirstDataByte))),
        QRegularExpression::MultilineOption);
    // The board logs a request before it answers it, so the run's lines are all written by now.
    while (board.waitForReadyRead(50)) {
    }
    // Reading everything buffered also empties it, so the next call counts only lines logged after
    // this one.
    const QString log = QString::fromLatin1(board.readAllStandardOutput());
    return int(log.count(request));
}

} // namespace

PlanFigures benchPlan(const QString &here)
{
    PlanFigures figures;
    QTemporaryDir folder;
    const QString planFile = folder.filePath(QStringLiteral("zehn-lesungen.yaml"));
    QFile file(planFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(readPlanText()) < 0 || !file.flush()) {
        figures.failure = QStringLiteral("the plan could not be written");
        return figures;
    }
    file.close();
    QProcess board;
    // The board's log is kept so that its requests can be counted. An empty link means the board
    // did not start.
    const QString link = startBoard(board, here, folder.filePath(QStringLiteral("ttyPlan")), readPlanBoardOptions(), BoardLog::Kept);
    if (link.isEmpty()) {
        figures.failure = QStringLiteral("pio-board-sim did not start");
        return figures;
    }
    // Drops whatever the board logged at start-up, so the first run's count holds only that run's
    // requests.
    requestsLogged(board);
    const QString cli = here + QStringLiteral("/velunka-cli");
    // Gives raw-exchange the device, plannedRequests (11) as the count, the gap, the reply wait
    // and the all-off request in hex. It therefore makes as many exchanges as the plan must send.
    const auto rawExchanges = [&](int gapMs) {
        return runWhole(here + QStringLiteral("/raw-exchange"),
                        {link, QString::number(figures.plannedRequests), QString::number(gapMs),
                         QString::number(PioProtocol::ReplyWaitMs), QString::fromLatin1(PioRequest::allOff().bytes().toHex())});
    };
    for (int run = -1; run < PlanRunCount; ++run) { // run -1 fills the file cache
        const WholeRun raw = rawExchanges(0);
        const WholeRun rawGap = rawExchanges(PioProtocol::RequestGapMs);
        // Clears the raw-exchange lines, so the count taken after velunka-cli holds only its own
        // requests.
        requestsLogged(board);
        const WholeRun whole = runWhole(cli, {QStringLiteral("test"), planFile, QStringLiteral("--port"), link});
        const int requests = requestsLogged(board);
        // A failed raw pair counts as one failure and drops both raw times of that run.
        // velunka-cli's run is judged on its own.
        if (!raw.ok || !rawGap.ok)
            ++figures.failures;
        else if (run >= 0) {
            figures.rawMs.push_back(raw.wallMs);
            figures.rawGapMs.push_back(rawGap.wallMs);
        }
        if (!whole.ok) {
            ++figures.failures;
        } else if (run >= 0) {
            figures.wallMs.push_back(whole.wallMs);
            figures.requests.push_back(requests);
            // For example, 11 counted requests give 11 × ReplyWaitMs of fixed waits.
            figures.fixedWaitsMs.push_back(double(requests) * PioProtocol::ReplyWaitMs);
        }
    }
    stop(board);
    return figures;
}

// Writes LongPlanSteps steps of `wait: 0`, then in each round times velunka-cli test with --junit
// first and without it second.
LongPlanFigures benchLongPlanJunit(const QString &here)
{
    LongPlanFigures figures;
    QTemporaryDir folder;
    const QString planFile = folder.filePath(QStringLiteral("lang.yaml"));
    QByteArray plan = "name: Lang\nsteps:\n";
    for (int step = 0; step < LongPlanSteps; ++step)
        plan += "  - wait: 0\n";
    QFile file(planFile);
    // Any write shorter than the plan counts as a failure.
    if (!file.open(QIODevice::WriteOnly) || file.write(plan) != plan.size() || !file.flush()) {
        figures.failure = QStringLiteral("the plan could not be written");
        return figures;
    }
    file.close();
    QProcess board;
    const QString link = startBoard(board, here, folder.filePath(QStringLiteral("ttyLong")));
    if (link.isEmpty()) {
        figures.failure = QStringLiteral("pio-board-sim did not start");
        return figures;
    }
    const QString cli = here + QStringLiteral("/velunka-cli");
    const QStringList arguments{QStringLiteral("test"), planFile, QStringLiteral("--port"), link};
    for (int run = -1; run < LongPlanRunCount; ++run) { // run -1 fills the file cache
        const WholeRun with = runWhole(cli, arguments + QStringList{QStringLiteral("--junit"), folder.filePath(QStringLiteral("report.xml"))});
        const WholeRun without = runWhole(cli, arguments);
        // If either run fails, both times of that round are dropped, so the two lists stay paired
        // round by round.
        if (!with.ok || !without.ok) {
            ++figures.failures;
        } else if (run >= 0) {
            figures.withJunitMs.push_back(with.wallMs);
            figures.withoutMs.push_back(without.wallMs);
        }
    }
    stop(board);
    return figures;
}
