// The texts the operator and the shell see, as the tests expect them: written out here once,
// letter by letter, never taken from the programs' own headers, so that a changed word in the
// program shows up as a failed test.
#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace Expected {

// --- Message boxes ---------------------------------------------------------------------------
inline const QString PanelTitle = QStringLiteral("Velunka");
inline const QString GeneralFailureTitle = QStringLiteral("Laufzeitfehler");
inline const QString OfflineText = QStringLiteral("Die Anlage ist nicht angeschlosen oder Sie haben die falsche "
                                                  "serielle Schnittstelle gewählt. Das Programm arbeitet offline!");
inline const QString DataLossText = QStringLiteral("Datenverlust!");
inline const QString RefreshDone = QStringLiteral("alle Eingänge wurden abgefragt und aktualisiert");
inline QString pulseDone(const QString &channel)
{
    return QStringLiteral("Ausgang %1 wurde geschaltet").arg(channel);
}
// The general failure box: "<description> (Nr. <number>)".
inline QString generalFailure(const QString &description, qint64 number)
{
    return QStringLiteral("%1 (Nr. %2)").arg(description).arg(number);
}
inline QString failureNumberSuffix(int number)
{
    return QStringLiteral(" (Nr. %1)").arg(number);
}

// --- The window --------------------------------------------------------------------------------
inline const QString WindowTitle = QStringLiteral("Formular1");
// A channel button's tool tip (and accessible name) names its port and bit.
inline QString channelPortAndBit(char port, int bit)
{
    return QStringLiteral("Port %1, Bit %2").arg(QLatin1Char(port)).arg(bit);
}
inline const QString RefreshCaption = QStringLiteral(
    "geschaltete Eingänge des PIO aktualisieren         (die geschaltetenTasten werden dann dunkelgrau)");
inline const QString LineSettings = QStringLiteral("57600, N, 8, 1");

// --- What assistive technology (and the mouse's tool tip) is told ----------------------------------
// Each channel button's accessible name, in channel order.
inline const QStringList ChannelNames{
    QStringLiteral("Kanal B0: Port B, Bit 0"), QStringLiteral("Kanal B1: Port B, Bit 1"),
    QStringLiteral("Kanal B2: Port B, Bit 2"), QStringLiteral("Kanal B3: Port B, Bit 3"),
    QStringLiteral("Kanal B4: Port B, Bit 4"), QStringLiteral("Kanal B5: Port B, Bit 5"),
    QStringLiteral("Kanal C0: Port C, Bit 0"), QStringLiteral("Kanal C1: Port C, Bit 1"),
    QStringLiteral("Kanal C2: Port C, Bit 2"), QStringLiteral("Kanal C3: Port C, Bit 3"),
    QStringLiteral("Kanal C4: Port C, Bit 4"), QStringLiteral("Kanal C5: Port C, Bit 5"),
    QStringLiteral("Kanal D2: Port D, Bit 2"), QStringLiteral("Kanal D3: Port D, Bit 3"),
    QStringLiteral("Kanal D4: Port D, Bit 4"), QStringLiteral("Kanal D5: Port D, Bit 5"),
    QStringLiteral("Kanal D6: Port D, Bit 6"),
};
// The accessible name of one channel ("B5"), from the list above.
inline QString channelName(const QString &channel)
{
    for (const QString &name : ChannelNames)
        if (name.section(QLatin1Char(':'), 0, 0) == QStringLiteral("Kanal ") + channel)
            return name;
    return QStringLiteral("(no channel %1)").arg(channel);
}
// A channel's description: its input as the last refresh left it.
inline const QString InputNotYetRead = QStringLiteral("Eingang noch nicht gelesen");
inline const QString InputSet = QStringLiteral("Eingang gesetzt");
inline const QString InputClear = QStringLiteral("Eingang nicht gesetzt");
inline const QString InputUnknown = QStringLiteral("Eingang unbekannt (Abfrage fehlgeschlagen)");
// What a press of a channel does: a pulse on the five outputs, nothing on the others.
inline QString pulseHelp(const QString &channel)
{
    return QStringLiteral("Schaltet den Ausgang %1 ein, zeigt die Antwort der Platine und schaltet ihn "
                          "nach OK wieder aus")
        .arg(channel);
}
inline const QString PressOnlyShownHelp = QStringLiteral("Zeigt nur, dass die Taste gedrückt ist; sendet nichts");
// The status area's accessible name.
inline const QString StatusAreaName = QStringLiteral("Verbindung");

// The status area, line by line.
inline QString statusPort(const QString &port, const QString &device)
{
    return QStringLiteral("Schnittstelle %1 (%2)").arg(port, device);
}
inline QString statusPortThroughLink(const QString &link, const QString &target)
{
    return QStringLiteral("Schnittstelle %1 (→ %2)").arg(link, target);
}
// A port given as a name that means another path (ttyUSB0: /dev/ttyUSB0), which is a link.
inline QString statusPortThroughLink(const QString &port, const QString &link, const QString &target)
{
    return QStringLiteral("Schnittstelle %1 (%2 → %3)").arg(port, link, target);
}
inline const QString StatusOpen = QStringLiteral("Zustand: geöffnet");
inline const QString StatusClosed = QStringLiteral("Zustand: geschlossen");
inline const QString StatusDeviceLost = QStringLiteral("Zustand: geschlossen – die Verbindung zum Gerät ist abgebrochen");
inline QString statusNotOpened(const QString &why)
{
    return QStringLiteral("Zustand: nicht geöffnet – %1").arg(why);
}
inline const QString StatusSettings = QStringLiteral("Einstellung: 57600, N, 8, 1");
inline QString statusCounts(int sent, int received)
{
    return QStringLiteral("Gesendet: %1 Bytes, empfangen: %2 Bytes").arg(sent).arg(received);
}
inline QString statusLastRequest(const QString &hex)
{
    return QStringLiteral("Letzte Anfrage: %1").arg(hex);
}
inline QString statusLastReply(const QString &hex)
{
    return QStringLiteral("Letzte Antwort: %1").arg(hex);
}
inline const QString NothingYet = QStringLiteral("–");
inline QString statusLogStopped(const QString &why)
{
    return QStringLiteral("Protokoll angehalten: %1").arg(why);
}
// The warning that outputs may still be on: one channel, several, or only data bytes that no
// channel stands for. The status area, velunka-cli and the log say it alike; every form of it
// has these words.
inline const QString MaybeStillOn = QStringLiteral("möglicherweise noch eingeschaltet");
inline QString outputMaybeOn(const QString &channel)
{
    return QStringLiteral("Ausgang %1 ist ").arg(channel) + MaybeStillOn;
}
// `channels`: "B0, B5".
inline QString outputsMaybeOn(const QString &channels)
{
    return QStringLiteral("Ausgänge %1 sind ").arg(channels) + MaybeStillOn;
}
// `dataBytes`: "C0 C0 83".
inline QString outputsMaybeOnByDataBytes(const QString &dataBytes)
{
    return QStringLiteral("Ausgänge ") + MaybeStillOn + QStringLiteral(" (Datenbytes %1)").arg(dataBytes);
}
// The same for a port the panel has left.
inline QString statusOutputMaybeOnAt(const QString &port, const QString &channel)
{
    return QStringLiteral("Schnittstelle %1: ").arg(port) + outputMaybeOn(channel);
}

// The port chooser on the status area.
inline const QString PortMenuHint = QStringLiteral("Rechtsklick: andere serielle Schnittstelle wählen");
inline const QString StandardPortEntry = QStringLiteral("Schnittstelle 3 (Standard)");
inline QString chosenPortEntry(const QString &port)
{
    return QStringLiteral("Schnittstelle %1").arg(port);
}
inline const QString OtherPortEntry = QStringLiteral("Andere Schnittstelle …");
inline const QString OtherPortTitle = QStringLiteral("Serielle Schnittstelle");
inline const QString OtherPortLabel = QStringLiteral(
    "Nummer der Schnittstelle (1 bis 255) oder Name des Geräts, z. B. /dev/ttyUSB0:");

// --- Why a port did not open -------------------------------------------------------------------
inline QString deviceNotFound(const QString &device)
{
    return QStringLiteral("Das Gerät %1 wurde nicht gefunden.").arg(device);
}
inline QString deviceNotSerial(const QString &device)
{
    return QStringLiteral("Das Gerät %1 lässt sich nicht als serielle Schnittstelle öffnen.").arg(device);
}
inline QString deviceInUse(const QString &device)
{
    return QStringLiteral("Das Gerät %1 wird bereits von einem anderen Programm benutzt.").arg(device);
}
inline QString noPermission(const QString &device)
{
    return QStringLiteral("Keine Berechtigung für das Gerät %1. Der Benutzer muss Mitglied der Gruppe dialout sein.").arg(device);
}
// Who holds a port that is in use: a process by its number and name, through a lock file or not.
inline QString process(const QString &pid, const QString &program)
{
    return QStringLiteral("Prozess %1 (%2)").arg(pid, program);
}
inline QString heldByProcess(const QString &pid, const QString &program)
{
    return QStringLiteral("Es wird von %1 gehalten.").arg(process(pid, program));
}
inline QString lockFileBelongsTo(const QString &lockFile, const QString &holder)
{
    return QStringLiteral("Die Sperrdatei %1 gehört %2.").arg(lockFile, holder);
}
inline QString staleLockFile(const QString &lockFile, const QString &pid)
{
    return QStringLiteral("Die Sperrdatei %1 stammt von Prozess %2, der nicht mehr läuft; "
                          "sie lässt sich nicht entfernen, weil sie einem anderen Benutzer gehört.")
        .arg(lockFile, pid);
}
inline QString readFailed(const QString &device)
{
    return QStringLiteral("Lesen vom Gerät %1 ist fehlgeschlagen; die Verbindung ist unterbrochen.").arg(device);
}

// --- Values the link refuses -----------------------------------------------------------------------
// How the complaint about a line format starts; the reason follows.
inline QString badLineSettings(const QString &text)
{
    return QStringLiteral("Ungültige Leitungseinstellung \"%1\": ").arg(text);
}
inline QString elementMissing(int index, int size)
{
    return QStringLiteral("Index außerhalb des gültigen Bereichs: Element %1 fehlt, die Antwort hat nur %2 Elemente")
        .arg(index)
        .arg(size);
}

// --- The serial ports the system knows ----------------------------------------------------------
inline const QString NoSerialPorts = QStringLiteral("Keine seriellen Schnittstellen gefunden.");
// One port's line: the device, then what is known of it; USB ids as four lower-case hex digits,
// -1 where one or the adapter's latency timer is not known.
inline QString portLine(const QString &device, const QString &description, const QString &manufacturer,
                        const QString &serialNumber, int vendorId, int productId, int latencyMs = -1)
{
    const auto hex4 = [](int id) { return QStringLiteral("%1").arg(id, 4, 16, QLatin1Char('0')); };
    QStringList known;
    if (!description.isEmpty())
        known << description;
    if (!manufacturer.isEmpty())
        known << QStringLiteral("Hersteller: ") + manufacturer;
    if (!serialNumber.isEmpty())
        known << QStringLiteral("Seriennummer: ") + serialNumber;
    if (vendorId >= 0 && productId >= 0)
        known << QStringLiteral("USB ") + hex4(vendorId) + QLatin1Char(':') + hex4(productId);
    else if (vendorId >= 0)
        known << QStringLiteral("USB-Hersteller ") + hex4(vendorId);
    else if (productId >= 0)
        known << QStringLiteral("USB-Produkt ") + hex4(productId);
    if (latencyMs >= 0)
        known << QStringLiteral("Latenz-Timer %1 ms").arg(latencyMs);
    return known.isEmpty() ? device : device + QStringLiteral(" – ") + known.join(QStringLiteral(", "));
}

// --- Port values on any command line or in the chooser ---------------------------------------------
inline QString portNumberOutOfRange(const QString &number)
{
    return QStringLiteral("Ungültige Schnittstellennummer: %1 (erlaubt sind 1 bis 255)").arg(number);
}
inline QString badPortName(const QString &text)
{
    return QStringLiteral("Ungültige Schnittstelle: \"%1\" (erlaubt sind die Nummern 1 bis 255 oder der Name eines Geräts)").arg(text);
}
// The name with its control characters written as \xNN.
inline QString portNameWithControlCharacters(const QString &escaped)
{
    return QStringLiteral("Ungültige Schnittstelle: \"%1\" (der Name eines Geräts enthält keine Steuerzeichen)").arg(escaped);
}
// The status area's line when the remembered port is none.
inline QString statusRememberedPortIgnored(const QString &why)
{
    return QStringLiteral("Gespeicherte Schnittstelle nicht verwendet – %1").arg(why);
}

// --- The exchange log: the events after the time stamp ------------------------------------------
inline QString logStart(const QString &what)
{
    return QStringLiteral("Start: %1").arg(what);
}
inline QString logEnd(const QString &how)
{
    return QStringLiteral("Ende: %1").arg(how);
}
inline QString logOpened(const QString &device)
{
    return QStringLiteral("Schnittstelle geöffnet: %1, 57600, N, 8, 1").arg(device);
}
inline QString logNotOpened(const QString &why)
{
    return QStringLiteral("Schnittstelle nicht geöffnet: %1").arg(why);
}
inline QString logClosed(const QString &why)
{
    return QStringLiteral("Schnittstelle geschlossen: %1").arg(why);
}
inline const QString ClosedByPanel = QStringLiteral("vom Panel geschlossen");
inline const QString ClosedAtProgramEnd = QStringLiteral("Programmende");
inline QString closedAfterError(int number)
{
    return QStringLiteral("nach dem Fehler Nr. %1").arg(number);
}
inline QString logRequest(const QString &hex)
{
    return QStringLiteral("Anfrage: %1").arg(hex);
}
// The off-request of a pulse, with the pulse's length.
inline QString logOffRequest(const QString &hex, const QString &milliseconds)
{
    return QStringLiteral("Anfrage: %1 (schaltet aus, nach %2 ms)").arg(hex, milliseconds);
}
// Matches the off-request's event whatever the pulse's length, and captures that length.
inline QRegularExpression logOffRequestPattern(const QString &hex)
{
    const QStringList around = logOffRequest(hex, QStringLiteral("\x01")).split(QChar(1));
    return QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(around.at(0)) + QStringLiteral("(\\d+)")
                              + QRegularExpression::escape(around.at(1)) + QLatin1Char('$'));
}
inline QString logReply(int length, const QString &hex)
{
    return QStringLiteral("Antwort (%1 Bytes): %2").arg(length).arg(hex);
}
// Matches a reply's event whatever its length and bytes, and captures the length.
inline QRegularExpression logReplyPattern()
{
    const QString sample = logReply(1234567, QString());
    const qsizetype at = sample.indexOf(QStringLiteral("1234567"));
    return QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(sample.left(at)) + QStringLiteral("(\\d+)")
                              + QRegularExpression::escape(sample.mid(at + 7)));
}
inline QString logErrorBox(int number, const QString &text)
{
    return QStringLiteral("Fehlermeldung Nr. %1: %2").arg(number).arg(text);
}
inline QString logDataLoss(int event)
{
    return QStringLiteral("Datenverlust (Ereignis %1)").arg(event);
}
inline QString logEndedBySignal(int number)
{
    return logEnd(QStringLiteral("Signal %1").arg(number));
}
inline const QString LogEndDisplayLost = QStringLiteral("Ende: Verbindung zum Fenstersystem verloren");
inline QString logCannotOpen(const QString &path, const QString &why)
{
    return QStringLiteral("Das Protokoll %1 kann nicht geöffnet werden: %2").arg(path, why);
}
inline QString logWriteFailed(const QString &path)
{
    return QStringLiteral("Schreiben in %1 ist fehlgeschlagen (").arg(path);
}
// The whole reason a log stopped, with its cause.
inline QString logWriteFailedBecause(const QString &path, const QString &why)
{
    return QStringLiteral("Schreiben in %1 ist fehlgeschlagen (%2)").arg(path, why);
}
// What velunka-cli dropped from the line before a request.
inline QString logDropped(int bytes)
{
    return QStringLiteral("verworfen: %1 Bytes").arg(bytes);
}

// --- Why a file could not be opened or written -----------------------------------------------------
inline QString noSuchFolder(const QString &folder)
{
    return QStringLiteral("Den Ordner %1 gibt es nicht").arg(folder);
}
inline QString isAFolder(const QString &path)
{
    return QStringLiteral("%1 ist ein Ordner").arg(path);
}
inline QString fileNoPermission(const QString &path)
{
    return QStringLiteral("keine Berechtigung für %1").arg(path);
}
inline const QString DiskFull = QStringLiteral("der Datenträger ist voll");
inline const QString PipeWithoutReader = QStringLiteral("die Pipe hat keinen Leser mehr");
inline const QString StdoutClosed = QStringLiteral("die Standardausgabe ist geschlossen");
inline QString isADevice(const QString &path)
{
    return QStringLiteral("%1 ist ein Gerät, keine Datei").arg(path);
}
inline QString isAFifo(const QString &path)
{
    return QStringLiteral("%1 ist ein FIFO, keine Datei").arg(path);
}
inline QString isASocket(const QString &path)
{
    return QStringLiteral("%1 ist ein Socket, keine Datei").arg(path);
}

// --- Either program's command line -----------------------------------------------------------------
inline QString unknownOption(const QString &option)
{
    return QStringLiteral("Unbekannte Option: %1").arg(option);
}
inline QString unexpectedArgument(const QString &argument)
{
    return QStringLiteral("Unerwartetes Argument: %1").arg(argument);
}
inline QString optionNeedsValue(const QString &option)
{
    return QStringLiteral("Die Option %1 braucht einen Wert.").arg(option);
}
inline QString optionGivenTwice(const QString &option)
{
    return QStringLiteral("Die Option %1 ist mehrfach angegeben.").arg(option);
}
inline QString optionNeedsFileName(const QString &option)
{
    return QStringLiteral("Die Option %1 braucht einen Dateinamen.").arg(option);
}
inline const QString LogNeedsFileName = optionNeedsFileName(QStringLiteral("--log"));
inline QString optionNeedsName(const QString &option)
{
    return QStringLiteral("Die Option %1 braucht einen Namen.").arg(option);
}
inline QString optionTakesNoValue(const QString &option)
{
    return QStringLiteral("Die Option %1 nimmt keinen Wert.").arg(option);
}
// A number option's value out of its range or no number at all.
inline QString badOptionNumber(const QString &option, const QString &value, const QString &range)
{
    return QStringLiteral("Ungültiger Wert für %1: \"%2\" (erlaubt sind %3)").arg(option, value, range);
}
// "<program>: <what is wrong>" and the way to the help: a refused line, as every program but
// velunka-cli words it.
inline QString refusedLine(const QString &program, const QString &what)
{
    return QStringLiteral("%1: %2\nAufruf: %1 --help zeigt alle Optionen.\n").arg(program, what);
}

// --- pio-board-sim's and velunka-demo's command lines ---------------------------------------------
inline QString simBadInputs(const QString &text)
{
    return QStringLiteral("Ungültige Eingänge für --inputs: \"%1\" (erwartet wird B=…,C=…,D=… mit Werten von 0 bis "
                          "255, dezimal oder mit 0x hexadezimal)")
        .arg(text);
}
inline QString simBadWiring(const QString &text)
{
    return QStringLiteral("Ungültige Verkabelung für --wire: \"%1\" (erwartet werden Paare AUSGANG=EINGANG wie "
                          "B5=C0,B4=C1; Ports B, C, D, Bits 0 bis 7)")
        .arg(text);
}
inline QString simLinkAtSomethingElse(const QString &path)
{
    return QStringLiteral("Unter %1 ist schon etwas anderes als ein symbolischer Link; es bleibt, wie es ist.").arg(path);
}
inline QString simLinkWithoutFolder(const QString &folder)
{
    return QStringLiteral("Den Ordner %1 für den Link gibt es nicht.").arg(folder);
}
inline const QString SimLinkNeedsPath = QStringLiteral("Die Option --link braucht einen Pfad.");
inline const QString ScreenshotNeedsFileName = optionNeedsFileName(QStringLiteral("--screenshot"));
inline QString demoBoardAt(const QString &device)
{
    return QStringLiteral("Simulierte Platine an %1 (Schnittstelle 3)\n").arg(device);
}
inline QString screenshotSaved(const QString &file)
{
    return QStringLiteral("Bildschirmfoto gespeichert: %1\n").arg(file);
}
// A count out of its range: "Ungültige Anzahl für --limit: \"-1\" (erlaubt sind 0 bis 1000000; 0 zeigt alle)".
inline QString badCount(const QString &option, const QString &value, const QString &allowed)
{
    return QStringLiteral("Ungültige Anzahl für %1: \"%2\" (erlaubt sind %3)").arg(option, value, allowed);
}
inline const QString MaxAttemptsRange = QStringLiteral("1 bis 1000000");
// A program or command given no plan: "Der Prüfplatz", "Der Befehl test".
inline QString needsPlan(const QString &who)
{
    return QStringLiteral("%1 braucht einen Prüfplan (eine YAML-Datei).").arg(who);
}
inline QString badNetworkPortKind(const QString &text, const QString &kind)
{
    return QStringLiteral("Ungültige Netzwerkschnittstelle \"%1\": unbekannte Art %2; erwartet wird "
                          "socket://RECHNER:PORT oder rfc2217://RECHNER:PORT")
        .arg(text, kind);
}

// --- velunka's command line ---------------------------------------------------------------------
inline QString panelComplaint(const QString &what)
{
    return QStringLiteral("velunka: %1\n").arg(what) + QStringLiteral("Aufruf: velunka --help zeigt alle Optionen.\n");
}
inline const QString PanelUsageStart = QStringLiteral("Aufruf: velunka [Optionen]\n");

// --- velunka-cli ----------------------------------------------------------------------------------
inline QString cliComplaint(const QString &what)
{
    return QStringLiteral("velunka-cli: %1\n").arg(what)
        + QStringLiteral("Aufruf: velunka-cli --help zeigt alle Befehle und Optionen.\n");
}
inline QString unreachable(const QString &why)
{
    return QStringLiteral("Die Platine ist nicht erreichbar: %1").arg(why);
}
inline QString cliUnreachable(const QString &why)
{
    return QStringLiteral("velunka-cli: ") + unreachable(why);
}
// A reply too short for the command: what came, of how many, and the bytes ("keine" for none).
// A reply longer than the board's: how many came, and the bytes; its start, up to the count.
inline QString replyTooLongStart(int came)
{
    return QStringLiteral("Die Antwort der Platine ist zu lang: %1 Bytes angekommen").arg(came);
}
inline QString replyTooLong(int came, const QString &bytes)
{
    return replyTooLongStart(came) + QStringLiteral(", die Platine sendet höchstens 8 (%1). Das ist keine Ablesung.").arg(bytes);
}
// An error's description with its number, as velunka-cli and a plan's step name it: "Fehler 9: …".
inline QString numberedError(int number, const QString &description)
{
    return QStringLiteral("Fehler %1: %2").arg(number).arg(description);
}
inline const QString ReplyTooShortWords = QStringLiteral("Die Antwort der Platine ist zu kurz");
inline QString replyTooShort(int came, int needed, const QString &bytes)
{
    return ReplyTooShortWords + QStringLiteral(": %1 von %2 Bytes angekommen (%3).")
        .arg(came)
        .arg(needed)
        .arg(bytes);
}
inline QString cliReplyTooShort(int came, int needed, const QString &bytes)
{
    return QStringLiteral("velunka-cli: ") + numberedError(9, replyTooShort(came, needed, bytes)) + QLatin1Char('\n');
}
inline const QString NoBytes = QStringLiteral("keine");
inline QString cliStoppedDuringHold(const QString &signal, const QString &channel)
{
    return QStringLiteral("velunka-cli: %1 während des Haltens: Ausgang %2 ausgeschaltet.\n").arg(signal, channel);
}
inline QString cliFailedReadsSoFar(int count)
{
    return QStringLiteral("velunka-cli: Fehlgeschlagene Abfragen bisher: %1; watch liest weiter.\n").arg(count);
}
inline const QString CliDeviceNotBack = QStringLiteral("velunka-cli: Das Gerät ist nicht zurückgekommen.\n");
inline QString cliConnectionBack(const QString &device)
{
    return QStringLiteral("Die Verbindung zu %1 steht wieder.").arg(device);
}
inline const QString CliWatchRetries = QStringLiteral("watch versucht 5 s lang");
inline const QString CliUsageStart = QStringLiteral("Aufruf: velunka-cli BEFEHL [Optionen]\n");
inline const QString CliNoCommand = QStringLiteral("Kein Befehl angegeben.");
inline QString cliUnknownCommand(const QString &command)
{
    return QStringLiteral("Unbekannter Befehl: \"%1\" (erlaubt sind read, pulse, send, watch, ports, test, results, yield)").arg(command);
}
inline const QString CliPulseNeedsChannel = QStringLiteral("Der Befehl pulse braucht einen Kanal (B5, C4, C5, D2, D3).");
inline const QString CliSendNeedsThreeBytes = QStringLiteral("Der Befehl send braucht drei Datenbytes: B C D.");
inline QString cliOptionOnlyFor(const QString &option, const QString &command, const QString &given)
{
    return QStringLiteral("Die Option %1 gilt nur für %2, nicht für %3.").arg(option, command, given);
}
// The first line of a command's help, up to its arguments.
inline QString cliCommandUsage(const QString &command)
{
    return QStringLiteral("Aufruf: velunka-cli %1").arg(command);
}
inline QString cliBadByte(const QString &port, const QString &value)
{
    return QStringLiteral("Ungültiges Datenbyte für %1: \"%2\" (erlaubt sind 0 bis 255, dezimal oder mit 0x hexadezimal)")
        .arg(port, value);
}
inline QString cliBadHold(const QString &value)
{
    return QStringLiteral("Ungültige Haltezeit: \"%1\" (erlaubt sind 0 bis 60000 ms)").arg(value);
}
inline QString cliBadInterval(const QString &value)
{
    return QStringLiteral("Ungültiges Intervall: \"%1\" (erlaubt sind 100 bis 3600000 ms; ein Austausch dauert 100 ms)").arg(value);
}
inline QString cliUnknownChannel(const QString &channel)
{
    return QStringLiteral("Unbekannter Kanal: \"%1\" (pulse kennt B5, C4, C5, D2, D3)").arg(channel);
}
// read's line: "B=21 C=00 D=0C gesetzt: B0 B5 D2 D3"; "keine" when no channel is set.
inline QString cliInputs(const QString &b, const QString &c, const QString &d, const QString &set)
{
    return QStringLiteral("B=%1 C=%2 D=%3 gesetzt: %4").arg(b, c, d, set);
}
inline QString cliReply(const QString &hex)
{
    return QStringLiteral("Antwort: %1\n").arg(hex);
}
// A reply longer than the board's: how many came, and the bytes.
inline QString cliReplyTooLong(int came, const QString &bytes)
{
    return QStringLiteral("velunka-cli: ") + numberedError(6, replyTooLong(came, bytes)) + QLatin1Char('\n');
}
inline const QString CliBufferOverflow = QStringLiteral(
    "velunka-cli: Fehler 1008: Datenverlust: es kamen mehr Bytes an, als der Eingangspuffer hält.\n");
inline QString cliMayBeOn(const QString &channel)
{
    return QStringLiteral("velunka-cli: ") + outputMaybeOn(channel) + QLatin1Char('\n');
}
inline QString outputFailed(const QString &program, const QString &why)
{
    return QStringLiteral("%1: Die Ausgabe ließ sich nicht schreiben: %2\n").arg(program, why);
}
inline QString cliLogStopped(const QString &why)
{
    return QStringLiteral("velunka-cli: Das Protokoll wird nicht weiter geschrieben: %1\n").arg(why);
}
inline QString cliPulseReplies(const QString &channel, const QString &onReply, const QString &offReply)
{
    return QStringLiteral("%1 ein: %2\n%1 aus: %3\n").arg(channel, onReply, offReply);
}

// --- A run's verdict -------------------------------------------------------------------------------
// The verdict's words alone: a station's column, a cell of the CSV record, a JSON field, a table
// of runs.
inline const QString Passed = QStringLiteral("BESTANDEN");
inline const QString NotPassed = QStringLiteral("NICHT BESTANDEN");
inline const QString Aborted = QStringLiteral("ABGEBROCHEN");
// A run that ended in an error (the board not reached, the line lost).
inline const QString EndedInError = QStringLiteral("FEHLER");
// A verdict's line: the verdict, then what it names.
inline QString passedLine(const QString &what)
{
    return Passed + QStringLiteral(": ") + what;
}
inline QString notPassedLine(const QString &what)
{
    return NotPassed + QStringLiteral(": ") + what;
}
// A station's verdict over its nests: "BESTANDEN: alle 4 Nester", "NICHT BESTANDEN: Nest 2 (SN-0815),
// Nest 3"; a nest with its unit where one was named.
inline QString allNestsPassed(int nests)
{
    return passedLine(QStringLiteral("alle %1 Nester").arg(nests));
}
inline QString nest(int number, const QString &unit = QString())
{
    return unit.isEmpty() ? QStringLiteral("Nest %1").arg(number) : QStringLiteral("Nest %1 (%2)").arg(number).arg(unit);
}
inline QString nestsNotPassed(const QStringList &nests)
{
    return notPassedLine(nests.join(QStringLiteral(", ")));
}
// A JUnit case of a run that a stop or a kill ended before it came to the case.
inline const QString RunNotEnded = QStringLiteral("Lauf nicht beendet");

// --- velunka-cli test: a test plan's run ----------------------------------------------------------
// A program's text with every time in it ("(104 ms", "; 837 ms") written "N ms", as the texts
// below write them; and its lines so.
inline QString timesAsN(const QString &text)
{
    static const QRegularExpression time(QStringLiteral("\\b\\d+ ms\\b"));
    return QString(text).replace(time, QStringLiteral("N ms"));
}
inline QStringList withoutTimes(const QString &out)
{
    return timesAsN(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
// Each step's line and the verdict, with every time in them written "N ms".
// A step's line up to its time, for a line whose time or reason is looked at apart.
inline QString planStepOkStart(const QString &title)
{
    return QStringLiteral("ok           %1 (").arg(title);
}
inline QString planStepFailedStart(const QString &title)
{
    return QStringLiteral("FEHLER       %1 (").arg(title);
}
inline QString planStepOk(const QString &title)
{
    return planStepOkStart(title) + QStringLiteral("N ms)");
}
// A step that read more than once says how often.
inline QString planStepOkAfterReads(const QString &title, int reads)
{
    return QStringLiteral("ok           %1 (N ms, %2 Abfragen)").arg(title).arg(reads);
}
inline QString planStepFailed(const QString &title, const QString &what)
{
    return planStepFailedStart(title) + QStringLiteral("N ms): %1").arg(what);
}
inline QString planStepFailedAfterReads(const QString &title, int reads, const QString &what)
{
    return planStepFailedStart(title) + QStringLiteral("N ms, %1 Abfragen): %2").arg(reads).arg(what);
}
inline QString planStepSkipped(const QString &title)
{
    return QStringLiteral("übersprungen %1").arg(title);
}
inline QString planPassed(const QString &plan, int steps)
{
    return passedLine(QStringLiteral("%1 (%2 ok; N ms)").arg(plan).arg(steps));
}
// The verdict's line up to its counts, for a line whose counts are looked at apart.
inline QString planNotPassedStart(const QString &why)
{
    return notPassedLine(why + QStringLiteral(" ("));
}
// `counts`: "1 ok, 1 FEHLER, 3 übersprungen".
inline QString planNotPassed(const QString &why, const QString &counts)
{
    return planNotPassedStart(why) + QStringLiteral("%1; N ms)").arg(counts);
}
// Why a run whose outputs no full reply confirmed as off at the end did not pass.
inline const QString OutputsNotOffAtTheEnd = QStringLiteral("die Ausgänge ließen sich am Ende nicht ausschalten");
inline QString planMismatch(const QString &subject, const QString &expected, const QString &read)
{
    return QStringLiteral("%1 erwartet %2, gelesen %3").arg(subject, expected, read);
}
inline QString planStoppedDuringPulse(const QString &signal, const QString &channel)
{
    return QStringLiteral("abgebrochen durch %1 während des Pulses; Ausgang %2 ausgeschaltet").arg(signal, channel);
}
inline QString planStopped(const QString &signal)
{
    return QStringLiteral("abgebrochen durch %1").arg(signal);
}
// Why a stopped run did not pass: the stop and the step it came in.
inline QString planStoppedIn(const QString &signal, const QString &step)
{
    return planStopped(signal) + QStringLiteral(" in ") + step;
}
inline QString planSkippedAfterStop(const QString &signal)
{
    return QStringLiteral("übersprungen nach dem Abbruch durch %1").arg(signal);
}
inline QString planSkippedAfterFailure(const QString &title)
{
    return QStringLiteral("übersprungen nach dem Fehler in %1").arg(title);
}
// A fault in a plan, on stderr: "velunka-cli: plan.yaml:4:12: …".
inline QString planFault(const QString &file, int line, int column, const QString &what)
{
    return QStringLiteral("velunka-cli: %1:%2:%3: %4\n").arg(file).arg(line).arg(column).arg(what);
}
inline const QString PlanCsvHeader = QStringLiteral("Zeit,Prüfling,Plan,Ergebnis,Fehlgeschlagener Schritt,Dauer (s)");

// --- The retest rule (--max-attempts), in velunka-cli test and the station alike -------------------
// The unit is not tested again: one failure, and more than one.
inline QString sortOutAfterOneFailure(const QString &unit)
{
    return QStringLiteral("Prüfling %1 hat 1 Fehlversuch: bitte aussortieren").arg(unit);
}
inline QString sortOutAfterFailures(const QString &unit, int failures)
{
    return QStringLiteral("Prüfling %1 hat %2 Fehlversuche: bitte aussortieren").arg(unit).arg(failures);
}
// The line's server was not reached: the words before its reason.
inline const QString AttemptsCountedLocally =
    QStringLiteral("Fehlversuche aus der Datei der Station gezählt (nur ihre eigenen Läufe); Server nicht erreichbar: ");
inline const QString AttemptsNeedResults = QStringLiteral("Die Option --max-attempts braucht eine Ergebnisdatenbank: mit none "
                                                          "(--results oder VELUNKA_RESULTS) zählt niemand die Fehlversuche.");
// A run the server did not get, on velunka-cli's stderr and in the station's status line: the
// words before the reason.
inline const QString ResultKeptLocally = QStringLiteral("Ergebnis lokal gespeichert; Server nicht erreichbar: ");

} // namespace Expected
