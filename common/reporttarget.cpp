#include "common/reporttarget.h"

#include "common/fileerrortext.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

#ifdef Q_OS_WIN
#include <QRegularExpression>
#else
#include <sys/stat.h>
#endif

namespace {

QString notAFile(const QString &path, const QString &kind)
{
    return QStringLiteral("%1 ist %2, keine Datei").arg(path, kind);
}

#ifdef Q_OS_WIN

// The names Windows gives its devices, in any folder and with any extension, and every path into
// the device namespace.
bool namesADevice(const QString &path)
{
    static const QRegularExpression deviceName(QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])(\\..*)?$"),
                                               QRegularExpression::CaseInsensitiveOption);
    return path.startsWith(QLatin1String("\\\\.\\")) || path.startsWith(QLatin1String("//./"))
           || deviceName.match(QFileInfo(path).fileName()).hasMatch();
}

bool namesTheNullDevice(const QString &path)
{
    static const QRegularExpression nul(QStringLiteral("^NUL(\\..*)?$"), QRegularExpression::CaseInsensitiveOption);
    return nul.match(QFileInfo(path).fileName()).hasMatch();
}

#else

// /dev/null by what it is, whatever name leads to it.
bool isTheNullDevice(const struct stat &seen)
{
    struct stat null {};
    return S_ISCHR(seen.st_mode) && ::stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) && null.st_rdev == seen.st_rdev;
}

#endif

} // namespace

ReportTarget ReportTarget::of(const QString &path)
{
#ifdef Q_OS_WIN
    if (namesTheNullDevice(path))
        return {Kind::Nothing, {}};
    if (namesADevice(path))
        return {Kind::Refused, notAFile(path, QStringLiteral("ein Gerät"))};
    if (QFileInfo(path).isDir())
        return {Kind::Refused, fileErrorText(EISDIR, path)};
    return {Kind::File, {}};
#else
    struct stat seen {};
    if (::stat(QFile::encodeName(path).constData(), &seen) != 0)
        return errno == ENOENT ? ReportTarget(Kind::File, {}) : ReportTarget(Kind::Refused, fileErrorText(errno, path));
    if (S_ISREG(seen.st_mode))
        return {Kind::File, {}};
    if (isTheNullDevice(seen))
        return {Kind::Nothing, {}};
    if (S_ISDIR(seen.st_mode))
        return {Kind::Refused, fileErrorText(EISDIR, path)};
    if (S_ISFIFO(seen.st_mode))
        return {Kind::Refused, notAFile(path, QStringLiteral("ein FIFO"))};
    if (S_ISSOCK(seen.st_mode))
        return {Kind::Refused, notAFile(path, QStringLiteral("ein Socket"))};
    return {Kind::Refused, notAFile(path, QStringLiteral("ein Gerät"))};
#endif
}
