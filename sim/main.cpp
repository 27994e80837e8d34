// pio-board-sim: a simulated PIO board on a pseudo-terminal, for trying the panel and for
// talking to by hand. Prints the device, then one line per request it receives.
#include "simulatedboard.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>

#include <csignal>
#include <cstdio>

namespace {

bool parseInputs(const QString &text, BoardInputs &inputs)
{
    static const QRegularExpression item(QStringLiteral("^([BCD])=(0x[0-9a-fA-F]{1,2}|[0-9]{1,3})$"));
    for (const QString &part : text.split(QLatin1Char(','))) {
        const auto match = item.match(part.trimmed());
        if (!match.hasMatch())
            return false;
        bool ok = false;
        const uint value = match.captured(2).toUInt(&ok, 0);
        if (!ok || value > 255)
            return false;
        const char port = match.captured(1).at(0).toLatin1();
        (port == 'B' ? inputs.b : port == 'C' ? inputs.c : inputs.d) = std::uint8_t(value);
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A simulated PIO board on a pseudo-terminal."));
    parser.addHelpOption();
    const QCommandLineOption link(QStringLiteral("link"), QStringLiteral("Also make a symlink to the device at PATH."), QStringLiteral("PATH"));
    const QCommandLineOption inputs(QStringLiteral("inputs"), QStringLiteral("Input states, e.g. B=0x21,C=0x00,D=0x7c."), QStringLiteral("STATES"));
    const QCommandLineOption length(QStringLiteral("reply-length"), QStringLiteral("Bytes per reply (default 8)."), QStringLiteral("N"));
    const QCommandLineOption delay(QStringLiteral("delay"), QStringLiteral("Reply delay in ms (default 5)."), QStringLiteral("MS"));
    const QCommandLineOption silent(QStringLiteral("silent"), QStringLiteral("Answer no request."));
    const QCommandLineOption unsolicited(QStringLiteral("unsolicited"), QStringLiteral("Send N unrequested bytes, once."), QStringLiteral("N"));
    const QCommandLineOption unsolicitedAfter(QStringLiteral("unsolicited-after"), QStringLiteral("... after MS ms (default 2000)."), QStringLiteral("MS"), QStringLiteral("2000"));
    const QCommandLineOption wire(QStringLiteral("wire"), QStringLiteral("Inputs that follow outputs, as a test jig's loopback cables: B5=C0,B4=C1 (output B5 drives input C0)."), QStringLiteral("WIRES"));
    const QCommandLineOption wireSettle(QStringLiteral("wire-settle"), QStringLiteral("A wired input follows its output MS ms after the request that changed it (default 0)."), QStringLiteral("MS"), QStringLiteral("0"));
    parser.addOptions({link, inputs, length, delay, silent, unsolicited, unsolicitedAfter, wire, wireSettle});
    parser.process(app);

    BoardInputs states;
    if (parser.isSet(inputs) && !parseInputs(parser.value(inputs), states)) {
        std::fprintf(stderr, "pio-board-sim: --inputs wants B=..,C=..,D=.. with values 0 to 255\n");
        return 2;
    }

    std::vector<BoardWire> wiring;
    if (parser.isSet(wire)) {
        const auto parsed = parseBoardWiring(parser.value(wire));
        if (!parsed) {
            std::fprintf(stderr, "pio-board-sim: --wire wants OUTPUT=INPUT pairs such as B5=C0,B4=C1 (ports B, C, D, bits 0 to 7)\n");
            return 2;
        }
        wiring = *parsed;
    }
    bool settleOk = false;
    const int settleMs = parser.value(wireSettle).toInt(&settleOk);
    if (!settleOk || settleMs < 0) {
        std::fprintf(stderr, "pio-board-sim: --wire-settle wants a number of milliseconds\n");
        return 2;
    }

    // Handle SIGINT and SIGTERM by waiting for them, so that the link is removed on the way out.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    SimulatedBoard board(parser.value(link));
    board.setInputs(states);
    if (parser.isSet(length))
        board.setReplyLength(parser.value(length).toInt());
    if (parser.isSet(delay))
        board.setReplyDelay(std::chrono::milliseconds(parser.value(delay).toInt()));
    board.setSilent(parser.isSet(silent));
    board.setWiring(wiring, std::chrono::milliseconds(settleMs));
    board.setLogSink([](const QString &line) {
        std::printf("%s\n", qPrintable(line));
        std::fflush(stdout);
    });

    std::printf("%s\n", qPrintable(board.devicePath()));
    if (parser.isSet(link))
        std::printf("linked at %s\n", qPrintable(parser.value(link)));
    std::fflush(stdout);

    if (parser.isSet(unsolicited)) {
        const int count = parser.value(unsolicited).toInt();
        const int afterMs = parser.value(unsolicitedAfter).toInt();
        board.sendUnsolicited(QByteArray(count, '\x55'), std::chrono::milliseconds(afterMs));
    }

    int received = 0;
    sigwait(&stopSignals, &received);
    return 0;
}
