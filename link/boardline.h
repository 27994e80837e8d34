// The serial line on which the panel finds the PIO board: the classic port number that start-up
// gives the link and the board's line format. The link itself starts from the same format.
#pragma once

namespace BoardLine {
inline constexpr int PortNumber = 3;
inline constexpr const char *Settings = "57600, N, 8, 1";
}
