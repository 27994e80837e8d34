// Which serial port the panel or a companion program talks on: a classic port number, a device
// named as the user gave it, or a port on another machine (socket://HOST:PORT,
// rfc2217://HOST:PORT). The text is read once, when the choice is made; the kind it names travels
// with the choice. One rule for the command line, the window's chooser and the remembered choice.
#pragma once

#include "link/networkaddress.h"
#include "link/portnaming.h"

#include <QString>
#include <variant>

// Port N by the classic rule (portnaming.h).
struct ClassicPort
{
    int number = 0;
    bool operator==(const ClassicPort &) const = default;
};

// A device on this machine, named as the user gave it (namedPortDevice reads the name).
struct LocalDevice
{
    QString name;
    bool operator==(const LocalDevice &) const = default;
};

using PortKind = std::variant<ClassicPort, LocalDevice, NetworkAddress>;

class PortChoice
{
public:
    static constexpr int FirstNumber = 1;
    static constexpr int LastNumber = 255;

    // Raises VelunkaError 380 outside 1 to 255.
    static PortChoice number(int portNumber);
    // Raises VelunkaError 380 for an empty name, or one with control characters: no device has one,
    // and such a name must reach neither the device nor a lock file.
    static PortChoice device(const QString &name);
    static PortChoice network(const NetworkAddress &address) { return PortChoice(address); }

    const PortKind &kind() const { return m_kind; }
    bool isNumber() const { return std::holds_alternative<ClassicPort>(m_kind); }
    int portNumber() const; // 0 for a port that is no number
    // The address of a port on another machine; none for a port on this one.
    const NetworkAddress *networkAddress() const { return std::get_if<NetworkAddress>(&m_kind); }
    // How the user gives this port: "3", "/dev/ttyUSB0" or "socket://rig-3:2013".
    QString text() const;
    // The device the link opens (for a name, by namedPortDevice's rule; a network port as written).
    QString devicePath(const PortNamer &namer) const;

    bool operator==(const PortChoice &) const = default;

private:
    explicit PortChoice(PortKind kind) : m_kind(std::move(kind)) {}

    PortKind m_kind;
};

// The port as a person reads it, in the status area, a plan's record and the like: a port number
// with the device it names ("3 (/dev/ttyS2)"), any other port as it was given. `device` is the
// link's device for the choice (devicePath).
QString portInWords(const PortChoice &choice, const QString &device);

// Digits alone (with an optional sign) are a port number and must lie in 1 to 255; "scheme://…"
// is a port on another machine (socket:// or rfc2217://, anything else is refused); any other
// text names a device (see namedPortDevice). Raises VelunkaError 380 for a bad number, an empty
// text, a malformed address or control characters.
PortChoice parsePortChoice(const QString &text);
