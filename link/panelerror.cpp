/*
 * Builds the panel's common errors with their German descriptions, so that each place that raises
 * one words it alike.
 */
#include "panelerror.h"

#include "pioprotocol.h"

PanelError subscriptOutOfRange(qsizetype index, qsizetype size)
{
    return PanelError(ErrorKind::ReplyTooShort, PanelErrorNumber::SubscriptOutOfRange,
                      QStringLiteral("Index außerhalb des gültigen Bereichs: Element %1 fehlt, "
                                     "die Antwort hat nur %2 Elemente")
                          .arg(index)
                          .arg(size));
}

// For a two-byte reply where four were needed, the text reads "2 von 4 Bytes angekommen" followed
// by the received bytes as hexBytes gives them; an empty reply says "keine" instead of an empty
// hex list.
PanelError replyTooShort(const QByteArray &received, qsizetype needed)
{
    return PanelError(ErrorKind::ReplyTooShort, PanelErrorNumber::SubscriptOutOfRange,
                      QStringLiteral("Die Antwort der Platine ist zu kurz: %1 von %2 Bytes angekommen (%3).")
                          .arg(received.size())
                          .arg(needed)
                          .arg(received.isEmpty() ? QStringLiteral("keine") : hexBytes(received)));
}

PanelError internalError(const QString &what)
{
    return PanelError(ErrorKind::Internal, PanelErrorNumber::Internal, QStringLiteral("Interner Fehler: %1").arg(what));
}
