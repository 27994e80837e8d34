// The exit statuses that every program of the panel shares, and the POSIX numbers of the signals
// they are made from: a stop signal ends a program with 128 plus its number, as a shell reports
// it, also on Windows, which has no SIGHUP and no SIGPIPE of its own.
#pragma once

namespace PosixSignal {
inline constexpr int Hangup = 1;
inline constexpr int Interrupt = 2;
inline constexpr int BrokenPipe = 13;
inline constexpr int Terminate = 15;
}

namespace ExitStatus {
inline constexpr int Done = 0;
inline constexpr int Usage = 2;
// What the program had to print on stdout did not get out (a full disk, a closed stdout, a pipe
// whose reader has gone).
inline constexpr int OutputFailed = 5;
// 129, 130, 141, 143.
inline constexpr int interruptedBy(int signalNumber) { return 128 + signalNumber; }
}
