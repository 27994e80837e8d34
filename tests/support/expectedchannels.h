// The board's seventeen channels as the tests know them: each one's port and bit, and where a
// reply carries its input, written out here from the board's wire and the window's layout, never
// taken from the program's channel table, so that a changed entry there shows up as a failed test.
#pragma once

#include <QString>

namespace Expected {

struct ChannelOnBoard
{
    const char *name;
    char port;        // 'B', 'C' or 'D'
    int bit;          // bit 0 is the least significant
    int inputElement; // the reply element that carries the port's inputs: 0 for B, 2 for C, 4 for D
};

// In the order of the channels' indices (1 to 17): the refresh's order and the tab stops'.
inline constexpr ChannelOnBoard Channels[] = {
    {"B0", 'B', 0, 0}, {"B1", 'B', 1, 0}, {"B2", 'B', 2, 0}, {"B3", 'B', 3, 0}, {"B4", 'B', 4, 0}, {"B5", 'B', 5, 0},
    {"C0", 'C', 0, 2}, {"C1", 'C', 1, 2}, {"C2", 'C', 2, 2}, {"C3", 'C', 3, 2}, {"C4", 'C', 4, 2}, {"C5", 'C', 5, 2},
    {"D2", 'D', 2, 4}, {"D3", 'D', 3, 4}, {"D4", 'D', 4, 4}, {"D5", 'D', 5, 4}, {"D6", 'D', 6, 4},
};
inline constexpr int ChannelCount = int(sizeof Channels / sizeof Channels[0]);

// The reply elements of the input bytes: the board sends B, C, D first, and each received byte is
// two elements in the panel's text-mode reading.
inline constexpr int InputElementB = 0;
inline constexpr int InputElementC = 2;
inline constexpr int InputElementD = 4;

// The name of the channel with the index, 1 to 17; a name no channel has for any other index.
inline QString channelNameAt(int index)
{
    if (index < 1 || index > ChannelCount)
        return QStringLiteral("(no channel %1)").arg(index);
    return QString::fromLatin1(Channels[index - 1].name);
}

} // namespace Expected
