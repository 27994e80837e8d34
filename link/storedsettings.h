// The serial link's stored settings, in force from the moment the link is made. The ones the
// link gives meaning to are noted; the rest are kept as the panel has always carried them.
#pragma once

#include <QString>
#include <cstdint>

struct StoredLinkSettings
{
    float packetTimeout = 1.0f;
    std::int16_t packCharacter = 26;
    std::int16_t maxErrors = 10;
    bool displayStatus = true;                      // the status area is shown
    const char *settings = "57600, N, 8, 1";        // line format until setLineSettings
    std::int16_t commPort = 5;                      // port until setPortNumber
    std::int32_t handshaking = 0;                   // no flow control
    std::int16_t inputBufferSize = 1024;            // bytes kept unread before data is lost
    std::int16_t inputLength = 0;                   // readInput takes everything pending
    std::int32_t inputMode = 0;                     // text: one character per received byte
    bool nullDiscard = false;                       // NUL bytes are kept
    std::int16_t outputBufferSize = 512;
    const char *parityReplace = "?";
    std::int16_t onCommReceiveThreshold = 0;        // no event per received byte
    bool rtsEnable = false;                         // RTS stays off
    std::int16_t onCommSendThreshold = 0;
    bool enableCancel = false;
    bool useCrc = false;
};

inline constexpr StoredLinkSettings storedLinkSettings{};
