#include "commandline.h"

#include "panelerror.h"
#include "velunkaversion.h"

#include <QCommandLineParser>

namespace {
const QString Program = QStringLiteral(VELUNKA_PROGRAM);

CommandLine usageError(const QString &text)
{
    CommandLine result;
    result.action = CommandLine::Action::UsageError;
    result.text = text;
    return result;
}

// QCommandLineParser's own messages are English; the panel speaks German. An option lacks its
// value only at the end of the line: anywhere else the next argument is its value.
QString missingValueText(const QStringList &arguments, const QStringList &takingValue)
{
    const QString last = arguments.size() > 1 ? arguments.last() : QString();
    for (const QString &name : takingValue)
        if (last == QStringLiteral("--") + name || last == QStringLiteral("-") + name)
            return QStringLiteral("Die Option --%1 braucht einen Wert.").arg(name);
    return QStringLiteral("Die Befehlszeile ist unvollständig.");
}
} // namespace

CommandLine parseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Testpanel für die PIO-Platine an einer seriellen Schnittstelle."));
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Zeigt diese Hilfe."));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Zeigt Programmname und Version."));
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Die serielle Schnittstelle: eine Nummer von 1 bis 255 "
                                                 "(3 ist /dev/ttyS2) oder der Name eines Geräts "
                                                 "(/dev/ttyUSB0, /dev/serial/by-id/…). Ohne die Option gilt "
                                                 "die zuletzt im Fenster gewählte, sonst 3."),
                                  QStringLiteral("PORT"));
    const QCommandLineOption log(QStringLiteral("log"),
                                 QStringLiteral("Hängt jedes Ereignis des Austauschs mit der Platine als "
                                                "eine Zeile an DATEI an."),
                                 QStringLiteral("DATEI"));
    const QCommandLineOption listPorts(QStringLiteral("list-ports"),
                                       QStringLiteral("Zeigt die seriellen Schnittstellen des Systems."));
    for (const QCommandLineOption &option : {help, version, port, log, listPorts})
        parser.addOption(option);

    if (!parser.parse(arguments)) {
        if (!parser.unknownOptionNames().isEmpty())
        {
            const QString name = parser.unknownOptionNames().first();
            return usageError(QStringLiteral("Unbekannte Option: %1%2").arg(name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), name));
        }
        return usageError(missingValueText(arguments, {QStringLiteral("port"), QStringLiteral("log")}));
    }
    if (!parser.positionalArguments().isEmpty())
        return usageError(QStringLiteral("Unerwartetes Argument: %1").arg(parser.positionalArguments().first()));
    for (const QCommandLineOption &single : {port, log})
        if (parser.values(single).size() > 1)
            return usageError(QStringLiteral("Die Option --%1 ist mehrfach angegeben.").arg(single.names().last()));

    CommandLine result;
    if (parser.isSet(help)) {
        result.action = CommandLine::Action::ShowHelp;
        QString text = parser.helpText();
        text.replace(QStringLiteral("Usage: ") + arguments.value(0), QStringLiteral("Aufruf: ") + Program);
        text.replace(QStringLiteral("[options]"), QStringLiteral("[Optionen]"));
        text.replace(QStringLiteral("Options:"), QStringLiteral("Optionen:"));
        result.text = text;
        return result;
    }
    if (parser.isSet(version)) {
        result.action = CommandLine::Action::ShowVersion;
        result.text = Program + QLatin1Char(' ') + QStringLiteral(VELUNKA_VERSION);
        return result;
    }
    if (parser.isSet(listPorts)) {
        result.action = CommandLine::Action::ListPorts;
        return result;
    }
    if (parser.isSet(port)) {
        try {
            result.port = parsePortChoice(parser.value(port));
        } catch (const PanelError &error) {
            return usageError(error.description());
        }
    }
    if (parser.isSet(log)) {
        result.logFile = parser.value(log);
        if (result.logFile.isEmpty())
            return usageError(QStringLiteral("Die Option --log braucht einen Dateinamen."));
    }
    return result;
}

QString usageErrorText(const CommandLine &commandLine)
{
    return QStringLiteral("%1: %2\nAufruf: %1 --help zeigt alle Optionen.\n").arg(Program, commandLine.text);
}
