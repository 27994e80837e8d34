/*
 * Classifies paths without opening them. On POSIX this goes by stat's file type; the Windows
 * device names are matched as plain strings on every system. The word functions build the shared
 * refusal texts from a NotAFile kind.
 */
#include "common/filekinds.h"

#include <QFile>
#include <QRegularExpression>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace {

// The last part of a path, with either slash.
QString lastPart(const QString &path)
{
    // Either separator counts, so "C:\dir/nul.txt" gives "nul.txt". With no separator both
    // searches give -1, and the whole path is kept.
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(slash + 1);
}

} // namespace

QString notAFileWords(NotAFile kind)
{
    switch (kind) {
    case NotAFile::Fifo:
        return QStringLiteral("ein FIFO, keine Datei");
    case NotAFile::Socket:
        return QStringLiteral("ein Socket, keine Datei");
    case NotAFile::Device:
        // Device falls through to the shared return below, and so does any value outside the enum.
        break;
    }
    return QStringLiteral("ein Gerät, keine Datei");
}

QString notAFileRefusal(const QString &path, NotAFile kind)
{
    return QStringLiteral("%1 ist %2").arg(path, notAFileWords(kind));
}

std::optional<NotAFile> notAFileAt(const QString &path)
{
#ifndef Q_OS_WIN
    struct stat seen {};
    // A failed stat, a missing path included, names no kind.
    if (::stat(QFile::encodeName(path).constData(), &seen) != 0)
        return std::nullopt;
    if (S_ISFIFO(seen.st_mode))
        return NotAFile::Fifo;
    if (S_ISSOCK(seen.st_mode))
        return NotAFile::Socket;
    if (S_ISCHR(seen.st_mode) || S_ISBLK(seen.st_mode))
        return NotAFile::Device;
#else
    Q_UNUSED(path);
#endif
    return std::nullopt;
}

bool namesAWindowsDevice(const QString &path)
{
    // Only the last part is matched, in any case and with any extension: "com3.log" matches, while
    // "COM10" and "CONFIG" do not.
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
