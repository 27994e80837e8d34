// Where everything stands on the panel's window. Places and sizes are kept in twips (1/1440 inch,
// 15 to the pixel at 96 dpi) from the top-left corner of the client area; on screen they are
// logical pixels.
#pragma once

#include "protocol/channels.h"

#include <QRect>
#include <array>
#include <cmath>
#include <string_view>

namespace WindowLayout {

inline constexpr int TwipsPerPixel = 15;

struct Place
{
    int left, top, width, height; // twips
};

inline constexpr Place client{0, 0, 14670, 9495};
inline constexpr Place refreshButton{240, 960, 3855, 615};
inline constexpr Place statusArea{3240, 6360, 4692, 2412};

inline constexpr int channelButtonWidth = 1572;
inline constexpr int channelButtonHeight = 972;

struct ChannelPlace
{
    const char *channel;
    int left, top; // twips
};

// In the order of the channel table.
inline constexpr std::array<ChannelPlace, 17> channelPlaces{{
    {"B0", 13080, 1680}, {"B1", 11400, 1680}, {"B2", 9720, 1680}, {"B3", 8040, 1680},
    {"B4", 6360, 1680},  {"B5", 4680, 1680},  {"C0", 8400, 2880}, {"C1", 6720, 2880},
    {"C2", 5040, 2880},  {"C3", 3360, 2880},  {"C4", 1680, 2880}, {"C5", 0, 2880},
    {"D2", 8400, 5040},  {"D3", 6720, 5040},  {"D4", 5040, 5040}, {"D5", 3360, 5040},
    {"D6", 1680, 5040},
}};

constexpr bool placesFollowTheChannelTable()
{
    for (std::size_t i = 0; i < channelTable.size(); ++i)
        if (std::string_view(channelPlaces[i].channel) != std::string_view(channelTable[i].name))
            return false;
    return true;
}
static_assert(placesFollowTheChannelTable(), "one place per channel, in the channel table's order");

inline int twipsToPixels(int twips)
{
    return int(std::lround(double(twips) / TwipsPerPixel));
}

inline QRect pixelRect(const Place &place)
{
    return QRect(twipsToPixels(place.left), twipsToPixels(place.top), twipsToPixels(place.width),
                 twipsToPixels(place.height));
}

inline QRect channelButtonRect(const Channel &channel)
{
    const ChannelPlace &place = channelPlaces[std::size_t(channelIndex(channel) - 1)];
    return pixelRect({place.left, place.top, channelButtonWidth, channelButtonHeight});
}

} // namespace WindowLayout
