// The serial link's settings in force from the moment the link is made, until the panel sets
// its own port and line format. Only the ones that the link gives meaning to are kept.
#pragma once

#include "boardline.h"

#include <cstdint>

struct StoredLinkSettings
{
    const char *settings = BoardLine::Settings; // line format until setLineSettings
    std::int16_t commPort = 5;                  // port until setPortNumber
    std::int16_t inputBufferSize = 1024;        // bytes kept unread before data is lost
    bool rtsEnable = false;                     // RTS stays off
};

inline constexpr StoredLinkSettings storedLinkSettings{};
