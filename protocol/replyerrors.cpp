/*
 * Builds VelunkaError values for a board reply read past its end, missing bytes, or more bytes
 * than the board sends. Each message gives the counts, and the two byte-count errors also list the
 * received bytes in hex.
 */
#include "protocol/replyerrors.h"

#include "protocol/pioprotocol.h"

VelunkaError subscriptOutOfRange(qsizetype index, qsizetype size)
{
    // Kind ReplyTooShort with number 9; index and size count elements, two per received byte.
    return VelunkaError(ErrorKind::ReplyTooShort, ErrorNumber::SubscriptOutOfRange,
                      QStringLiteral("Index außerhalb des gültigen Bereichs: Element %1 fehlt, "
                                     "die Antwort hat nur %2 Elemente")
                          .arg(index)
                          .arg(size));
}

VelunkaError replyTooShort(const QByteArray &received, qsizetype needed)
{
    // Uses the same number 9 as an element read past the end. An empty reply is named "keine"
    // instead of an empty hex list.
    return VelunkaError(ErrorKind::ReplyTooShort, ErrorNumber::SubscriptOutOfRange,
                      QStringLiteral("Die Antwort der Platine ist zu kurz: %1 von %2 Bytes angekommen (%3).")
                          .arg(received.size())
                          .arg(needed)
                          .arg(received.isEmpty() ? QStringLiteral("keine") : hexBytes(received)));
}

VelunkaError replyTooLong(const QByteArray &received, qsizetype most)
{
    // Kind ReplyTooLong with number 6; for example, 10 bytes against a most of 8 are all listed.
    return VelunkaError(ErrorKind::ReplyTooLong, ErrorNumber::ReplyTooLong,
                      QStringLiteral("Die Antwort der Platine ist zu lang: %1 Bytes angekommen, die Platine sendet "
                                     "höchstens %2 (%3). Das ist keine Ablesung.")
                          .arg(received.size())
                          .arg(most)
                          .arg(hexBytes(received)));
}

