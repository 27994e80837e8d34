/*
 * Builds pio-board-sim's option list and help from one table of number options plus a few fixed
 * options, and reads a command line into SimSettings. readSimCommandLine hands the arguments to
 * ProgramOptions and answers --help at once. It then checks each option in turn, writing number
 * options through their member pointers. Any VelunkaError on the way turns the result into a usage
 * error carrying its description. simOptions and readSimCommandLine both destructure the same
 * five-entry array by position, so its order must stay as those bindings name it.
 */
#include "sim/simoptions.h"

#include "commandline/programoptions.h"

#include <QFileInfo>

#include <array>

namespace {

const QString Program = QString::fromLatin1(SimProgram);

// The longest wait the simulator takes, an hour: enough for any test of a late or a slow board.
constexpr int MostMs = 3600000;

const OptionSpec LinkOption{QStringLiteral("link"), {}, QStringLiteral("PFAD"),
                            QStringLiteral("Legt außerdem unter PFAD einen symbolischen Link auf das Gerät an; ein "
                                           "früherer Link dort wird ersetzt, alles andere bleibt, wie es ist. Beim "
                                           "Beenden wird der Link entfernt.")};
const OptionSpec InputsOption{QStringLiteral("inputs"), {}, QStringLiteral("ZUSTÄNDE"),
                              QStringLiteral("Die Zustände der Eingänge, etwa B=0x21,C=0x00,D=0x7c: je 0 bis 255, "
                                             "dezimal oder mit 0x hexadezimal; ein fehlender Port liest 0.")};
const OptionSpec SilentOption{QStringLiteral("silent"), {}, {},
                              QStringLiteral("Beantwortet keine Anfrage, wie eine ausgeschaltete Platine.")};
const OptionSpec WireOption{QStringLiteral("wire"), {}, QStringLiteral("KABEL"),
                            QStringLiteral("Eingänge, die Ausgängen folgen, wie die Kabel einer Prüfvorrichtung: "
                                           "B5=C0,B4=C1 (Ausgang B5 treibt Eingang C0; Ports B, C, D, Bits 0 bis 7).")};

// An option that takes a whole number: its bounds and its default live here alone, and its help
// names them from here.
struct NumberOption
{
    QString name;
    QString valueName;
    QString help; // with %1 for the highest value and, where it names one, %2 for the default
    int most;
    int byDefault;
    // Where readSimCommandLine stores the value it read, through settings.*setting.
    int SimSettings::*setting;

    // QString::arg fills the lowest placeholder first, so %1 becomes `most`; %2 is filled only
    // when the help still has one. Example: reply-length reads "0 bis 1048576 (sonst …)" with its
    // default, while unsolicited names no default.
    OptionSpec option() const
    {
        const QString text = help.arg(most);
        return {name, {}, valueName, text.contains(QLatin1String("%2")) ? text.arg(byDefault) : text};
    }
};

// Built once, on the first call; the bounds 1 << 20 and 1 << 24 are 1048576 and 16777216.
const std::array<NumberOption, 5> &numberOptions()
{
    static const std::array<NumberOption, 5> options{{
        {QStringLiteral("reply-length"), QStringLiteral("N"), QStringLiteral("Bytes je Antwort, 0 bis %1 (sonst %2)."),
         1 << 20, SimulatedBoard::DefaultReplyLength, &SimSettings::replyLength},
        {QStringLiteral("delay"), QStringLiteral("MS"),
         QStringLiteral("Wartezeit vor jeder Antwort in Millisekunden, 0 bis %1 (sonst %2)."), MostMs,
         int(SimulatedBoard::DefaultReplyDelay.count()), &SimSettings::replyDelayMs},
        // Without --unsolicited nothing unrequested is sent; its count has no default to name.
        {QStringLiteral("unsolicited"), QStringLiteral("N"),
         QStringLiteral("Sendet einmal N Bytes, nach denen keine Anfrage gefragt hat, 0 bis %1."), 1 << 24, 0,
         &SimSettings::unsolicitedCount},
        {QStringLiteral("unsolicited-after"), QStringLiteral("MS"),
         QStringLiteral("Wann diese Bytes gehen: MS Millisekunden nach dem Start, 0 bis %1 (sonst %2)."),
         MostMs, 2000,
         &SimSettings::unsolicitedAfterMs},
        {QStringLiteral("wire-settle"), QStringLiteral("MS"),
         QStringLiteral("Ein verkabelter Eingang folgt seinem Ausgang erst MS Millisekunden nach der Anfrage, die "
                        "ihn geändert hat, 0 bis %1 (sonst %2)."),
         MostMs, 0, &SimSettings::wireSettleMs},
    }};
    return options;
}

// In the order the help has always listed them.
const std::array<OptionSpec, 10> &simOptions()
{
    // The binding takes the five entries by position, so reordering numberOptions would silently
    // rename them here and in readSimCommandLine.
    const auto &[length, delay, unsolicited, unsolicitedAfter, wireSettle] = numberOptions();
    // Static, so the option texts are built once, on the first call.
    static const std::array<OptionSpec, 10> options{
        SharedOption::Help,  LinkOption,          InputsOption,
        length.option(),     delay.option(),      SilentOption,
        unsolicited.option(), unsolicitedAfter.option(), WireOption,
        wireSettle.option(),
    };
    return options;
}

QString helpText()
{
    // The exit statuses listed are the ones main returns: 0 for the help or a stop by signal,
    // RefusedLineExitStatus for a bad line or a board that could not be made.
    return QStringLiteral("Aufruf: %1 [Optionen]\n"
                          "Eine simulierte PIO-Platine an einem Pseudoterminal. Zeigt das Gerät und dann je Anfrage eine\n"
                          "Zeile, bis SIGINT (Strg+C) oder SIGTERM das Programm beendet.\n\n"
                          "Optionen:\n")
               .arg(Program)
        + optionsHelp(simOptions()) + u'\n'
        + exitStatusHelp({
            {QStringLiteral("0"), QStringLiteral("durch SIGINT oder SIGTERM beendet, oder die Hilfe wurde gezeigt")},
            {QString::number(RefusedLineExitStatus),
             QStringLiteral("falscher Aufruf, oder das Pseudoterminal oder der Link ließ sich nicht anlegen")},
        });
}

// "B=0x21,C=0,D=0x7c": each value as the command line reads a byte.
BoardInputs readInputs(const QString &text)
{
    BoardInputs inputs;
    // Every comma-separated part must be a port letter B, C or D, then an equals sign, then at
    // least one more character. An empty text yields one empty part and so an error. A port given
    // twice keeps its last value, and ports not given keep what BoardInputs starts with.
    for (const QString &part : text.split(u',')) {
        const QString item = part.trimmed();
        const QChar port = item.isEmpty() ? QChar() : item.front();
        const bool named = item.size() > 2 && item.at(1) == u'=' && (port == u'B' || port == u'C' || port == u'D');
        const std::optional<long long> value = named ? parseWholeNumber(QStringView(item).mid(2), {.hex = true})
                                                     : std::nullopt;
        // Values over 255 are refused here; whatever parseWholeNumber rejects comes back empty and
        // is refused too.
        if (!value || *value > 255)
            throw usageError(QStringLiteral("Ungültige Eingänge für --inputs: \"%1\" (erwartet wird B=…,C=…,D=… mit "
                                            "Werten von 0 bis 255, dezimal oder mit 0x hexadezimal)")
                                 .arg(text));
        (port == u'B' ? inputs.b : port == u'C' ? inputs.c : inputs.d) = std::uint8_t(*value);
    }
    return inputs;
}

// The link may replace an earlier link, nothing else, and its folder must be there.
QString readLinkPath(const QString &path)
{
    if (path.isEmpty())
        throw usageError(QStringLiteral("Die Option --link braucht einen Pfad."));
    const QFileInfo link(path);
    // QFileInfo::exists is false for a dangling symbolic link, so such a link passes as an earlier
    // link to replace.
    if (link.exists() && !link.isSymLink())
        throw usageError(QStringLiteral("Unter %1 ist schon etwas anderes als ein symbolischer Link; es bleibt, wie es ist.")
                             .arg(path));
    // link.path() is the folder part of the path, "." for a bare name.
    if (!QFileInfo(link.path()).isDir())
        throw usageError(QStringLiteral("Den Ordner %1 für den Link gibt es nicht.").arg(link.path()));
    return path;
}

} // namespace

SimCommandLine readSimCommandLine(const QStringList &arguments)
{
    SimCommandLine result;
    try {
        // mid(1) drops the program's name.
        const ProgramOptions given(arguments.mid(1), simOptions());
        // Help is answered before any option value is checked.
        if (given.isSet(SharedOption::Help)) {
            result.action = SimCommandLine::Action::ShowHelp;
            result.text = helpText();
            return result;
        }
        if (!given.positional().isEmpty())
            throw unexpectedArgument(given.positional().first());
        SimSettings &settings = result.settings;
        if (const std::optional<QString> inputs = given.value(InputsOption))
            settings.inputs = readInputs(*inputs);
        // Each number is bounded to 0 through `most` and falls back to byDefault when the option
        // is absent.
        for (const NumberOption &number : numberOptions())
            settings.*number.setting = int(readNumberOption(given, number.option(), 0, number.most, number.byDefault));
        const auto &[length, delay, unsolicited, unsolicitedAfter, wireSettle] = numberOptions();
        // Set by presence alone, so --unsolicited 0 still counts as sending, with no bytes.
        settings.sendsUnsolicited = given.isSet(unsolicited.option());
        if (const std::optional<QString> link = given.value(LinkOption))
            settings.linkPath = readLinkPath(*link);
        if (const std::optional<QString> wire = given.value(WireOption)) {
            const auto wiring = parseBoardWiring(*wire);
            if (!wiring)
                throw usageError(QStringLiteral("Ungültige Verkabelung für --wire: \"%1\" (erwartet werden Paare "
                                                "AUSGANG=EINGANG wie B5=C0,B4=C1; Ports B, C, D, Bits 0 bis 7)")
                                     .arg(*wire));
            settings.wiring = *wiring;
        }
        settings.silent = given.isSet(SilentOption);
    } catch (const VelunkaError &error) {
        result.action = SimCommandLine::Action::UsageError;
        result.text = error.description();
    }
    return result;
}

QString simUsageErrorText(const SimCommandLine &commandLine)
{
    // Puts the program's name in front of the text read above.
    return usageErrorText(Program, commandLine.text, QStringLiteral("alle Optionen"));
}
