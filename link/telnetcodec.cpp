/*
 * Turns Telnet COM port control traffic into bytes and back. The encoders are static and keep no
 * state. decode() runs a byte-at-a-time parser whose state lives in members between calls, so a
 * command split across received pieces is still read whole. Option verbs go to negotiate(), which
 * keeps four flags per option and queues any reply in m_replies until takeReplies() hands them
 * out. A finished COM port subnegotiation is stored as the answer to its command, and an overrun
 * line state sets a flag that takeOverrun() clears.
 */
#include "link/telnetcodec.h"

#include <utility>

using namespace Telnet;

namespace {
constexpr std::uint8_t CarriageReturn = 13;
// A subnegotiation longer than any COM port answer is cut off there: a server that never ends one
// must not grow the buffer.
constexpr qsizetype MaxSubnegotiation = 64;
}

QByteArray TelnetCodec::negotiation()
{
    // weAsked is set before the WILL goes out, so the server's DO is taken as the answer and no
    // second WILL is sent.
    for (const std::uint8_t option : {ComPortOption, BinaryOption, SuppressGoAheadOption}) {
        m_state[option].weAsked = true;
        send(WILL, option);
    }
    for (const std::uint8_t option : {BinaryOption, SuppressGoAheadOption}) {
        m_state[option].heAsked = true;
        send(DO, option);
    }
    return takeReplies();
}

QByteArray TelnetCodec::encodeData(const QByteArray &data)
{
    QByteArray encoded;
    encoded.reserve(data.size() + 2);
    for (const char byte : data) {
        encoded.append(byte);
        if (std::uint8_t(byte) == IAC)
            encoded.append(char(IAC));
    }
    return encoded;
}

QByteArray TelnetCodec::comPortRequest(ComPortCommand command, const QByteArray &value)
{
    const char start[] = {char(IAC), char(SB), char(ComPortOption), char(command)};
    const char end[] = {char(IAC), char(SE)};
    // The value is encoded too, so a 255 inside it cannot be read as the IAC that ends the
    // request.
    return QByteArray(start, sizeof start) + encodeData(value) + QByteArray(end, sizeof end);
}

QByteArray TelnetCodec::setBaudRate(std::uint32_t baudRate)
{
    // Big-endian, as the request carries it: 115200 is 0x0001C200 and goes as 00 01 C2 00.
    const char value[] = {char(baudRate >> 24), char(baudRate >> 16), char(baudRate >> 8), char(baudRate)};
    return comPortRequest(ComPortCommand::SetBaudRate, QByteArray(value, sizeof value));
}

QByteArray TelnetCodec::setByte(ComPortCommand command, std::uint8_t value)
{
    return comPortRequest(command, QByteArray(1, char(value)));
}

QByteArray TelnetCodec::decode(const QByteArray &received)
{
    QByteArray data;
    for (const char raw : received) {
        const std::uint8_t byte = std::uint8_t(raw);
        // m_parse survives between calls, so an IAC at the end of one piece pairs with the verb at
        // the start of the next.
        switch (m_parse) {
        case Parse::Data:
            if (byte == IAC) {
                m_parse = Parse::Command;
                break;
            }
            // Without binary transmission a carriage return travels as CR NUL.
            if (!(m_afterCarriageReturn && byte == 0))
                data.append(raw);
            // Only true while the server does not send binary. So "\r\0" becomes "\r" then, but
            // passes whole once binary holds.
            m_afterCarriageReturn = byte == CarriageReturn && !m_state[BinaryOption].him;
            break;
        case Parse::Command:
            m_afterCarriageReturn = false;
            // IAC IAC is one data byte 255.
            if (byte == IAC) {
                data.append(raw);
                m_parse = Parse::Data;
            } else if (byte == WILL || byte == WONT || byte == DO || byte == DONT) {
                m_verb = byte;
                m_parse = Parse::Option;
            } else if (byte == SB) {
                m_sub.clear();
                m_subTooLong = false;
                m_parse = Parse::Sub;
            } else {
                m_parse = Parse::Data; // NOP, go-ahead and the like carry nothing for the line
            }
            break;
        case Parse::Option:
            negotiate(m_verb, byte);
            m_parse = Parse::Data;
            break;
        case Parse::Sub:
            // IAC inside a subnegotiation is either a doubled 255 or the start of its end.
            if (byte == IAC)
                m_parse = Parse::SubCommand;
            else
                keepInSubnegotiation(raw);
            break;
        case Parse::SubCommand:
            if (byte == IAC) {
                keepInSubnegotiation(raw);
                m_parse = Parse::Sub;
            } else {
                // Any byte other than SE or IAC abandons the subnegotiation without storing it.
                if (byte == SE)
                    endSubnegotiation();
                m_parse = Parse::Data;
            }
            break;
        }
    }
    return data;
}

QByteArray TelnetCodec::takeReplies()
{
    // The queue is left empty, so each reply is handed out once.
    return std::exchange(m_replies, {});
}

std::optional<QByteArray> TelnetCodec::answerTo(ComPortCommand command) const
{
    // Command values run 0 to 7 and the array has 8 entries.
    return m_answers.at(std::size_t(command));
}

bool TelnetCodec::binarySettled() const
{
    const OptionState &binary = m_state[BinaryOption];
    return !binary.weAsked && !binary.heAsked;
}

bool TelnetCodec::binaryAgreed() const
{
    const OptionState &binary = m_state[BinaryOption];
    return binary.us && binary.him;
}

bool TelnetCodec::takeOverrun()
{
    return std::exchange(m_overrun, false);
}

bool TelnetCodec::wanted(std::uint8_t option)
{
    return option == BinaryOption || option == SuppressGoAheadOption || option == ComPortOption;
}

// Answers only what changes an option's state, so that two sides never echo each other's
// answers back and forth; an answer to a question of ours is taken without a reply.
void TelnetCodec::negotiate(std::uint8_t verb, std::uint8_t option)
{
    OptionState &state = m_state[option];
    // The server performs an option only where this side has a use for it: the COM port option is
    // the client's to perform.
    const bool wantedFromServer = wanted(option) && option != ComPortOption;
    switch (verb) {
    case WILL:
        // WILL for an option the server already performs answers our DO; replying would start an
        // echo.
        if (state.him) {
            state.heAsked = false;
        } else if (wantedFromServer) {
            state.him = true;
            // If we had asked, this WILL is the answer and needs no DO. Otherwise it is the
            // server's own offer, agreed to with DO.
            if (!std::exchange(state.heAsked, false))
                send(DO, option);
        } else {
            send(DONT, option);
        }
        break;
    case WONT:
        if (state.him) {
            state.him = false;
            send(DONT, option);
        }
        state.heAsked = false;
        break;
    case DO:
        if (state.us) {
            state.weAsked = false;
        } else if (wanted(option)) {
            state.us = true;
            if (!std::exchange(state.weAsked, false))
                send(WILL, option);
        } else {
            send(WONT, option);
        }
        // Set whether the option was just agreed or was already on.
        if (option == ComPortOption && state.us)
            m_comPortAgreed = true;
        break;
    case DONT:
        if (state.us) {
            state.us = false;
            send(WONT, option);
        }
        state.weAsked = false;
        if (option == ComPortOption) {
            m_comPortAgreed = false;
            m_comPortRefused = true;
        }
        break;
    }
}

void TelnetCodec::keepInSubnegotiation(char byte)
{
    // Past 64 bytes, the rest is dropped and the flag makes endSubnegotiation ignore the whole
    // subnegotiation.
    if (m_sub.size() < MaxSubnegotiation)
        m_sub.append(byte);
    else
        m_subTooLong = true;
}

void TelnetCodec::endSubnegotiation()
{
    // The option byte and the answer byte must both be there.
    if (m_subTooLong || m_sub.size() < 2 || std::uint8_t(m_sub.at(0)) != ComPortOption)
        return;
    // An answer to SET-BAUDRATE arrives as 101 and maps to 1, NOTIFY-LINESTATE as 106 maps to 6.
    // Bytes below 100 or from 108 on fall outside the 8 answers and are dropped.
    const int answer = std::uint8_t(m_sub.at(1)) - ComPortValue::ServerAnswerOffset;
    if (answer < 0 || answer >= int(m_answers.size()))
        return;
    const QByteArray value = m_sub.mid(2);
    m_answers.at(std::size_t(answer)) = value;
    // Only the first value byte holds the line-state mask.
    if (ComPortCommand(answer) == ComPortCommand::NotifyLineState && !value.isEmpty()
        && (std::uint8_t(value.at(0)) & ComPortValue::LineStateOverrun))
        m_overrun = true;
}

void TelnetCodec::send(std::uint8_t verb, std::uint8_t option)
{
    // Only queued: nothing leaves until takeReplies().
    m_replies.append(char(IAC));
    m_replies.append(char(verb));
    m_replies.append(char(option));
}
