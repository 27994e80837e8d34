// Which serial port the panel or a companion program talks on: a classic port number or a device
// named as the user gave it. One rule for the command line, the window's chooser and the
// remembered choice.
#pragma once

#include "portnaming.h"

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

    bool isNumber() const { return m_number != 0; }
    int portNumber() const { return m_number; } // 0 for a named device
    // How the user gives this port: "3" or "/dev/ttyUSB0".
    QString text() const { return isNumber() ? QString::number(m_number) : m_device; }
    // The device the link opens (for a name, by namedPortDevice's rule).
    QString devicePath(const PortNamer &namer) const { return isNumber() ? namer(m_number) : namedPortDevice(m_device); }

    bool operator==(const PortChoice &) const = default;

private:
    PortChoice(int number, QString device) : m_number(number), m_device(std::move(device)) {}

    int m_number;
    QString m_device;
};

// Digits alone (with an optional sign) are a port number and must lie in 1 to 255; any other
// text names a device (see namedPortDevice). Raises PanelError 380 for a bad number, an empty text
// or control characters.
PortChoice parsePortChoice(const QString &text);
