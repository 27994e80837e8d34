// Which serial port the panel or a companion program talks on: a classic port number, a device
// named as the user gave it, or a port on another machine (socket://HOST:PORT,
// rfc2217://HOST:PORT). One rule for the command line, the window's chooser and the remembered
// choice.
#pragma once

#include "link/portnaming.h"

#include <QString>

class PortChoice
{
public:
    static constexpr int FirstNumber = 1;
    static constexpr int LastNumber = 255;

    // Raises PanelError 380 outside 1 to 255.
    static PortChoice number(int portNumber);
    // Raises PanelError 380 for an empty name, or one with control characters: no device has one,
    // and such a name must reach neither the device nor a lock file.
    static PortChoice device(const QString &name);
    // Raises PanelError 380 for a malformed address.
    static PortChoice network(const QString &url);

    bool isNumber() const { return m_number != 0; }
    bool isNetwork() const { return m_network; }
    int portNumber() const { return m_number; } // 0 for a named device
    // How the user gives this port: "3" or "/dev/ttyUSB0".
    QString text() const { return isNumber() ? QString::number(m_number) : m_device; }
    // The device the link opens (for a name, by namedPortDevice's rule; a network port as written).
    QString devicePath(const PortNamer &namer) const
    {
        return isNumber() ? namer(m_number) : m_network ? m_device : namedPortDevice(m_device);
    }

    bool operator==(const PortChoice &) const = default;

private:
    PortChoice(int number, QString device, bool network = false)
        : m_number(number), m_device(std::move(device)), m_network(network)
    {
    }

    int m_number;
    QString m_device;
    bool m_network;
};

// Digits alone (with an optional sign) are a port number and must lie in 1 to 255; "scheme://…"
// is a port on another machine (socket:// or rfc2217://, anything else is refused); any other
// text names a device (see namedPortDevice). Raises PanelError 380 for a bad number, an empty
// text, a malformed address or control characters.
PortChoice parsePortChoice(const QString &text);
