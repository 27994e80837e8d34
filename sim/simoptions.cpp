#include "sim/simoptions.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// An option that takes a whole number: its bounds and its default live here alone, and its help
// names the default from here. A value must be digits only, so that "+5", "-5" and "5ms" are
// refused alike.
struct NumberOption
{
    QString name;
    const char *help; // with %1 for the default where it names one
    QString valueName;
    int most;
    int byDefault;
    int SimSettings::*setting;
};

const NumberOption numberOptions[] = {
    {QStringLiteral("reply-length"), "Bytes per reply (default %1).", QStringLiteral("N"), 1 << 20,
     SimulatedBoard::DefaultReplyLength, &SimSettings::replyLength},
    {QStringLiteral("delay"), "Reply delay in ms (default %1).", QStringLiteral("MS"), 3600000,
     int(SimulatedBoard::DefaultReplyDelay.count()), &SimSettings::replyDelayMs},
    // Without --unsolicited nothing unrequested is sent; its count has no default to name.
    {QStringLiteral("unsolicited"), "Send N unrequested bytes, once.", QStringLiteral("N"), 1 << 24, 0,
     &SimSettings::unsolicitedCount},
    {QStringLiteral("unsolicited-after"), "... after MS ms (default %1).", QStringLiteral("MS"), 3600000, 2000,
     &SimSettings::unsolicitedAfterMs},
    {QStringLiteral("wire-settle"),
     "A wired input follows its output MS ms after the request that changed it (default %1).",
     QStringLiteral("MS"), 3600000, 0, &SimSettings::wireSettleMs},
};
QCommandLineOption numberOption(const NumberOption &option)
{
    QString help = QString::fromUtf8(option.help);
    if (help.contains(QLatin1String("%1")))
        help = help.arg(option.byDefault);
    return QCommandLineOption(option.name, help, option.valueName);
}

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

std::variant<SimSettings, SimRefusal> readSimOptions(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A simulated PIO board on a pseudo-terminal."));
    parser.addHelpOption();
    const QCommandLineOption link(QStringLiteral("link"), QStringLiteral("Also make a symlink to the device at PATH."), QStringLiteral("PATH"));
    const QCommandLineOption inputs(QStringLiteral("inputs"), QStringLiteral("Input states, e.g. B=0x21,C=0x00,D=0x7c."), QStringLiteral("STATES"));
    const QCommandLineOption silent(QStringLiteral("silent"), QStringLiteral("Answer no request."));
    const QCommandLineOption wire(QStringLiteral("wire"), QStringLiteral("Inputs that follow outputs, as a test jig's loopback cables: B5=C0,B4=C1 (output B5 drives input C0)."), QStringLiteral("WIRES"));
    const auto &[length, delay, unsolicited, unsolicitedAfter, wireSettle] = numberOptions;
    // In the order the help has always listed them.
    parser.addOptions({link, inputs, numberOption(length), numberOption(delay), silent,
                       numberOption(unsolicited), numberOption(unsolicitedAfter), wire, numberOption(wireSettle)});
    parser.process(arguments);

    SimSettings settings;
    if (parser.isSet(inputs) && !parseInputs(parser.value(inputs), settings.inputs))
        return SimRefusal{QStringLiteral("--inputs wants B=..,C=..,D=.. with values 0 to 255")};
    for (const NumberOption &option : numberOptions) {
        settings.*option.setting = option.byDefault;
        if (!parser.isSet(option.name))
            continue;
        const QString text = parser.value(option.name);
        const std::optional<int> value = parseCount(text, option.most);
        if (!value)
            return SimRefusal{QStringLiteral("--%1 wants a whole number from 0 to %2, not \"%3\"")
                                  .arg(option.name)
                                  .arg(option.most)
                                  .arg(text)};
        settings.*option.setting = *value;
    }
    settings.sendsUnsolicited = parser.isSet(unsolicited.name);
    if (parser.isSet(link)) {
        settings.linkPath = parser.value(link);
        if (const QString problem = linkPathProblem(settings.linkPath); !problem.isEmpty())
            return SimRefusal{problem};
    }
    if (parser.isSet(wire)) {
        const auto parsed = parseBoardWiring(parser.value(wire));
        if (!parsed)
            return SimRefusal{QStringLiteral("--wire wants OUTPUT=INPUT pairs such as B5=C0,B4=C1 (ports B, C, D, bits 0 to 7)")};
        settings.wiring = *parsed;
    }
    settings.silent = parser.isSet(silent);
    return settings;
}
