#include "cli/cliarguments.h"

#include "cli/clifailure.h"
#include "protocol/pioprotocol.h"
#include "commands/pulsecommands.h"

#include <QStringList>

namespace {

// The program's help keeps to the width of the options' help.
constexpr qsizetype CommandsHelpWidth = 96;

const OptionSpec JsonOption{QStringLiteral("json"), {}, {}, QStringLiteral("Das Ergebnis als JSON, ein Objekt je Zeile.")};
const OptionSpec HoldOption{QStringLiteral("hold"), {}, QStringLiteral("MS"),
                            QStringLiteral("Haltezeit in Millisekunden, 0 bis %1 (sonst %2).")
                                .arg(PulseHold::MaxMs)
                                .arg(PulseHold::DefaultMs)};
const OptionSpec IntervalOption{QStringLiteral("interval"), {}, QStringLiteral("MS"),
                                QStringLiteral("Abstand der Abfragen in Millisekunden, %1 bis %2 (sonst %3); "
                                               "schneller als ein Austausch (%1 ms) geht es nicht.")
                                    .arg(PioProtocol::ReplyWaitMs)
                                    .arg(CliLimits::MaxIntervalMs)
                                    .arg(CliLimits::DefaultIntervalMs)};
const OptionSpec JunitOption{QStringLiteral("junit"), {}, QStringLiteral("DATEI"),
                             QStringLiteral("Schreibt einen JUnit-Bericht (XML, wie GitLab und Jenkins ihn lesen) nach DATEI.")};
const OptionSpec CsvOption{QStringLiteral("csv"), {}, QStringLiteral("DATEI"),
                           QStringLiteral("Hängt je Lauf eine Zeile an DATEI an (Zeit, Prüfling, Plan, Ergebnis, "
                                          "fehlgeschlagener Schritt, Dauer); eine neue Datei bekommt eine Kopfzeile.")};
const OptionSpec UnitOption{QStringLiteral("unit"), {}, QStringLiteral("ID"),
                            QStringLiteral("Der Prüfling (etwa seine Seriennummer), in jedem Bericht genannt; mit "
                                           "mehreren --port einmal je Schnittstelle, in derselben Reihenfolge."),
                            true};
const OptionSpec KeepGoingOption{QStringLiteral("keep-going"), {}, {},
                                 QStringLiteral("Führt nach einer nicht erfüllten Erwartung die übrigen Schritte doch aus.")};
const OptionSpec FixedWaitOption{QStringLiteral("fixed-wait"), {}, {},
                                 QStringLiteral("Liest jede Antwort einmal, %1 ms nach ihrer Anfrage, wie das Panel "
                                                "(sonst, sobald sie vollständig ist), für eine Platine, die diesen "
                                                "Takt braucht.")
                                     .arg(PioProtocol::ReplyWaitMs)};
const OptionSpec PortOption = SharedOption::Port.withMoreHelp(QStringLiteral("Sonst gilt 3. test nimmt mehrere, "
                                                                             "je Nest eine.")).givenRepeatedly();
const OptionSpec LogOption = SharedOption::Log;

// Every command takes these.
const QList<OptionSpec> commonOptions{PortOption, LogOption, JsonOption, FixedWaitOption, SharedOption::Help};

QString pulseChannels(const QString &lastSeparator)
{
    QStringList names;
    for (const PulseCommand &command : pulseTable)
        names << QString::fromLatin1(command.channel);
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + lastSeparator + last;
}

struct CommandSpec
{
    CliCommand command;
    QString name;
    QString arguments;   // after the name: "KANAL", "B C D"
    QString summary;     // one line in the program's help
    QString description; // the command's own help, in lines for a terminal
    QList<OptionSpec> ownOptions;
    // Reads the command's own values into the arguments; how many positional arguments it took.
    qsizetype (*readValues)(const ProgramOptions &given, const QStringList &positional, CliArguments &result) = nullptr;
    bool severalPorts = false; // --port may be given once per socket of a station
};

qsizetype readPulseValues(const ProgramOptions &given, const QStringList &positional, CliArguments &result);
qsizetype readSendValues(const ProgramOptions &given, const QStringList &positional, CliArguments &result);
qsizetype readWatchValues(const ProgramOptions &given, const QStringList &positional, CliArguments &result);
qsizetype readTestValues(const ProgramOptions &given, const QStringList &positional, CliArguments &result);

const QList<CommandSpec> &commandTable()
{
    using namespace PioProtocol;
    static const QList<CommandSpec> table{
        {CliCommand::Read, QStringLiteral("read"), {}, QStringLiteral("Liest die Eingänge einmal."),
         QStringLiteral("Ein Austausch mit den Datenbytes 0, 0, 0, wie die Aktualisierung des Panels. Zeigt die\n"
                        "Eingangsbytes von B, C und D hexadezimal und die Namen der gesetzten Kanäle. Eine Antwort\n"
                        "mit weniger als %1 oder mehr als %2 Bytes oder ein Datenverlust ist ein Fehler\n"
                        "(Rückgabewert %3).\n"
                        "JSON: {\"B\": Zahl, \"C\": Zahl, \"D\": Zahl, \"set\": [Kanäle], \"reply\": \"Antwort hexadezimal\"}")
             .arg(InputReplyBytes)
             .arg(LongestReplyBytes)
             .arg(CliExit::LinkFailure),
         {}},
        {CliCommand::Pulse, QStringLiteral("pulse"), QStringLiteral("KANAL"),
         QStringLiteral("Schaltet den Ausgang KANAL ein und nach MS ms wieder aus."),
         QStringLiteral("Schaltet den Ausgang KANAL (%1) mit der Anfrage des Panels ein, hält\n"
                        "ihn MS Millisekunden ab dieser Anfrage (mindestens so lange, wie die Antwort braucht)\n"
                        "und schaltet ihn wieder aus. Zeigt beide Antworten. Die Aus-Anfrage geht immer hinaus,\n"
                        "sobald die Ein-Anfrage hinaus ist: auch nach einer fehlerhaften ersten Antwort und bei\n"
                        "SIGINT, SIGTERM oder SIGHUP während des Haltens. Eine Antwort mit weniger oder mehr als %2\n"
                        "Bytes"
                        " oder ein Datenverlust ist ein Fehler (Rückgabewert %3). Ist die Aus-Anfrage nicht mit\n"
                        "einer Antwort bestätigt, sagt stderr: \"Ausgang KANAL ist möglicherweise noch eingeschaltet\".\n"
                        "JSON: {\"channel\": Kanal, \"hold\": MS, \"on_reply\": \"…\", \"off_reply\": \"…\"}")
             .arg(pulseChannels(QStringLiteral(" oder ")))
             .arg(FullReplyBytes)
             .arg(CliExit::LinkFailure),
         {HoldOption},
         readPulseValues},
        {CliCommand::Send, QStringLiteral("send"), QStringLiteral("B C D"),
         QStringLiteral("Sendet eine Anfrage mit diesen Datenbytes."),
         QStringLiteral("Sendet eine Anfrage mit den Datenbytes B, C und D (je 0 bis 255, dezimal oder mit 0x\n"
                        "hexadezimal) und zeigt die Antwort. Die Ausgänge bleiben danach so, wie gesendet:\n"
                        "send 0 0 0 schaltet alles wieder aus. Eine Antwort mit weniger oder mehr als %1 Bytes\n"
                        "oder ein Datenverlust ist ein Fehler (Rückgabewert %2).\n"
                        "JSON: {\"sent\": [B, C, D], \"B\": Zahl, \"C\": Zahl, \"D\": Zahl, \"set\": [Kanäle], \"reply\": \"…\"}")
             .arg(FullReplyBytes)
             .arg(CliExit::LinkFailure),
         {},
         readSendValues},
        {CliCommand::Watch, QStringLiteral("watch"), {},
         QStringLiteral("Liest die Eingänge immer wieder und zeigt jede Änderung."),
         QStringLiteral("Liest die Eingänge immer wieder und zeigt eine Zeile mit der Ortszeit, sobald sie sich\n"
                        "ändern (die erste Abfrage immer); gleiche Ablesungen zeigt es nicht. Läuft, bis SIGINT\n"
                        "(Strg+C), SIGTERM oder SIGHUP kommt. Zu kurze und zu lange Antworten werden gezählt und\n"
                        "auf stderr gemeldet, ebenso ein Datenverlust; das Lesen geht weiter.\n"
                        "Verschwindet das Gerät und kommt es nicht binnen %1 Sekunden zurück, endet watch mit %2.\n"
                        "JSON: je Änderung eine Zeile {\"time\": \"…\", \"B\": …, \"C\": …, \"D\": …, \"set\": […], \"reply\": \"…\"}")
             .arg(CliLimits::ReconnectWithinMs / 1000)
             .arg(CliExit::Unreachable),
         {IntervalOption},
         readWatchValues},
        {CliCommand::Ports, QStringLiteral("ports"), {}, QStringLiteral("Zeigt die seriellen Schnittstellen des Systems."),
         QStringLiteral("Zeigt die seriellen Schnittstellen des Systems, wie velunka --list-ports.\n"
                        "JSON: {\"ports\": [{\"device\": …, \"description\": …, \"manufacturer\": …, \"serialNumber\": …,\n"
                        "       \"vendorId\": …, \"productId\": …, \"latencyMs\": …, \"line\": …}]}\n"
                        "\"latencyMs\" ist der Latenz-Timer eines USB-Seriell-Adapters, sonst null.\n"
                        "\"line\" ist die Zeile, die der Befehl ohne --json für die Schnittstelle zeigt."),
         {}},
        {CliCommand::Test, QStringLiteral("test"), QStringLiteral("PLAN"),
         QStringLiteral("Führt einen Prüfplan aus: Urteil und Berichte."),
         QStringLiteral("Führt den Prüfplan PLAN (YAML) Schritt für Schritt aus: Ausgänge setzen (send), einen\n"
                        "Ausgang pulsen (pulse, hold), warten (wait) und die Eingänge prüfen (expect). Der ganze Plan\n"
                        "wird geprüft, bevor das erste Byte hinausgeht; ein Fehler darin nennt Datei, Zeile und Spalte.\n"
                        "Eine nicht erfüllte Erwartung beendet den Plan, die übrigen Schritte werden übersprungen\n"
                        "(--keep-going führt sie doch aus). Zuletzt geht immer die Anfrage hinaus, die alle Ausgänge\n"
                        "ausschaltet: auch nach einem Fehler und bei SIGINT oder SIGTERM, nach dem Aus eines Pulses.\n"
                        "Je Schritt eine Zeile (ok, FEHLER mit erwartetem und gelesenem Wert, übersprungen), zuletzt\n"
                        "eine mit BESTANDEN oder NICHT BESTANDEN. Rückgabewerte: %1 bestanden, %2 eine Erwartung nicht\n"
                        "erfüllt, %3 ein Fehler im Plan, %4 die Schnittstelle lässt sich nicht öffnen, %5 Fehler auf der\n"
                        "Leitung oder eine zu kurze Antwort (weniger als %6 Bytes beim Lesen, %7 bei send und pulse).\n"
                        "\n"
                        "Mit mehreren --port läuft der Plan auf jedem Nest einer Station zugleich, jedes mit eigener\n"
                        "Leitung; --unit dann einmal je --port, in derselben Reihenfolge. Jede Zeile beginnt mit ihrem\n"
                        "Nest ([2] FEHLER …), die letzte ist das Urteil der Station: BESTANDEN nur, wenn jedes Nest\n"
                        "bestanden hat, sonst NICHT BESTANDEN mit den Nestern und ihren Prüflingen. Der Rückgabewert ist\n"
                        "der schlimmste der Nester: %5 vor %4, beide vor %2.\n"
                        "\n"
                        "name: Endprüfung                 # der Name im Bericht\n"
                        "fixed_wait: false                # true: jede Antwort 100 ms nach der Anfrage lesen\n"
                        "steps:\n"
                        "  - name: B5 auf C0               # sonst \"Schritt N\"\n"
                        "    send: [0x20, 0, 0]            # Datenbytes B, C, D; die Ausgänge bleiben so\n"
                        "    expect: {set: [C0], clear: [C1], within: 500}   # höchstens 500 ms lang neu lesen\n"
                        "  - pulse: D3                     # B5, C4, C5, D2 oder D3: ein, hold ms halten, aus\n"
                        "    hold: 200\n"
                        "  - wait: 100\n"
                        "  - expect: {B: 0x21, C: {value: 0x01, mask: 0x03}}   # liest mit den Ausgängen des Plans\n"
                        "\n"
                        "JSON: je Schritt {\"step\": N, \"name\": …, \"result\": \"passed\", \"failed\", \"error\" oder \"skipped\",\n"
                        "\"time\": Sekunden, …}, zuletzt {\"verdict\": \"BESTANDEN\" oder \"NICHT BESTANDEN\", …}; auf einer\n"
                        "Station mit \"socket\": N in jedem Objekt und zuletzt {\"station\": …, \"failed_sockets\": […], …}")
             .arg(CliExit::Done)
             .arg(CliExit::ExpectationFailed)
             .arg(CliExit::Usage)
             .arg(CliExit::Unreachable)
             .arg(CliExit::LinkFailure)
             .arg(InputReplyBytes)
             .arg(FullReplyBytes),
         {JunitOption, CsvOption, UnitOption, KeepGoingOption},
         readTestValues,
         true},
    };
    return table;
}

const CommandSpec *commandNamed(const QString &name)
{
    for (const CommandSpec &spec : commandTable())
        if (spec.name == name)
            return &spec;
    return nullptr;
}

const CommandSpec &specOf(CliCommand command)
{
    for (const CommandSpec &spec : commandTable())
        if (spec.command == command)
            return spec;
    return commandTable().first();
}

QList<OptionSpec> everyOption()
{
    QList<OptionSpec> options = commonOptions;
    options << SharedOption::Version;
    for (const CommandSpec &spec : commandTable())
        options << spec.ownOptions;
    return options;
}

// "pulse KANAL [--hold MS]"
QString synopsis(const CommandSpec &spec)
{
    QString text = spec.name;
    if (!spec.arguments.isEmpty())
        text += u' ' + spec.arguments;
    for (const OptionSpec &option : spec.ownOptions)
        text += option.takesValue() ? QStringLiteral(" [--%1 %2]").arg(option.name, option.valueName)
                                    : QStringLiteral(" [--%1]").arg(option.name);
    return text;
}

// Decimal digits, or 0x and hex digits; no sign, no blanks. Nothing for anything else or a
// number too long to be in any range here.
std::optional<long long> parseNumber(const QString &text, bool hexAllowed)
{
    QString digits = text;
    int base = 10;
    if (hexAllowed && (digits.startsWith(QLatin1String("0x")) || digits.startsWith(QLatin1String("0X")))) {
        digits = digits.mid(2);
        base = 16;
    }
    if (digits.isEmpty() || digits.size() > 12)
        return std::nullopt;
    for (const QChar c : digits) {
        const bool decimal = c >= u'0' && c <= u'9';
        const bool hex = (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (!decimal && !(base == 16 && hex))
            return std::nullopt;
    }
    return digits.toLongLong(nullptr, base);
}

int parseRange(const QString &text, long long low, long long high, bool hexAllowed, const QString &complaint)
{
    const std::optional<long long> value = parseNumber(text, hexAllowed);
    if (!value || *value < low || *value > high)
        throw usageError(complaint.arg(text));
    return int(*value);
}

QStringList commandNames()
{
    QStringList names;
    for (const CommandSpec &spec : commandTable())
        names << spec.name;
    return names;
}

qsizetype readPulseValues(const ProgramOptions &given, const QStringList &positional, CliArguments &result)
{
    if (positional.isEmpty())
        throw usageError(QStringLiteral("Der Befehl pulse braucht einen Kanal (%1).").arg(pulseChannels(QStringLiteral(", "))));
    result.channel = positional.first();
    if (!pulseCommandFor(result.channel))
        throw usageError(QStringLiteral("Unbekannter Kanal: \"%1\" (pulse kennt %2)")
                             .arg(result.channel, pulseChannels(QStringLiteral(", "))));
    if (const auto hold = given.value(HoldOption))
        result.holdMs = parseRange(*hold, 0, PulseHold::MaxMs, false,
                                   QStringLiteral("Ungültige Haltezeit: \"%1\" (erlaubt sind 0 bis ")
                                       + QString::number(PulseHold::MaxMs) + QStringLiteral(" ms)"));
    return 1;
}

qsizetype readSendValues(const ProgramOptions &, const QStringList &positional, CliArguments &result)
{
    if (positional.size() < qsizetype(PioProtocol::Ports.size()))
        throw usageError(QStringLiteral("Der Befehl send braucht drei Datenbytes: B C D."));
    for (std::size_t k = 0; k < PioProtocol::Ports.size(); ++k)
        result.data[k] = std::uint8_t(parseRange(
            positional.at(qsizetype(k)), 0, 255, true,
            QStringLiteral("Ungültiges Datenbyte für ") + QLatin1Char(PioProtocol::Ports[k])
                + QStringLiteral(": \"%1\" (erlaubt sind 0 bis 255, dezimal oder mit 0x hexadezimal)")));
    return qsizetype(PioProtocol::Ports.size());
}

qsizetype readWatchValues(const ProgramOptions &given, const QStringList &, CliArguments &result)
{
    if (const auto interval = given.value(IntervalOption))
        result.intervalMs = parseRange(*interval, PioProtocol::ReplyWaitMs, CliLimits::MaxIntervalMs, false,
                                       QStringLiteral("Ungültiges Intervall: \"%1\" (erlaubt sind ")
                                           + QString::number(PioProtocol::ReplyWaitMs) + QStringLiteral(" bis ")
                                           + QString::number(CliLimits::MaxIntervalMs)
                                           + QStringLiteral(" ms; ein Austausch dauert ")
                                           + QString::number(PioProtocol::ReplyWaitMs) + QStringLiteral(" ms)"));
    return 0;
}

qsizetype readTestValues(const ProgramOptions &given, const QStringList &positional, CliArguments &result)
{
    if (positional.isEmpty())
        throw usageError(QStringLiteral("Der Befehl test braucht einen Prüfplan (eine YAML-Datei)."));
    result.planFile = positional.first();
    const auto fileName = [&given](const OptionSpec &option) {
        const QString value = given.value(option).value_or(QString());
        if (given.isSet(option) && value.isEmpty())
            throw usageError(QStringLiteral("Die Option --%1 braucht einen Dateinamen.").arg(option.name));
        return value;
    };
    result.junitFile = fileName(JunitOption);
    result.csvFile = fileName(CsvOption);
    result.units = given.values(UnitOption);
    for (const QString &unit : std::as_const(result.units))
        if (unit.trimmed().isEmpty())
            throw usageError(QStringLiteral("Die Option --unit braucht einen Wert."));
    // One unit for one port, or one for each port in their order, or none at all.
    const qsizetype sockets = std::max<qsizetype>(1, result.ports.size());
    if (!result.units.isEmpty() && result.units.size() != sockets)
        throw usageError(QStringLiteral("Die Option --unit ist %1-mal angegeben, --port %2-mal: mit mehreren "
                                        "Schnittstellen nennt --unit je Schnittstelle einen Prüfling, in derselben "
                                        "Reihenfolge, oder fehlt ganz.")
                             .arg(result.units.size())
                             .arg(result.ports.size()));
    result.unit = result.units.value(0);
    result.keepGoing = given.isSet(KeepGoingOption);
    return 1;
}

// An option of another command is refused by name, not taken silently.
void refuseOptionsOfOtherCommands(const ProgramOptions &given, const CommandSpec &spec)
{
    for (const CommandSpec &other : commandTable())
        for (const OptionSpec &option : other.ownOptions)
            if (given.isSet(option) && other.command != spec.command)
                throw usageError(QStringLiteral("Die Option --%1 gilt nur für %2, nicht für %3.")
                                     .arg(option.name, other.name, spec.name));
}

} // namespace

CliArguments parseCliArguments(const QStringList &arguments)
{
    const ProgramOptions given(arguments, everyOption());
    CliArguments result;
    QStringList positional = given.positional();
    if (!positional.isEmpty()) {
        const CommandSpec *spec = commandNamed(positional.first());
        if (!spec)
            throw usageError(QStringLiteral("Unbekannter Befehl: \"%1\" (erlaubt sind %2)")
                                 .arg(positional.first(), commandNames().join(QStringLiteral(", "))));
        result.command = spec->command;
        positional.removeFirst();
    }
    result.help = given.isSet(SharedOption::Help);
    result.version = given.isSet(SharedOption::Version);
    if (result.version || result.help)
        return result;
    if (result.command == CliCommand::None)
        throw usageError(QStringLiteral("Kein Befehl angegeben."));

    const CommandSpec &spec = specOf(result.command);
    refuseOptionsOfOtherCommands(given, spec);
    if (!spec.severalPorts)
        given.requireOnce(PortOption);
    result.ports = given.ports();
    if (!result.ports.isEmpty())
        result.port = result.ports.first();
    result.logFile = given.logFile();
    result.json = given.isSet(JsonOption);
    result.fixedWait = given.isSet(FixedWaitOption);
    const qsizetype wanted = spec.readValues ? spec.readValues(given, positional, result) : 0;
    if (positional.size() > wanted)
        throw unexpectedArgument(positional.at(wanted));
    return result;
}

QString cliHelpText(CliCommand command)
{
    if (command != CliCommand::None) {
        const CommandSpec &spec = specOf(command);
        return QStringLiteral("Aufruf: %1 %2 [Optionen]\n").arg(QLatin1String(CliProgram), synopsis(spec))
            + spec.description + QStringLiteral("\n\nOptionen:\n") + optionsHelp(spec.ownOptions + commonOptions);
    }
    QString commands;
    for (const CommandSpec &spec : commandTable()) {
        const QString label = QStringLiteral("  ") + synopsis(spec);
        // A synopsis too long for one line with its summary puts the summary under itself.
        if (label.size() + 1 + spec.summary.size() > CommandsHelpWidth)
            commands += label + u'\n' + QString(24, u' ') + spec.summary + u'\n';
        else
            commands += label.leftJustified(std::max<qsizetype>(24, label.size() + 1)) + spec.summary + u'\n';
    }
    return QStringLiteral("Aufruf: %1 BEFEHL [Optionen]\n"
                          "Die PIO-Platine an einer seriellen Schnittstelle, aus Skripten bedient.\n\n"
                          "Befehle:\n")
               .arg(QLatin1String(CliProgram))
        + commands + QStringLiteral("\nOptionen aller Befehle:\n")
        + optionsHelp(commonOptions + QList<OptionSpec>{SharedOption::Version})
        + QStringLiteral("\nVor jeder Anfrage verwirft %1, was noch auf der Leitung wartet (das Protokoll nennt es),\n"
                         "und nimmt nur die Antwort auf die eigene Anfrage.\n\n"
                         "%1 BEFEHL --help zeigt die Hilfe eines Befehls.\n\n")
              .arg(QLatin1String(CliProgram))
        + exitStatusHelp(cliExitStatuses());
}
