// Which device a port number names. The link is given such a function when it is made, so that
// the demo and the tests can point a port number at a pseudo-terminal.
#pragma once

#include <QString>
#include <functional>

using PortNamer = std::function<QString(int portNumber)>;

// Port N is /dev/ttyS<N-1> on Linux and COM<N> on Windows.
QString classicPortDevice(int portNumber);
