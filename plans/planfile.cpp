/*
 * Reads a test plan's bytes, looking at the path before opening it: a folder, any other
 * non-regular file and a file over PlanLimits::MaxFileBytes are refused unopened, each as a usage
 * error naming the file. The read is capped as well, so the limit holds whatever the file does
 * between the look and the read.
 */
#include "plans/planfile.h"

#include "common/filekinds.h"
#include "errors/velunkaerror.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace {

VelunkaError unreadable(const QString &file, const QString &why)
{
    return usageError(QStringLiteral("%1: der Plan kann nicht gelesen werden: %2").arg(file, why));
}

VelunkaError tooLarge(const QString &file, qint64 size)
{
    return usageError(QStringLiteral("%1: der Plan ist zu groß: %2 Bytes (erlaubt sind höchstens %3 Bytes, 1 MiB)")
                          .arg(file)
                          .arg(size)
                          .arg(PlanLimits::MaxFileBytes));
}

// What a path that is no regular file is, in words.
QString notAFile(const QString &file)
{
    if (const std::optional<NotAFile> kind = notAFileAt(file))
        return QStringLiteral("das ist %1").arg(notAFileWords(*kind));
    return QStringLiteral("das ist keine gewöhnliche Datei");
}

} // namespace

QByteArray readPlanFile(const QString &file)
{
    const QFileInfo info(file);
    // A path that does not exist skips these checks; opening it then fails, and the error gives
    // the system's reason.
    if (info.exists()) {
        if (info.isDir())
            throw unreadable(file, QStringLiteral("das ist ein Ordner, keine Datei"));
        if (!info.isFile())
            throw unreadable(file, notAFile(file));
        if (info.size() > PlanLimits::MaxFileBytes)
            throw tooLarge(file, info.size());
    }
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly))
        throw unreadable(file, input.errorString());
    // A file that grew since it was looked at is still read no further than the limit.
    const QByteArray yaml = input.read(PlanLimits::MaxFileBytes + 1);
    // Reading one byte past the limit is what shows growth: with the limit of 1048576, a read that
    // returns 1048577 bytes means the file is too large.
    if (yaml.size() > PlanLimits::MaxFileBytes)
        throw tooLarge(file, std::max<qint64>(input.size(), yaml.size()));
    return yaml;
}
