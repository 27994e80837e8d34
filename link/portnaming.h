// Which device a port names: a port number by the classic rule, or a function given to the link
// when it is made, so that the demo and the tests can point a port number at a pseudo-terminal;
// a port given by name by the one rule below, which the open, the cause of a failed open, the
// status area and the log all follow.
#pragma once

#include <QString>
#include <functional>

using PortNamer = std::function<QString(int portNumber)>;

enum class PortPlatform { Linux, Windows };

#ifdef Q_OS_WIN
inline constexpr PortPlatform ThisPlatform = PortPlatform::Windows;
#else
inline constexpr PortPlatform ThisPlatform = PortPlatform::Linux;
#endif

// Port N is /dev/ttyS<N-1> on Linux and COM<N> on Windows. Either platform's rule can be asked
// for, so that a text about the other one (a help, a test) follows the same rule.
QString classicPortDeviceOn(PortPlatform platform, int portNumber);
// Port N on the platform this program was built for.
QString classicPortDevice(int portNumber);

// The device a port given by name opens. On Linux a name without a slash is the device of that
// name under /dev (ttyUSB0 is /dev/ttyUSB0, as Qt's serial port takes it), and any other name a
// path, a relative one from the current folder, made absolute here so that nothing below reads
// it another way. On Windows the name as given (COM12).
QString namedPortDevice(const QString &name);
