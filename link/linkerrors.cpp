/*
 * Builds the serial link's errors with their kinds and numbers, and words why a port did not open.
 * Each builder fills a VelunkaError with a fixed German text and the value the caller gives;
 * openFailureText joins the cause's sentence with optional details, and dataLost keeps the event
 * code itself as the error's number.
 */
#include "link/linkerrors.h"

#include "link/commevents.h"

#include "link/escapedtext.h"
#include "link/remoteport.h"

namespace {
QString causeText(OpenFailure cause, const QString &device)
{
    switch (cause) {
    // None has no words, so openFailureText returns an empty text for it and drops any details.
    case OpenFailure::None:
        return {};
    case OpenFailure::NotFound:
        return QStringLiteral("Das Gerät %1 wurde nicht gefunden.").arg(device);
    case OpenFailure::InUse:
        return QStringLiteral("Das Gerät %1 wird bereits von einem anderen Programm benutzt.")
            .arg(device);
    case OpenFailure::NoPermission:
        return QStringLiteral("Keine Berechtigung für das Gerät %1. Der Benutzer muss "
                              "Mitglied der Gruppe dialout sein.")
            .arg(device);
    case OpenFailure::NotSerial:
        return QStringLiteral("Das Gerät %1 lässt sich nicht als serielle Schnittstelle öffnen.")
            .arg(device);
    case OpenFailure::ConnectionRefused:
        return QStringLiteral("%1: Verbindung abgelehnt.").arg(device);
    case OpenFailure::HostNotFound:
        return QStringLiteral("%1: Rechner nicht gefunden.").arg(device);
    case OpenFailure::NoAnswer:
        // The wait is shown in whole seconds; integer division drops any part of a second, so 2500
        // ms would read 2 s.
        return QStringLiteral("%1: keine Antwort in %2 s.").arg(device, QString::number(RemotePort::ConnectWithinMs / 1000));
    case OpenFailure::NoRfc2217:
        return QStringLiteral("%1: Gegenstelle unterstützt RFC 2217 nicht.").arg(device);
    case OpenFailure::ClosedAtOnce:
        return QStringLiteral("%1: Gegenstelle schließt die Verbindung sofort wieder (besetzt oder abgewiesen).").arg(device);
    case OpenFailure::LineRefused:
        return QStringLiteral("%1: Gegenstelle übernimmt die Leitungseinstellung nicht.").arg(device);
    case OpenFailure::NoAnswerToSetup:
        // Same words as NoAnswer, but with the limit for answering the set-up.
        return QStringLiteral("%1: keine Antwort in %2 s.").arg(device, QString::number(RemotePort::AnswerWithinMs / 1000));
    case OpenFailure::NoBinary:
        return QStringLiteral("%1: Gegenstelle überträgt keine Binärdaten.").arg(device);
    case OpenFailure::NoNetworkModule:
        return QStringLiteral("%1: Netzwerkanschlüsse gehen nicht, ihr Modul fehlt.").arg(device);
    case OpenFailure::NameTooLong:
        return QStringLiteral("Der Name des Geräts %1 ist zu lang.").arg(device);
    }
    // Reached only for a value outside the enumerators, as from a cast.
    return {};
}
} // namespace

QString openFailureText(OpenFailure cause, const QString &device, const QString &details)
{
    const QString text = causeText(cause, device);
    // Details follow only a cause that has words: NotFound with details gives the sentence, a
    // blank and the details; empty details leave the sentence alone.
    return details.isEmpty() || text.isEmpty() ? text : text + QLatin1Char(' ') + details;
}

namespace LinkError {

VelunkaError invalidPortNumber(int port)
{
    // The number is shown as given, out of range included, so the message repeats what the user
    // wrote, such as 0 or 300.
    return VelunkaError(ErrorKind::Usage, LinkErrorNumber::InvalidValue,
                      QStringLiteral("Ungültige Schnittstellennummer: %1 (erlaubt sind 1 bis 255)")
                          .arg(port));
}

VelunkaError invalidPortName(const QString &text)
{
    return VelunkaError(ErrorKind::Usage, LinkErrorNumber::InvalidValue,
                      QStringLiteral("Ungültige Schnittstelle: \"%1\" (erlaubt sind die Nummern 1 bis 255 "
                                     "oder der Name eines Geräts)")
                          .arg(text));
}

VelunkaError invalidNetworkAddress(const QString &text, const QString &reason)
{
    return VelunkaError(ErrorKind::Usage, LinkErrorNumber::InvalidValue,
                      QStringLiteral("Ungültige Netzwerkschnittstelle \"%1\": %2").arg(text, reason));
}

VelunkaError portNameWithControlCharacters(const QString &text)
{
    // The name is shown, not obeyed.
    const QString shown = withControlCharactersEscaped(text);
    // The escaped form goes into the message, so a name holding a line break still gives a
    // one-line error.
    return VelunkaError(ErrorKind::Usage, LinkErrorNumber::InvalidValue,
                      QStringLiteral("Ungültige Schnittstelle: \"%1\" (der Name eines Geräts enthält keine "
                                     "Steuerzeichen)")
                          .arg(shown));
}

VelunkaError invalidLineSettings(const QString &text, const QString &reason)
{
    // The whole text as given appears in quotes, followed by the reason from parseLineSettings.
    return VelunkaError(ErrorKind::Usage, LinkErrorNumber::InvalidValue,
                      QStringLiteral("Ungültige Leitungseinstellung \"%1\": %2").arg(text, reason));
}

VelunkaError openFailed(const QString &text)
{
    // The kind NotReachable makes failureSummary print this text alone, without the number 8002.
    return VelunkaError(ErrorKind::NotReachable, LinkErrorNumber::OpenFailed, text);
}

VelunkaError portNotOpen()
{
    // Counted as a line failure, the same kind as a failed read or write.
    return VelunkaError(ErrorKind::LineFailure, LinkErrorNumber::PortNotOpen,
                      QStringLiteral("Die serielle Schnittstelle ist nicht geöffnet."));
}

VelunkaError readFailed(const QString &device)
{
    return VelunkaError(ErrorKind::LineFailure, LinkErrorNumber::ReadFailed,
                      QStringLiteral("Lesen vom Gerät %1 ist fehlgeschlagen; die Verbindung ist "
                                     "unterbrochen.")
                          .arg(device));
}

VelunkaError writeFailed(const QString &device)
{
    return VelunkaError(ErrorKind::LineFailure, LinkErrorNumber::WriteFailed,
                      QStringLiteral("Schreiben auf das Gerät %1 ist fehlgeschlagen; die "
                                     "Verbindung ist unterbrochen.")
                          .arg(device));
}

} // namespace LinkError

VelunkaError dataLost(std::int32_t eventCode)
{
    // Any code other than Overrun is worded as a buffer overflow, ReceiveOverflow (1008) included.
    const QString what = eventCode == CommEventCode::Overrun
                             ? QStringLiteral("der Empfänger der Schnittstelle hat Bytes verloren")
                             : QStringLiteral("es kamen mehr Bytes an, als der Eingangspuffer hält");
    // The event code becomes the error's number, so 1006 gives "Fehler 1006: Datenverlust: …"
    // through failureSummary.
    return VelunkaError(ErrorKind::DataLoss, eventCode, QStringLiteral("Datenverlust: %1.").arg(what));
}
