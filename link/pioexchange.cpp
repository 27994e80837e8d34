#include "pioexchange.h"

#include "panelerror.h"
#include "seriallink.h"

#include <QStringList>
#include <QThread>

PioRequest::PioRequest(std::uint8_t dataB, std::uint8_t dataC, std::uint8_t dataD)
{
    const char block[Size] = {char(LeadByte), char(FixedByteB), char(FixedByteC),
                              char(FixedByteD), char(dataB),    char(dataC),
                              char(dataD)};
    m_bytes = QByteArray(block, Size);
}

PioReply PioReply::fromReceivedBytes(const QByteArray &received)
{
    QByteArray elements;
    elements.reserve(received.size() * 2);
    for (const char byte : received) {
        elements.append(byte);   // the character's low byte
        elements.append('\0');   // its high byte: a received byte's character is below 256
    }
    return PioReply(elements);
}

std::uint8_t PioReply::at(qsizetype index) const
{
    if (index < 0 || index >= m_bytes.size())
        throw subscriptOutOfRange(index, m_bytes.size());
    return std::uint8_t(m_bytes.at(index));
}

PioReply exchange(SerialLink &link, const PioRequest &request)
{
    link.setOpen(true);
    link.writeOutput(request.bytes());
    QThread::msleep(ExchangeWaitMs);
    return PioReply::fromReceivedBytes(link.readInput());
}

QString replyBytesText(const PioReply &reply)
{
    QStringList numbers;
    for (qsizetype index = 0; index < ShownReplyElements; ++index)
        numbers << QString::number(reply.at(index));
    return numbers.join(QLatin1Char(' '));
}

QString hexBytes(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}
