/*
 * Builds and checks the 7-byte request blocks and converts between received bytes and reply
 * elements. A request is four fixed bytes followed by three data bytes. A reply keeps each
 * received byte as two elements, the byte and then a zero. at reads those elements with a range
 * check, and the require methods compare the count of received bytes with what a caller needs.
 */
#include "protocol/pioprotocol.h"

#include "errors/velunkaerror.h"
#include "protocol/replyerrors.h"

using namespace PioProtocol;

PioRequest::PioRequest(std::uint8_t dataB, std::uint8_t dataC, std::uint8_t dataD)
{
    const char block[RequestSize] = {char(LeadByte), char(FixedByteB), char(FixedByteC), char(FixedByteD),
                                     char(dataB),    char(dataC),      char(dataD)};
    m_bytes = QByteArray(block, RequestSize);
}

std::optional<PioRequest> PioRequest::fromBytes(const QByteArray &bytes)
{
    if (bytes.size() != RequestSize)
        return std::nullopt;
    // Rebuilding the block from its data bytes and comparing the whole rejects a 7-byte block
    // whose fixed bytes differ.
    const PioRequest request(bytes[FirstDataByte], bytes[FirstDataByte + 1], bytes[FirstDataByte + 2]);
    if (request.bytes() != bytes)
        return std::nullopt;
    return request;
}

std::uint8_t PioRequest::dataByte(char port) const
{
    // B is byte 4, C byte 5, and any other port reads D's byte 6.
    return std::uint8_t(m_bytes.at(FirstDataByte + portIndex(port)));
}

bool outputsMayBeOn(const QByteArray &lastRequest)
{
    const std::optional<PioRequest> request = PioRequest::fromBytes(lastRequest);
    // A block that is not a request counts as outputs off; data bytes 00 00 00 give false, 00 20
    // 00 gives true.
    return request && request->dataBytes() != QByteArray(Ports.size(), '\0');
}

PioReply PioReply::fromReceivedBytes(const QByteArray &received)
{
    QByteArray elements;
    elements.reserve(received.size() * ElementsPerReceivedByte);
    // For example, received bytes 20 80 become elements 20 00 80 00.
    for (const char byte : received) {
        elements.append(byte);   // the character's low byte
        elements.append('\0');   // its high byte: a received byte's character is below 256
    }
    return PioReply(elements);
}

std::uint8_t PioReply::at(qsizetype element) const
{
    if (element < 0 || element >= m_elements.size())
        throw subscriptOutOfRange(element, m_elements.size());
    return std::uint8_t(m_elements.at(element));
}

QByteArray PioReply::receivedBytes() const
{
    QByteArray bytes;
    // Takes every second element, the low bytes, so elements 20 00 80 00 give back 20 80.
    for (qsizetype element = 0; element < m_elements.size(); element += ElementsPerReceivedByte)
        bytes.append(m_elements.at(element));
    return bytes;
}

void PioReply::requireReceivedBytes(qsizetype needed) const
{
    // Counts received bytes, not elements, so a need of 3 is met by six elements.
    const QByteArray received = receivedBytes();
    if (received.size() < needed)
        throw replyTooShort(received, needed);
}

void PioReply::requireAtMostReceivedBytes(qsizetype most) const
{
    const QByteArray received = receivedBytes();
    if (received.size() > most)
        throw replyTooLong(received, most);
}

QString hexBytes(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}
