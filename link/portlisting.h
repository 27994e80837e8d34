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
    // A USB serial adapter's latency timer (ftdi_sio and its kin): how long the adapter holds
    // a few received bytes before it sends them on, which a board's short replies wait out.
    std::optional<int> latencyMs = std::nullopt;
};

// What QSerialPortInfo (on Windows: the registry) finds now, by device path, with the latency
// timers that the system under sysRoot shows.
QList<SerialPortEntry> availableSerialPorts(const QString &sysRoot = QStringLiteral("/sys"));

// The entries with each adapter's latency timer, read from
// SYSROOT/bus/usb-serial/devices/NAME/latency_timer; a port without that file keeps none.
QList<SerialPortEntry> withLatencyTimers(QList<SerialPortEntry> entries, const QString &sysRoot);

// One entry: "/dev/ttyUSB0 – FT232R USB UART, Hersteller: FTDI, Seriennummer: A10K, USB 0403:6001,
// Latenz-Timer 16 ms";
// what is not known is left out.
QString serialPortLine(const SerialPortEntry &entry);

// One line per entry, each ending in a newline, or a line saying that there are none.
QString serialPortListing(const QList<SerialPortEntry> &entries);

inline const QString NoSerialPortsText = QStringLiteral("Keine seriellen Schnittstellen gefunden.");
