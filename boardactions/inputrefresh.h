// The input refresh: ask the board once for its inputs and show every channel whose bit is set
// dark, every other one light.
#pragma once

#include <QString>
#include <array>
#include <cstdint>

class PanelView;
class PioReply;
class SerialLink;

// The decoded inputs of one refresh: flag k (1 to 17) belongs to the channel with index k.
class ChannelState
{
public:
    std::int16_t flag(int channelIndex) const { return m_flags.at(std::size_t(channelIndex - 1)); }
    void setFlag(int channelIndex, bool set) { m_flags.at(std::size_t(channelIndex - 1)) = set ? 1 : 0; }

private:
    std::array<std::int16_t, 17> m_flags{};
};

// Reads elements 0, 2 and 4 (ports B, C and D), in that order, into the flags. A reply too
// short raises error 9 at the first element it lacks; the flags set before it stay in state.
void decodeInputs(const PioReply &reply, ChannelState &state);

inline const QString RefreshConfirmation = QStringLiteral("alle Eingänge wurden abgefragt und aktualisiert");

// Exchange, all faces light, decode, dark faces, the settling wait (counted from the reply's
// reading; the faces and the box are made inside it), confirmation. Any error goes up
// to the caller's trap, after the view has been told that no input is known.
void runInputRefresh(SerialLink &link, PanelView &view);
