// The PIO board's protocol on the serial line, in one place: the 7-byte request block and the
// all-off request, the board's 8-byte reply and how many of its bytes each use needs, the reply
// elements that the panel's text-mode reading makes of the received bytes, and the one rule for
// when the board's outputs may still be on.
#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace PioProtocol {

// The request: four fixed bytes, then the data bytes of ports B, C and D.
inline constexpr std::uint8_t LeadByte = 0x01;
inline constexpr std::uint8_t FixedByteB = 0x3F;
inline constexpr std::uint8_t FixedByteC = 0x3F;
inline constexpr std::uint8_t FixedByteD = 0xFC;
inline constexpr qsizetype RequestSize = 7;
inline constexpr qsizetype FirstDataByte = 4;

// The reply, byte by byte as the board sends it.
enum ReplyByte : qsizetype {
    InputsB = 0,
    InputsC = 1,
    InputsD = 2,
    LatchB = 3,
    LatchC = 4,
    LatchD = 5,
    Status1 = 6,
    Status2 = 7,
};
inline constexpr qsizetype FullReplyBytes = 8;
// A reading of the inputs needs the first three bytes; a pulse's or a send's reply is shown whole.
inline constexpr qsizetype InputReplyBytes = InputsD + 1;
// The board sends no more than its full reply: more bytes after a request are no reply of the
// board's alone (a late tail of an earlier one, noise, a flood) and so no reading.
inline constexpr qsizetype LongestReplyBytes = FullReplyBytes;

// The panel reads its port in text mode: each received byte is one character, and a reply element
// is the low or the high byte of a character's 16-bit code, low byte first. So received byte k is
// element 2k, and each is followed by a zero element.
inline constexpr qsizetype ElementsPerReceivedByte = 2;
inline constexpr qsizetype elementOf(qsizetype receivedByte) { return receivedByte * ElementsPerReceivedByte; }
// How many received bytes it takes to have the first `elements` elements.
inline constexpr qsizetype receivedBytesFor(qsizetype elements)
{
    return (elements + ElementsPerReceivedByte - 1) / ElementsPerReceivedByte;
}

// The reply box shows elements 0 to 14: the whole reply of the board.
inline constexpr qsizetype ShownReplyElements = 15;
static_assert(receivedBytesFor(ShownReplyElements) == FullReplyBytes);

// The ports in the order of their data bytes and of their input bytes.
inline constexpr std::array<char, 3> Ports{'B', 'C', 'D'};
// 0 for B, 1 for C, 2 for D.
constexpr qsizetype portIndex(char port) { return port == 'B' ? 0 : port == 'C' ? 1 : 2; }
// The reply element that carries a port's inputs: 0, 2 and 4.
constexpr qsizetype inputElementOf(char port) { return elementOf(InputsB + portIndex(port)); }

// The wait between writing a request and reading its reply: the panel reads once when it is over;
// scripts and plans read as soon as the full reply is in and give up on it when it is over.
inline constexpr int ReplyWaitMs = 100;
// Scripts and plans send no two requests closer than this, so that a loop of readings on a board
// that answers at once never floods it.
inline constexpr int RequestGapMs = 10;
// The refresh's wait between reading the inputs and confirming them to the operator.
inline constexpr int RefreshSettleMs = 50;

} // namespace PioProtocol

class PioRequest
{
public:
    PioRequest(std::uint8_t dataB, std::uint8_t dataC, std::uint8_t dataD);
    // Data bytes 0, 0, 0: every output off. The refresh's request and the pulses' off-request.
    static PioRequest allOff() { return PioRequest(0, 0, 0); }
    // A block as it went over the line, if it is a request.
    static std::optional<PioRequest> fromBytes(const QByteArray &bytes);

    const QByteArray &bytes() const { return m_bytes; }
    std::uint8_t dataByte(char port) const;
    QByteArray dataBytes() const { return m_bytes.mid(PioProtocol::FirstDataByte); }

private:
    QByteArray m_bytes;
};

// The outputs may still be on after the request that last reached the board: any data byte other
// than 0 switches something on, and only a request with all data bytes 0 switches everything off.
bool outputsMayBeOn(const QByteArray &lastRequest);

// What the link delivered after one request, as reply elements; reading past the end raises
// error 9.
class PioReply
{
public:
    PioReply() = default;
    explicit PioReply(QByteArray elements) : m_elements(std::move(elements)) {}

    static PioReply fromReceivedBytes(const QByteArray &received);

    std::uint8_t at(qsizetype element) const;
    qsizetype size() const { return m_elements.size(); }
    const QByteArray &elements() const { return m_elements; }
    // The bytes the board sent, back out of the elements.
    QByteArray receivedBytes() const;
    // Error 9, naming the bytes that did arrive, when fewer than `needed` were received.
    void requireReceivedBytes(qsizetype needed) const;
    // Error 6, naming the bytes that did arrive, when more than `most` were received.
    void requireAtMostReceivedBytes(qsizetype most) const;

private:
    QByteArray m_elements;
};

// "01 3F 3F FC 20 00 80"
QString hexBytes(const QByteArray &bytes);
