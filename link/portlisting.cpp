#include "portlisting.h"

#include <QSerialPortInfo>
#include <QStringList>

QList<SerialPortEntry> availableSerialPorts()
{
    QList<SerialPortEntry> entries;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        SerialPortEntry entry{info.systemLocation(), info.description(), info.manufacturer(),
                              info.serialNumber(), std::nullopt, std::nullopt};
        if (info.hasVendorIdentifier())
            entry.vendorId = info.vendorIdentifier();
        if (info.hasProductIdentifier())
            entry.productId = info.productIdentifier();
        entries << entry;
    }
    return entries;
}

QString serialPortLine(const SerialPortEntry &entry)
{
    const auto hex4 = [](quint16 id) { return QStringLiteral("%1").arg(id, 4, 16, QLatin1Char('0')); };
    QStringList parts;
    if (!entry.description.isEmpty())
        parts << entry.description;
    if (!entry.manufacturer.isEmpty())
        parts << QStringLiteral("Hersteller: %1").arg(entry.manufacturer);
    if (!entry.serialNumber.isEmpty())
        parts << QStringLiteral("Seriennummer: %1").arg(entry.serialNumber);
    if (entry.vendorId && entry.productId)
        parts << QStringLiteral("USB %1:%2").arg(hex4(*entry.vendorId), hex4(*entry.productId));
    else if (entry.vendorId)
        parts << QStringLiteral("USB-Hersteller %1").arg(hex4(*entry.vendorId));
    else if (entry.productId)
        parts << QStringLiteral("USB-Produkt %1").arg(hex4(*entry.productId));
    if (parts.isEmpty())
        return entry.device;
    return entry.device + QStringLiteral(" – ") + parts.join(QStringLiteral(", "));
}

QString serialPortListing(const QList<SerialPortEntry> &entries)
{
    if (entries.isEmpty())
        return NoSerialPortsText + QLatin1Char('\n');
    QString listing;
    for (const SerialPortEntry &entry : entries)
        listing += serialPortLine(entry) + QLatin1Char('\n');
    return listing;
}
