/*
 * Decides what a report path is from stat, or on Windows from its name alone. A regular or missing
 * file is File, the null device is Nothing, and anything else is Refused with its reason in words.
 */
#include "common/reporttarget.h"

#include "common/fileerrortext.h"
#include "common/filekinds.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace {

#ifndef Q_OS_WIN

// /dev/null by what it is, whatever name leads to it.
bool isTheNullDevice(const struct stat &seen)
{
    struct stat null {};
    // Compared by device number, so any other name or link that leads to /dev/null counts too.
    return S_ISCHR(seen.st_mode) && ::stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) && null.st_rdev == seen.st_rdev;
}

#endif

} // namespace

ReportTarget ReportTarget::of(const QString &path)
{
#ifdef Q_OS_WIN
    if (namesTheWindowsNullDevice(path))
        return {Kind::Nothing, {}};
    if (namesAWindowsDevice(path))
        return {Kind::Refused, notAFileRefusal(path, NotAFile::Device)};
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
    // What is left is a FIFO, a socket or a device. notAFileAt stats the path again, and if it
    // finds nothing the path is called a device.
    return {Kind::Refused, notAFileRefusal(path, notAFileAt(path).value_or(NotAFile::Device))};
#endif
}
