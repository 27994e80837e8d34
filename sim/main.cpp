// pio-board-sim: a simulated PIO board on a pseudo-terminal, for trying the panel and for
// talking to by hand. Prints the device, then one line per request it receives.
#include "commandline/programoptions.h"
#include "sim/simoptions.h"
#include "sim/simulatedboard.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <memory>

namespace {

// A board that could not be made (the pseudo-terminal, the link) ends the simulator as a refused
// line does, as its help says.
int refuse(const QString &why)
{
    std::fprintf(stderr, "%s: %s\n", SimProgram, why.toUtf8().constData());
    return RefusedLineExitStatus;
}

// Serves the board until SIGINT or SIGTERM; the board's destructor removes the link on the way
// out, which is why the signals are waited for rather than left to end the process.
int serve(const SimSettings &settings)
{
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::unique_ptr<SimulatedBoard> made;
    try {
        made = std::make_unique<SimulatedBoard>(settings.linkPath);
    } catch (const std::exception &error) {
        return refuse(QString::fromLocal8Bit(error.what()));
    }
    SimulatedBoard &board = *made;
    board.setInputs(settings.inputs);
    board.setReplyLength(settings.replyLength);
    board.setReplyDelay(std::chrono::milliseconds(settings.replyDelayMs));
    board.setSilent(settings.silent);
    board.setWiring(settings.wiring, std::chrono::milliseconds(settings.wireSettleMs));
    board.setLogSink([](const QString &line) {
        std::printf("%s\n", qPrintable(line));
        std::fflush(stdout);
    });

    std::printf("%s\n", qPrintable(board.devicePath()));
    if (!settings.linkPath.isEmpty())
        std::printf("linked at %s\n", qPrintable(settings.linkPath));
    std::fflush(stdout);

    if (settings.sendsUnsolicited)
        board.sendUnsolicited(QByteArray(settings.unsolicitedCount, '\x55'),
                              std::chrono::milliseconds(settings.unsolicitedAfterMs));

    int received = 0;
    sigwait(&stopSignals, &received);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const SimCommandLine commandLine = readSimCommandLine(app.arguments());
    switch (commandLine.action) {
    case SimCommandLine::Action::UsageError:
        std::fputs(simUsageErrorText(commandLine).toUtf8().constData(), stderr);
        return RefusedLineExitStatus;
    case SimCommandLine::Action::ShowHelp:
        std::fputs(commandLine.text.toUtf8().constData(), stdout);
        return 0;
    case SimCommandLine::Action::Serve:
        break;
    }
    return serve(commandLine.settings);
}
