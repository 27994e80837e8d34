// The serial ports that the system knows, as lines of text for the operator: what `--list-ports`
// prints and what the window's port chooser offers.
#pragma once

#include <QList>
#include <QString>
#include <optional>

struct SerialPortEntry
{
    QString device;       // the path that opens it, e.g. /dev/ttyUSB0
    QString description;
    QString manufacturer;
    QString serialNumber;
    std::optional<quint16> vendorId;
    std::optional<quint16> productId;
};

// What QSerialPortInfo (on Windows: the registry) finds now, by device path.
QList<SerialPortEntry> availableSerialPorts();

// One entry: "/dev/ttyUSB0 – FT232R USB UART, Hersteller: FTDI, Seriennummer: A10K, USB 0403:6001";
// what is not known is left out.
QString serialPortLine(const SerialPortEntry &entry);

// One line per entry, each ending in a newline, or a line saying that there are none.
QString serialPortListing(const QList<SerialPortEntry> &entries);

inline const QString NoSerialPortsText = QStringLiteral("Keine seriellen Schnittstellen gefunden.");
