// The serial ports this machine has, asked of Qt's own port enumeration rather than of the
// programs, and the listing that `velunka --list-ports` and `velunka-cli ports` must print of them.
#pragma once

#include "tests/support/expectedtexts.h"

#include <QFile>
#include <QFileInfo>
#include <QSerialPortInfo>

struct KnownPort
{
    QString device;
    QString line;
};

// A USB serial adapter's latency timer as the kernel shows it, -1 for a port without one.
inline int knownLatencyMs(const QString &device)
{
    QFile file(QStringLiteral("/sys/bus/usb-serial/devices/") + QFileInfo(device).fileName() + QStringLiteral("/latency_timer"));
    bool number = false;
    const int ms = file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toInt(&number) : -1;
    return number ? ms : -1;
}

inline QList<KnownPort> knownSerialPorts()
{
    QList<KnownPort> ports;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        ports << KnownPort{info.systemLocation(),
                           Expected::portLine(info.systemLocation(), info.description(), info.manufacturer(),
                                              info.serialNumber(), info.hasVendorIdentifier() ? info.vendorIdentifier() : -1,
                                              info.hasProductIdentifier() ? info.productIdentifier() : -1,
                                              knownLatencyMs(info.systemLocation()))};
    return ports;
}

inline QString expectedPortListing(const QList<KnownPort> &ports)
{
    if (ports.isEmpty())
        return Expected::NoSerialPorts + QLatin1Char('\n');
    QString listing;
    for (const KnownPort &port : ports)
        listing += port.line + QLatin1Char('\n');
    return listing;
}
