/*
 * Gathers the serial ports the system lists into entries and turns them into lines for the
 * operator. On Windows the registry supplies only device and description; elsewhere
 * QSerialPortInfo supplies the USB details, and withLatencyTimers then adds each adapter's latency
 * timer from sysfs. serialPortListing formats each entry through serialPortLine and falls back to
 * NoSerialPortsText when there are none.
 */
#include "link/portlisting.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#ifdef Q_OS_WIN
#include <windows.h>

#include <algorithm>

// Qt's serial port module is not in the Windows build. Every serial driver enters its ports
// under HARDWARE\DEVICEMAP\SERIALCOMM: the value is the COM name, the value's name the
// driver's device, which serves as the description.
QList<SerialPortEntry> availableSerialPorts(const QString &)
{
    QList<SerialPortEntry> entries;
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return entries;
    // Values are enumerated by index until the registry reports none left; an entry that fails or
    // is not a string is skipped without ending the loop.
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        // Both sizes are set afresh on each pass because RegEnumValueW overwrites them with the
        // lengths it wrote.
        DWORD nameLength = 256;
        wchar_t value[256] = {};
        // One wchar_t is held back from the buffer and the array starts zeroed, so the value
        // always ends in a terminator for fromWCharArray to stop at.
        DWORD valueSize = sizeof value - sizeof(wchar_t);
        DWORD type = 0;
        const LONG result = ::RegEnumValueW(key, index, name, &nameLength, nullptr, &type,
                                            reinterpret_cast<BYTE *>(value), &valueSize);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        if (result != ERROR_SUCCESS || type != REG_SZ)
            continue;
        entries << SerialPortEntry{QString::fromWCharArray(value), QString::fromWCharArray(name, int(nameLength)),
                                   {}, {}, std::nullopt, std::nullopt};
    }
    ::RegCloseKey(key);
    // COM2 before COM10.
    std::sort(entries.begin(), entries.end(), [](const SerialPortEntry &a, const SerialPortEntry &b) {
        // Shorter names sort first, so COM2 (4 characters) comes before COM10 (5); names of equal
        // length compare as text.
        return a.device.size() != b.device.size() ? a.device.size() < b.device.size() : a.device < b.device;
    });
    return entries;
}
#else
#include <QSerialPortInfo>

QList<SerialPortEntry> availableSerialPorts(const QString &sysRoot)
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
    return withLatencyTimers(entries, sysRoot);
}
#endif

QList<SerialPortEntry> withLatencyTimers(QList<SerialPortEntry> entries, const QString &sysRoot)
{
    for (SerialPortEntry &entry : entries) {
        QFile file(QStringLiteral("%1/bus/usb-serial/devices/%2/latency_timer")
                       .arg(sysRoot, QFileInfo(entry.device).fileName()));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        bool number = false;
        // A file holding "16\n" gives 16; text that is not a number, or a negative one, leaves the
        // entry without a latency.
        const int ms = file.read(16).trimmed().toInt(&number);
        if (number && ms >= 0)
            entry.latencyMs = ms;
    }
    return entries;
}

QString serialPortLine(const SerialPortEntry &entry)
{
    // IDs are four lower-case hex digits, zero-padded: 0x403 becomes 0403.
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
    // An engaged value is shown even when it is 0 ms.
    if (entry.latencyMs)
        parts << QStringLiteral("Latenz-Timer %1 ms").arg(*entry.latencyMs);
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
