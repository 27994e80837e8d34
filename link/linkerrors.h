// The serial link's error numbers, their kinds and their German descriptions, in one table.
//
//  number | kind         | raised by                   | meaning
//  -------+--------------+-----------------------------+------------------------------------------
//    380  | Usage        | PortChoice,                 | the value is not a valid port number, port
//         |              | setLineSettings             | name or line format
//   8002  | NotReachable | setOpen(true)               | the port can't be opened (missing, in use,
//         |              |                             | no permission, a name too long)
//   8018  | LineFailure  | writeOutput, readInput      | the operation needs an open port
//   8020  | LineFailure  | readInput                   | reading from the device failed (it vanished)
//   8021  | LineFailure  | writeOutput                 | writing to the device failed or did not finish
#pragma once

#include "errors/velunkaerror.h"

namespace LinkErrorNumber {
inline constexpr std::int32_t InvalidValue = ErrorNumber::InvalidValue;
inline constexpr std::int32_t OpenFailed = 8002;
inline constexpr std::int32_t PortNotOpen = 8018;
inline constexpr std::int32_t ReadFailed = 8020;
inline constexpr std::int32_t WriteFailed = 8021;
}

// Why an open failed; the status area names it too.
enum class OpenFailure {
    None,
    NotFound,
    InUse,
    NoPermission,
    NotSerial,
    NameTooLong,
    // A port on another machine:
    ConnectionRefused,
    HostNotFound,
    NoAnswer,
    NoRfc2217,
    ClosedAtOnce,
    LineRefused,
    NoAnswerToSetup, // the server said nothing at all to the Telnet negotiation and line settings
    NoBinary,        // the server will not carry every byte unchanged, both ways
    NoNetworkModule, // this installation lacks the module that talks to the network
};

// The cause in words; details (who holds the port) follow it as further sentences.
QString openFailureText(OpenFailure cause, const QString &device, const QString &details = {});

namespace LinkError {
VelunkaError invalidPortNumber(int port);
VelunkaError invalidPortName(const QString &text);
VelunkaError invalidNetworkAddress(const QString &text, const QString &reason);
VelunkaError portNameWithControlCharacters(const QString &text);
VelunkaError invalidLineSettings(const QString &text, const QString &reason);
VelunkaError openFailed(const QString &text);
VelunkaError portNotOpen();
VelunkaError readFailed(const QString &device);
VelunkaError writeFailed(const QString &device);
}

// The link's data-loss event (1006 or 1008) as an error of the command it hit, with that number.
VelunkaError dataLost(std::int32_t eventCode);
