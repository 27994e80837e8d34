// The board's inputs as one reply shows them: the input bytes of ports B, C and D, the channels
// whose input is set, and every byte the reply came in. What velunka-cli prints and what a test
// plan checks are read from it.
#pragma once

#include <QByteArray>
#include <QStringList>
#include <cstdint>

class PioReply;

struct BoardInputsSeen
{
    std::uint8_t b = 0;
    std::uint8_t c = 0;
    std::uint8_t d = 0;
    QStringList set;   // the channels whose input is set, in the channel table's order
    QByteArray reply;  // every byte received

    bool sameInputs(const BoardInputsSeen &other) const { return b == other.b && c == other.c && d == other.d; }
};

// Raises error 9 (with the bytes that did arrive) for a reply without the three input bytes.
BoardInputsSeen decodeReply(const PioReply &reply);
