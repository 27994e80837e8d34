// The board's seventeen channels: which port and bit each one is, and where its button stands on
// the panel (in twips, 15 to the pixel at 96 dpi). The index is also the order in which the input
// refresh handles the channels and the keyboard's tab order.
#pragma once

#include <array>
#include <cstdint>

struct Channel
{
    int index;         // 1 to 17
    const char *name;  // also the button's name and caption
    char port;         // 'B', 'C' or 'D'
    int bit;           // bit 0 is the least significant
    std::uint8_t mask; // 2 to the power of bit
    int top;           // twips
    int left;          // twips
    int tabIndex;
};

inline constexpr std::array<Channel, 17> channelTable{{
    {1, "B0", 'B', 0, 1, 1680, 13080, 1},
    {2, "B1", 'B', 1, 2, 1680, 11400, 2},
    {3, "B2", 'B', 2, 4, 1680, 9720, 3},
    {4, "B3", 'B', 3, 8, 1680, 8040, 4},
    {5, "B4", 'B', 4, 16, 1680, 6360, 5},
    {6, "B5", 'B', 5, 32, 1680, 4680, 6},
    {7, "C0", 'C', 0, 1, 2880, 8400, 7},
    {8, "C1", 'C', 1, 2, 2880, 6720, 8},
    {9, "C2", 'C', 2, 4, 2880, 5040, 9},
    {10, "C3", 'C', 3, 8, 2880, 3360, 10},
    {11, "C4", 'C', 4, 16, 2880, 1680, 11},
    {12, "C5", 'C', 5, 32, 2880, 0, 12},
    {13, "D2", 'D', 2, 4, 5040, 8400, 13},
    {14, "D3", 'D', 3, 8, 5040, 6720, 14},
    {15, "D4", 'D', 4, 16, 5040, 5040, 15},
    {16, "D5", 'D', 5, 32, 5040, 3360, 16},
    {17, "D6", 'D', 6, 64, 5040, 1680, 17},
}};

inline constexpr int ChannelButtonWidthTwips = 1572;
inline constexpr int ChannelButtonHeightTwips = 972;

inline constexpr const Channel &channelByIndex(int index)
{
    return channelTable.at(std::size_t(index - 1));
}
