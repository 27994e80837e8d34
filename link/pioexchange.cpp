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

PioReply PioReply::fromText(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (const QChar character : text) {
        const char16_t code = character.unicode();
        bytes.append(char(code & 0xFF));
        bytes.append(char(code >> 8));
    }
    return PioReply(bytes);
}

std::uint8_t PioReply::at(qsizetype index) const
{
    if (index < 0 || index >= m_bytes.size())
        throw subscriptOutOfRange(index, m_bytes.size());
    return std::uint8_t(m_bytes.at(index));
}

PioReply exchange(SerialLink &link, const PioRequest &request)
{
    if (!link.isOpen())
        link.setOpen(true);
    link.writeOutput(request.bytes());
    QThread::msleep(ExchangeWaitMs);
    return PioReply::fromText(link.readInput());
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
