// Telnet with the COM port control option (RFC 2217), as a client of a serial port on another
// machine (ser2net) speaks it: the option negotiation, data bytes with IAC doubled going out and
// undoubled coming in, Telnet commands taken out of the received stream, the requests that set
// the far side's line, and the server's answers to them. It only turns bytes into bytes; the
// network device sends and receives them.
#pragma once

#include <QByteArray>
#include <array>
#include <cstdint>
#include <optional>

// Every Telnet and COM port control value this side sends or reads, each named once (RFC 854,
// RFC 856, RFC 858, RFC 2217).
namespace Telnet {
inline constexpr std::uint8_t IAC = 255;
inline constexpr std::uint8_t DONT = 254;
inline constexpr std::uint8_t DO = 253;
inline constexpr std::uint8_t WONT = 252;
inline constexpr std::uint8_t WILL = 251;
inline constexpr std::uint8_t SB = 250;
inline constexpr std::uint8_t SE = 240;

inline constexpr std::uint8_t BinaryOption = 0;
inline constexpr std::uint8_t SuppressGoAheadOption = 3;
inline constexpr std::uint8_t ComPortOption = 44;
}

// The COM port control commands, as the client sends them.
enum class ComPortCommand : std::uint8_t {
    Signature = 0,
    SetBaudRate = 1,
    SetDataSize = 2,
    SetParity = 3,
    SetStopSize = 4,
    SetControl = 5,
    NotifyLineState = 6,
    NotifyModemState = 7,
};

namespace ComPortValue {
// The server answers a command with the command's number plus this.
inline constexpr std::uint8_t ServerAnswerOffset = 100;

// SET-PARITY
inline constexpr std::uint8_t NoParity = 1;
inline constexpr std::uint8_t OddParity = 2;
inline constexpr std::uint8_t EvenParity = 3;
inline constexpr std::uint8_t MarkParity = 4;
inline constexpr std::uint8_t SpaceParity = 5;

// SET-STOPSIZE
inline constexpr std::uint8_t OneStopBit = 1;
inline constexpr std::uint8_t TwoStopBits = 2;
inline constexpr std::uint8_t OneAndHalfStopBits = 3;

// SET-CONTROL
inline constexpr std::uint8_t RtsOn = 11;
inline constexpr std::uint8_t RtsOff = 12;

// NOTIFY-LINESTATE's mask
inline constexpr std::uint8_t LineStateOverrun = 0x02;
}

class TelnetCodec
{
public:
    // What the client says first: it will speak the COM port option, and it wants binary
    // transmission in both directions (and no go-aheads), so that every byte passes unchanged.
    QByteArray negotiation();

    // Data bytes for the line, with IAC doubled.
    static QByteArray encodeData(const QByteArray &data);
    // A COM port control request: IAC SB 44 command value IAC SE, the value's IAC doubled.
    static QByteArray comPortRequest(ComPortCommand command, const QByteArray &value);
    static QByteArray setBaudRate(std::uint32_t baudRate);
    static QByteArray setByte(ComPortCommand command, std::uint8_t value);

    // Takes received bytes (in pieces of any size) and gives back the data bytes among them.
    // Telnet commands are taken out; answers they need are queued for takeReplies().
    QByteArray decode(const QByteArray &received);
    // What the client must send in answer to what was received so far.
    QByteArray takeReplies();

    // The server agreed to the COM port option, or refused it.
    bool comPortAgreed() const { return m_comPortAgreed; }
    bool comPortRefused() const { return m_comPortRefused; }
    // Binary transmission, asked for both ways, has its answers (agreed or refused) both ways.
    bool binarySettled() const;
    // Binary transmission holds both ways: without it, a carriage return followed by a zero byte
    // reaches the other side as a carriage return alone.
    bool binaryAgreed() const;

    // The server's last answer to a COM port request (its value as it sent it), if any.
    std::optional<QByteArray> answerTo(ComPortCommand command) const;
    // A line-state notification with the overrun bit came since the last call.
    bool takeOverrun();

private:
    struct OptionState
    {
        bool us = false;        // this side performs the option
        bool him = false;       // the server performs it
        bool weAsked = false;   // a WILL of ours awaits its answer
        bool heAsked = false;   // a DO of ours awaits its answer
    };
    enum class Parse { Data, Command, Option, Sub, SubCommand };

    void negotiate(std::uint8_t verb, std::uint8_t option);
    void keepInSubnegotiation(char byte);
    void endSubnegotiation();
    void send(std::uint8_t verb, std::uint8_t option);
    static bool wanted(std::uint8_t option);

    std::array<OptionState, 256> m_state{};
    Parse m_parse = Parse::Data;
    std::uint8_t m_verb = 0;
    bool m_afterCarriageReturn = false;
    QByteArray m_sub;
    bool m_subTooLong = false;
    QByteArray m_replies;
    std::array<std::optional<QByteArray>, 8> m_answers{};
    bool m_overrun = false;
    bool m_comPortAgreed = false;
    bool m_comPortRefused = false;
};
