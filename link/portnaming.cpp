/*
 * Turns a classic port number or a user-given name into the device path the link opens.
 */
#include "link/portnaming.h"

#include <QFileInfo>

QString classicPortDeviceOn(PortPlatform platform, int portNumber)
{
    switch (platform) {
    case PortPlatform::Windows:
        return QStringLiteral("COM%1").arg(portNumber);
    case PortPlatform::Linux:
        break;
    }
    // Linux counts from zero, so port 1 is /dev/ttyS0 while on Windows it is COM1.
    return QStringLiteral("/dev/ttyS%1").arg(portNumber - 1);
}

QString classicPortDevice(int portNumber)
{
    return classicPortDeviceOn(ThisPlatform, portNumber);
}

QString namedPortDevice(const QString &name)
{
#ifdef Q_OS_WIN
    return name;
#else
    if (!name.contains(QLatin1Char('/')))
        return QStringLiteral("/dev/") + name;
    return QFileInfo(name).absoluteFilePath();
#endif
}
