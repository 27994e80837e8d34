#include "cliarguments.h"

#include "linkerrors.h"
#include "pioexchange.h"
#include "pulsecommands.h"

#include <QStringList>

namespace {

struct CommandName
{
    CliCommand command;
    const char *name;
};

constexpr CommandName commandNames[] = {
    {CliCommand::Read, "read"}, {CliCommand::Pulse, "pulse"}, {CliCommand::Send, "send"},
    {CliCommand::Watch, "watch"}, {CliCommand::Ports, "ports"},
};

QString nameOf(CliCommand command)
{
    for (const CommandName &entry : commandNames)
        if (entry.command == command)
            return QString::fromLatin1(entry.name);
    return {};
}

PanelError usage(const QString &text)
{
    return PanelError(LinkErrorNumber::InvalidValue, text);
}

QString pulseChannels(const QString &separator)
{
    QStringList names;
    for (const PulseCommand &command : pulseTable)
        names << QString::fromLatin1(command.channel);
    return names.join(separator);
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
        throw usage(complaint.arg(text));
    return int(*value);
}

bool looksLikeNegativeNumber(const QString &argument)
{
    return argument.size() > 1 && argument.front() == u'-' && argument.at(1).isDigit();
}

} // namespace

CliArguments parseCliArguments(const QStringList &arguments)
{
    CliArguments result;
    QStringList positional;
    QStringList seen;
    std::optional<QString> holdText;
    std::optional<QString> intervalText;

    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (!argument.startsWith(u'-') || argument == QLatin1String("-") || looksLikeNegativeNumber(argument)) {
            if (result.command == CliCommand::None && positional.isEmpty()) {
                for (const CommandName &entry : commandNames)
                    if (argument == QLatin1String(entry.name))
                        result.command = entry.command;
                if (result.command == CliCommand::None)
                    throw usage(QStringLiteral("Unbekannter Befehl: \"%1\" (erlaubt sind read, pulse, send, watch, ports)").arg(argument));
                continue;
            }
            positional << argument;
            continue;
        }

        QString name = argument.startsWith(QLatin1String("--")) ? argument.mid(2) : argument.mid(1);
        std::optional<QString> inlineValue;
        if (const qsizetype equals = name.indexOf(u'='); equals >= 0) {
            inlineValue = name.mid(equals + 1);
            name = name.left(equals);
        }
        if (name == QLatin1String("h"))
            name = QStringLiteral("help");

        const bool takesValue = name == QLatin1String("port") || name == QLatin1String("log")
            || name == QLatin1String("hold") || name == QLatin1String("interval");
        const bool isFlag = name == QLatin1String("help") || name == QLatin1String("version") || name == QLatin1String("json");
        if (!takesValue && !isFlag)
            throw usage(QStringLiteral("Unbekannte Option: %1").arg(argument.section(u'=', 0, 0)));
        if (isFlag && inlineValue)
            throw usage(QStringLiteral("Die Option --%1 nimmt keinen Wert.").arg(name));
        if (seen.contains(name))
            throw usage(QStringLiteral("Die Option --%1 ist mehrfach angegeben.").arg(name));
        seen << name;

        QString value;
        if (takesValue) {
            if (inlineValue) {
                value = *inlineValue;
            } else {
                if (i + 1 >= arguments.size())
                    throw usage(QStringLiteral("Die Option --%1 braucht einen Wert.").arg(name));
                value = arguments.at(++i);
            }
        }

        if (name == QLatin1String("help"))
            result.help = true;
        else if (name == QLatin1String("version"))
            result.version = true;
        else if (name == QLatin1String("json"))
            result.json = true;
        else if (name == QLatin1String("port"))
            result.port = parsePortChoice(value); // raises 380 itself
        else if (name == QLatin1String("log")) {
            if (value.isEmpty())
                throw usage(QStringLiteral("Die Option --log braucht einen Dateinamen."));
            result.logFile = value;
        } else if (name == QLatin1String("hold"))
            holdText = value;
        else
            intervalText = value;
    }

    if (result.version || result.help)
        return result;
    if (result.command == CliCommand::None)
        throw usage(QStringLiteral("Kein Befehl angegeben."));

    const QString command = nameOf(result.command);
    if (holdText && result.command != CliCommand::Pulse)
        throw usage(QStringLiteral("Die Option --hold gilt nur für pulse, nicht für %1.").arg(command));
    if (intervalText && result.command != CliCommand::Watch)
        throw usage(QStringLiteral("Die Option --interval gilt nur für watch, nicht für %1.").arg(command));

    qsizetype wanted = 0;
    switch (result.command) {
    case CliCommand::Pulse:
        if (positional.isEmpty())
            throw usage(QStringLiteral("Der Befehl pulse braucht einen Kanal (%1).").arg(pulseChannels(QStringLiteral(", "))));
        result.channel = positional.first();
        if (!pulseCommandFor(result.channel))
            throw usage(QStringLiteral("Unbekannter Kanal: \"%1\" (pulse kennt %2)")
                            .arg(result.channel, pulseChannels(QStringLiteral(", "))));
        if (holdText)
            result.holdMs = parseRange(*holdText, 0, CliLimits::MaxHoldMs, false,
                                       QStringLiteral("Ungültige Haltezeit: \"%1\" (erlaubt sind 0 bis ")
                                           + QString::number(CliLimits::MaxHoldMs) + QStringLiteral(" ms)"));
        wanted = 1;
        break;
    case CliCommand::Send: {
        if (positional.size() < 3)
            throw usage(QStringLiteral("Der Befehl send braucht drei Datenbytes: B C D."));
        const char ports[] = {'B', 'C', 'D'};
        for (int k = 0; k < 3; ++k)
            result.data[std::size_t(k)] = std::uint8_t(parseRange(
                positional.at(k), 0, 255, true,
                QStringLiteral("Ungültiges Datenbyte für ") + QLatin1Char(ports[k])
                    + QStringLiteral(": \"%1\" (erlaubt sind 0 bis 255, dezimal oder mit 0x hexadezimal)")));
        wanted = 3;
        break;
    }
    case CliCommand::Watch:
        if (intervalText)
            result.intervalMs = parseRange(*intervalText, ExchangeWaitMs, CliLimits::MaxIntervalMs, false,
                                           QStringLiteral("Ungültiges Intervall: \"%1\" (erlaubt sind ")
                                               + QString::number(ExchangeWaitMs) + QStringLiteral(" bis ")
                                               + QString::number(CliLimits::MaxIntervalMs)
                                               + QStringLiteral(" ms; ein Austausch dauert ")
                                               + QString::number(ExchangeWaitMs) + QStringLiteral(" ms)"));
        break;
    default:
        break;
    }
    if (positional.size() > wanted)
        throw usage(QStringLiteral("Unerwartetes Argument: %1").arg(positional.at(wanted)));
    return result;
}

QString cliHelpText(CliCommand command)
{
    const QString common = QStringLiteral(
        "  --port PORT   Die serielle Schnittstelle: eine Nummer von 1 bis 255 (3 ist /dev/ttyS2)\n"
        "                oder der Name eines Geräts (/dev/ttyUSB0, /dev/serial/by-id/…); sonst 3.\n"
        "  --log DATEI   Hängt jedes Ereignis des Austauschs als eine Zeile an DATEI an.\n"
        "  --json        Das Ergebnis als JSON, ein Objekt je Zeile.\n"
        "  -h, --help    Zeigt diese Hilfe.\n");
    switch (command) {
    case CliCommand::None:
        return QStringLiteral(
                   "Aufruf: velunka-cli BEFEHL [Optionen]\n"
                   "Die PIO-Platine an einer seriellen Schnittstelle, aus Skripten bedient.\n\n"
                   "Befehle:\n"
                   "  read                  Liest die Eingänge einmal.\n"
                   "  pulse KANAL [--hold MS]  Schaltet den Ausgang KANAL ein und nach MS ms wieder aus.\n"
                   "  send B C D            Sendet eine Anfrage mit diesen Datenbytes.\n"
                   "  watch [--interval MS] Liest die Eingänge immer wieder und zeigt jede Änderung.\n"
                   "  ports                 Zeigt die seriellen Schnittstellen des Systems.\n\n"
                   "Optionen aller Befehle:\n")
            + common
            + QStringLiteral("  --version     Zeigt Programmname und Version.\n\n"
                             "velunka-cli BEFEHL --help zeigt die Hilfe eines Befehls.\n\n"
                             "Rückgabewerte:\n"
                             "  0    erledigt\n"
                             "  2    falscher Aufruf (Befehl, Kanal, Datenbyte, Haltezeit, Schnittstelle)\n"
                             "  3    die Platine ist nicht erreichbar (die Schnittstelle lässt sich nicht öffnen)\n"
                             "  4    Fehler auf der Leitung oder eine zu kurze Antwort\n"
                             "  130  durch SIGINT unterbrochen, 143 durch SIGTERM\n");
    case CliCommand::Read:
        return QStringLiteral(
                   "Aufruf: velunka-cli read [Optionen]\n"
                   "Ein Austausch mit den Datenbytes 0, 0, 0, wie die Aktualisierung des Panels. Zeigt die\n"
                   "Eingangsbytes von B, C und D hexadezimal und die Namen der gesetzten Kanäle. Eine Antwort\n"
                   "mit weniger als 3 Bytes ist ein Fehler (Rückgabewert 4).\n"
                   "JSON: {\"B\": Zahl, \"C\": Zahl, \"D\": Zahl, \"set\": [Kanäle], \"reply\": \"Antwort hexadezimal\"}\n\n"
                   "Optionen:\n")
            + common;
    case CliCommand::Pulse:
        return QStringLiteral(
                   "Aufruf: velunka-cli pulse KANAL [--hold MS] [Optionen]\n"
                   "Schaltet den Ausgang KANAL (B5, C4, C5, D2 oder D3) mit der Anfrage des Panels ein, hält\n"
                   "ihn MS Millisekunden ab dieser Anfrage (mindestens so lange, wie die Antwort braucht)\n"
                   "und schaltet ihn wieder aus. Zeigt beide Antworten. Die Aus-Anfrage geht immer hinaus,\n"
                   "sobald die Ein-Anfrage hinaus ist: auch nach einer fehlerhaften ersten Antwort und bei\n"
                   "SIGINT oder SIGTERM während des Haltens. Eine Antwort mit weniger als 8 Bytes ist ein\n"
                   "Fehler (Rückgabewert 4).\n"
                   "JSON: {\"channel\": Kanal, \"hold\": MS, \"on_reply\": \"…\", \"off_reply\": \"…\"}\n\n"
                   "Optionen:\n"
                   "  --hold MS     Haltezeit in Millisekunden, 0 bis 60000 (sonst 500).\n")
            + common;
    case CliCommand::Send:
        return QStringLiteral(
                   "Aufruf: velunka-cli send B C D [Optionen]\n"
                   "Sendet eine Anfrage mit den Datenbytes B, C und D (je 0 bis 255, dezimal oder mit 0x\n"
                   "hexadezimal) und zeigt die Antwort. Die Ausgänge bleiben danach so, wie gesendet:\n"
                   "send 0 0 0 schaltet alles wieder aus. Eine Antwort mit weniger als 8 Bytes ist ein\n"
                   "Fehler (Rückgabewert 4).\n"
                   "JSON: {\"sent\": [B, C, D], \"B\": Zahl, \"C\": Zahl, \"D\": Zahl, \"set\": [Kanäle], \"reply\": \"…\"}\n\n"
                   "Optionen:\n")
            + common;
    case CliCommand::Watch:
        return QStringLiteral(
                   "Aufruf: velunka-cli watch [--interval MS] [Optionen]\n"
                   "Liest die Eingänge immer wieder und zeigt eine Zeile mit der Ortszeit, sobald sie sich\n"
                   "ändern (die erste Abfrage immer). Läuft, bis SIGINT (Strg+C) oder SIGTERM kommt.\n"
                   "Zu kurze Antworten werden gezählt und auf stderr gemeldet; das Lesen geht weiter.\n"
                   "Verschwindet das Gerät und kommt es nicht binnen 5 Sekunden zurück, endet watch mit 3.\n"
                   "JSON: je Änderung eine Zeile {\"time\": \"…\", \"B\": …, \"C\": …, \"D\": …, \"set\": […], \"reply\": \"…\"}\n\n"
                   "Optionen:\n"
                   "  --interval MS Abstand der Abfragen in Millisekunden, 100 bis 3600000 (sonst 200);\n"
                   "                schneller als ein Austausch (100 ms) geht es nicht.\n")
            + common;
    case CliCommand::Ports:
        return QStringLiteral(
                   "Aufruf: velunka-cli ports [Optionen]\n"
                   "Zeigt die seriellen Schnittstellen des Systems, wie velunka --list-ports.\n"
                   "JSON: {\"ports\": [{\"device\": …, \"description\": …, \"manufacturer\": …, \"serialNumber\": …,\n"
                   "       \"vendorId\": …, \"productId\": …}]}\n\n"
                   "Optionen:\n")
            + common;
    }
    return {};
}
