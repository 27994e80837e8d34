// The board's seventeen channels: which port and bit each one is. A channel's index (1 to 17) is
// its place in the table; it is the order in which the input refresh handles the channels and
// the order of the keyboard's tab stops.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

struct Channel
{
    const char *name; // also the button's name and caption
    char port;        // 'B', 'C' or 'D'
    int bit;          // bit 0 is the least significant

    constexpr std::uint8_t mask() const { return std::uint8_t(1u << bit); }
};

inline constexpr std::array<Channel, 17> channelTable{{
    {"B0", 'B', 0}, {"B1", 'B', 1}, {"B2", 'B', 2}, {"B3", 'B', 3}, {"B4", 'B', 4}, {"B5", 'B', 5},
    {"C0", 'C', 0}, {"C1", 'C', 1}, {"C2", 'C', 2}, {"C3", 'C', 3}, {"C4", 'C', 4}, {"C5", 'C', 5},
    {"D2", 'D', 2}, {"D3", 'D', 3}, {"D4", 'D', 4}, {"D5", 'D', 5}, {"D6", 'D', 6},
}};

// The channel's index, 1 to 17; the channel must be an entry of channelTable.
inline constexpr int channelIndex(const Channel &channel)
{
    return int(&channel - channelTable.data()) + 1;
}

inline constexpr const Channel &channelByIndex(int index)
{
    return channelTable.at(std::size_t(index - 1));
}
