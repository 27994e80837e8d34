// The serial link's settings in force from the moment the link is made, until the panel sets
// its own port and line format. Only the ones that the link gives meaning to are kept.
#pragma once

#include "link/boardline.h"

#include <cstdint>

struct StoredLinkSettings
{
    const char *settings = BoardLine::Settings; // line format until setLineSettings
    // The control's own stored port, in force only from the link's making until start-up gives it
    // the board's port (BoardLine::PortNumber, or the one chosen); nothing ever opens port 5.
    std::int16_t commPort = 5;
    std::int16_t inputBufferSize = 1024;        // bytes kept unread before data is lost
    bool rtsEnable = false;                     // RTS stays off
};

inline constexpr StoredLinkSettings storedLinkSettings{};
