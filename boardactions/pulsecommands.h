// The output pulses: five channel buttons switch their output on, show the board's reply, switch
// it off again once the operator has closed that reply, show the second reply and confirm.
#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

class PanelView;
class PioReply;
class PioRequest;
class SerialLink;

struct PulseCommand
{
    const char *channel;
    std::uint8_t dataB;
    std::uint8_t dataC;
    std::uint8_t dataD;
    const char *confirmation;
};

// Every on-request also sets bit 7 of port D; the off-request clears everything.
inline constexpr std::array<PulseCommand, 5> pulseTable{{
    {"B5", 0x20, 0x00, 0x80, "Ausgang B5 wurde geschaltet"},
    {"C4", 0x00, 0x10, 0x80, "Ausgang C4 wurde geschaltet"},
    {"C5", 0x00, 0x20, 0x80, "Ausgang C5 wurde geschaltet"},
    {"D2", 0x00, 0x00, 0x84, "Ausgang D2 wurde geschaltet"},
    {"D3", 0x00, 0x00, 0x88, "Ausgang D3 wurde geschaltet"},
}};

std::optional<PulseCommand> pulseCommandFor(const QString &channel);

PioRequest onRequest(const PulseCommand &command);

// After a request that may have left outputs on, the warning that names them: "Ausgang B5 ist
// möglicherweise noch eingeschaltet" for a pulse's on-request; empty after an all-off request.
QString outputsMayBeOnWarning(const QByteArray &lastRequest);

// Shows elements 0 to 14 of the reply; error 9 and no box if the reply is shorter.
void showReplyBytes(const PioReply &reply, PanelView &view);

// On-request, reply, off-request, reply, confirmation. Errors go up to the caller's trap; a
// failure before the off-request leaves the output as the board holds it.
void runPulse(const PulseCommand &command, SerialLink &link, PanelView &view);
