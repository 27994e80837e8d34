// The request/reply cycle with the PIO board: the 7-byte request block, the reply as the bytes
// that arrived, one exchange over the serial link, and the reply's text for the operator.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

class SerialLink;

class PioRequest
{
public:
    static constexpr std::uint8_t LeadByte = 0x01;
    static constexpr std::uint8_t FixedByteB = 0x3F;
    static constexpr std::uint8_t FixedByteC = 0x3F;
    static constexpr std::uint8_t FixedByteD = 0xFC;
    static constexpr qsizetype Size = 7;

    PioRequest(std::uint8_t dataB, std::uint8_t dataC, std::uint8_t dataD);
    const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// What the link delivered after one request, as reply elements; reading past the end raises
// error 9.
class PioReply
{
public:
    PioReply() = default;
    explicit PioReply(QByteArray elements) : m_bytes(std::move(elements)) {}

    // The panel reads its port in text mode: each received byte is one character, and a reply
    // element is the low or the high byte of a character's 16-bit code, low byte first. So the
    // board's bytes stand at the even elements 0, 2, 4, … with a zero after each of them.
    static PioReply fromReceivedBytes(const QByteArray &received);

    std::uint8_t at(qsizetype index) const;
    qsizetype size() const { return m_bytes.size(); }
    const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

inline constexpr int ExchangeWaitMs = 100;

// Open the link (if it is open already, that does nothing), write the request, block 100 ms, read once. Nothing is read or
// discarded before the write, so bytes left over from an earlier exchange lead the reply.
PioReply exchange(SerialLink &link, const PioRequest &request);

inline constexpr qsizetype ShownReplyElements = 15;

// Elements 0 to 14 as unsigned decimals joined by single blanks; error 9 if one is missing.
QString replyBytesText(const PioReply &reply);

// "01 3F 3F FC 20 00 80"
QString hexBytes(const QByteArray &bytes);
