#include "link/portnaming.h"

#include <QFileInfo>

QString classicPortDevice(int portNumber)
{
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(portNumber);
#else
    return QStringLiteral("/dev/ttyS%1").arg(portNumber - 1);
#endif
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
