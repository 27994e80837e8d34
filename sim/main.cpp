// pio-board-sim: a simulated PIO board on a pseudo-terminal, for trying the panel and for
// talking to by hand. Prints the device, then one line per request it receives.
#include "sim/simulatedboard.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>

#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>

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

// A whole number from 0 to `most`, digits only; nothing for anything else.
std::optional<int> parseCount(const QString &text, int most)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    const int value = text.toInt();
    return value <= most ? std::optional<int>(value) : std::nullopt;
}

// The link may replace an earlier link, nothing else, and its folder must be there.
QString linkPathProblem(const QString &path)
{
    const QFileInfo link(path);
    if (link.exists() && !link.isSymLink())
        return QStringLiteral("%1 is there and is no symbolic link; it is left as it is").arg(path);
    if (!QFileInfo(link.path()).isDir())
        return QStringLiteral("there is no folder %1 for the link").arg(link.path());
    return {};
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

    const auto refuse = [](const QString &why) {
        std::fprintf(stderr, "pio-board-sim: %s\n", qPrintable(why));
        return 2;
    };
    BoardInputs states;
    if (parser.isSet(inputs) && !parseInputs(parser.value(inputs), states))
        return refuse(QStringLiteral("--inputs wants B=..,C=..,D=.. with values 0 to 255"));
    // Each number option: its value, or the default where it is not given.
    struct Count
    {
        const QCommandLineOption &option;
        int most;
        int value;
    };
    Count counts[] = {{length, 1 << 20, SimulatedBoard::DefaultReplyLength},
                      {delay, 3600000, int(SimulatedBoard::DefaultReplyDelay.count())},
                      {unsolicited, 1 << 24, 0},
                      {unsolicitedAfter, 3600000, 2000}};
    for (Count &count : counts) {
        if (!parser.isSet(count.option) && count.option.defaultValues().isEmpty())
            continue;
        const std::optional<int> value = parseCount(parser.value(count.option), count.most);
        if (!value)
            return refuse(QStringLiteral("--%1 wants a whole number from 0 to %2, not \"%3\"")
                              .arg(count.option.names().first())
                              .arg(count.most)
                              .arg(parser.value(count.option)));
        count.value = *value;
    }
    const int replyLength = counts[0].value;
    const int replyDelayMs = counts[1].value;
    const int unsolicitedCount = counts[2].value;
    const int unsolicitedAfterMs = counts[3].value;
    if (parser.isSet(link)) {
        if (const QString problem = linkPathProblem(parser.value(link)); !problem.isEmpty())
            return refuse(problem);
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

    std::unique_ptr<SimulatedBoard> made;
    try {
        made = std::make_unique<SimulatedBoard>(parser.value(link));
    } catch (const std::exception &error) {
        return refuse(QString::fromLocal8Bit(error.what()));
    }
    SimulatedBoard &board = *made;
    board.setInputs(states);
    board.setReplyLength(replyLength);
    board.setReplyDelay(std::chrono::milliseconds(replyDelayMs));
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

    if (parser.isSet(unsolicited))
        board.sendUnsolicited(QByteArray(unsolicitedCount, '\x55'), std::chrono::milliseconds(unsolicitedAfterMs));

    int received = 0;
    sigwait(&stopSignals, &received);
    return 0;
}
