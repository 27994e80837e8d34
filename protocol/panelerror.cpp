/*
 * Builds PanelError values for reply elements or bytes that are missing or surplus and for
 * internal faults, and writes the one-line summary of any PanelError.
 */
#include "protocol/panelerror.h"

#include "protocol/pioprotocol.h"

PanelError subscriptOutOfRange(qsizetype index, qsizetype size)
{
    // The message gives the missing element and the reply's size in elements, which are two per
    // received byte, not in bytes.
    return PanelError(ErrorKind::ReplyTooShort, PanelErrorNumber::SubscriptOutOfRange,
                      QStringLiteral("Index außerhalb des gültigen Bereichs: Element %1 fehlt, "
                                     "die Antwort hat nur %2 Elemente")
                          .arg(index)
                          .arg(size));
}

PanelError replyTooShort(const QByteArray &received, qsizetype needed)
{
    // Shares number 9 with subscriptOutOfRange. Counts are in received bytes, for example 2 of 3,
    // and the bytes are listed in hex, or as "keine" when none came.
    return PanelError(ErrorKind::ReplyTooShort, PanelErrorNumber::SubscriptOutOfRange,
                      QStringLiteral("Die Antwort der Platine ist zu kurz: %1 von %2 Bytes angekommen (%3).")
                          .arg(received.size())
                          .arg(needed)
                          .arg(received.isEmpty() ? QStringLiteral("keine") : hexBytes(received)));
}

PanelError replyTooLong(const QByteArray &received, qsizetype most)
{
    // All received bytes are listed, for example nine bytes against a most of 8.
    return PanelError(ErrorKind::ReplyTooLong, PanelErrorNumber::ReplyTooLong,
                      QStringLiteral("Die Antwort der Platine ist zu lang: %1 Bytes angekommen, die Platine sendet "
                                     "höchstens %2 (%3). Das ist keine Ablesung.")
                          .arg(received.size())
                          .arg(most)
                          .arg(hexBytes(received)));
}

PanelError internalError(const QString &what)
{
    return PanelError(ErrorKind::Internal, PanelErrorNumber::Internal, QStringLiteral("Interner Fehler: %1").arg(what));
}

QString failureSummary(const PanelError &error)
{
    // A port that did not open is the one kind worded without its error number.
    if (error.kind() == ErrorKind::NotReachable)
        return QStringLiteral("Die Platine ist nicht erreichbar: %1").arg(error.description());
    return QStringLiteral("Fehler %1: %2").arg(error.number()).arg(error.description());
}
