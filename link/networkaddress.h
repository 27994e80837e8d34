// A serial port on another machine, as pyserial and ser2net's users write it: socket://HOST:PORT
// for raw TCP (the line's bytes and nothing else) and rfc2217://HOST:PORT for Telnet with the COM
// port control option. HOST is a name, an IPv4 address or an IPv6 address in brackets.
#pragma once

#include <QString>
#include <optional>

// The ports a TCP address names, one rule for every address a program reads (a port on another
// machine, a results server): 1 to 65535; 0 is no port a connection can go to.
namespace TcpPort {
inline constexpr int Lowest = 1;
inline constexpr int Highest = 65535;
inline constexpr bool isValid(long long port)
{
    return port >= Lowest && port <= Highest;
}
} // namespace TcpPort

struct NetworkAddress
{
    enum class Protocol { Raw, Rfc2217 };

    Protocol protocol = Protocol::Raw;
    QString host; // without brackets
    quint16 port = 0;
    // As the user wrote it ("socket://rig-3:2013"): shown and remembered so.
    QString written;

    // "rig-3:2013", "[::1]:2013"
    QString hostAndPort() const;

    bool operator==(const NetworkAddress &) const = default;
};

// The address in a port text. Nothing for a text that names no network port (no "scheme://" in
// front); raises a usage error (380) for a malformed one or an unknown scheme such as tcp://.
std::optional<NetworkAddress> parseNetworkAddress(const QString &text);
