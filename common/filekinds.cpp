#include "common/filekinds.h"

#include <QRegularExpression>

namespace {

// The last part of a path, with either slash.
QString lastPart(const QString &path)
{
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(slash + 1);
}

} // namespace

QString notAFileRefusal(const QString &path, NotAFile kind)
{
    switch (kind) {
    case NotAFile::Fifo:
        return QStringLiteral("%1 ist ein FIFO, keine Datei").arg(path);
    case NotAFile::Socket:
        return QStringLiteral("%1 ist ein Socket, keine Datei").arg(path);
    case NotAFile::Device:
        break;
    }
    return QStringLiteral("%1 ist ein Gerät, keine Datei").arg(path);
}

bool namesAWindowsDevice(const QString &path)
{
    static const QRegularExpression deviceName(QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])(\\..*)?$"),
                                               QRegularExpression::CaseInsensitiveOption);
    return path.startsWith(QLatin1String("\\\\.\\")) || path.startsWith(QLatin1String("//./"))
           || deviceName.match(lastPart(path)).hasMatch();
}

bool namesTheWindowsNullDevice(const QString &path)
{
    static const QRegularExpression nul(QStringLiteral("^NUL(\\..*)?$"), QRegularExpression::CaseInsensitiveOption);
    return nul.match(lastPart(path)).hasMatch();
}
