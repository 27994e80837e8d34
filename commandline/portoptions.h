// The serial port on the command line of every program that talks to the board (velunka,
// velunka-cli, velunka-station): --port with its help and its reading in the link's forms (a
// number, a device, a port on another machine). Apart from the reader itself
// (commandline/programoptions.h), which needs nothing of the link.
#pragma once

#include "commandline/programoptions.h"
#include "link/boardline.h"
#include "link/portchoice.h"

#include <QList>
#include <optional>

namespace SharedOption {
inline const OptionSpec Port{QStringLiteral("port"), {}, QStringLiteral("PORT"),
                             QStringLiteral("Die serielle Schnittstelle: eine Nummer von %1 bis %2 (%3 ist %4), "
                                            "der Name eines Geräts (/dev/ttyUSB0, /dev/serial/by-id/…) oder eine "
                                            "Schnittstelle auf einem anderen Rechner (socket://RECHNER:PORT, "
                                            "rfc2217://RECHNER:PORT).")
                                 .arg(PortChoice::FirstNumber)
                                 .arg(PortChoice::LastNumber)
                                 .arg(BoardLine::PortNumber)
                                 .arg(classicPortDevice(BoardLine::PortNumber))};

// --port as a port; nothing where it is not given. Raises a usage error for a bad port.
std::optional<PortChoice> readPort(const ProgramOptions &given);
// Every --port, in order. Raises a usage error for a bad port.
QList<PortChoice> readPorts(const ProgramOptions &given);
} // namespace SharedOption
