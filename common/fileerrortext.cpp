/*
 * Maps an errno to German words. A few common causes get a sentence of their own, and every other
 * one falls back to strerror's text, decoded from the local encoding.
 */
#include "common/fileerrortext.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>

QString fileErrorText(int errorNumber, const QString &path)
{
    switch (errorNumber) {
    case ENOENT:
        // ENOENT is worded as the missing folder: for /var/log/x.log it names /var/log.
        return QStringLiteral("Den Ordner %1 gibt es nicht").arg(QFileInfo(path).path());
    case EISDIR:
        return QStringLiteral("%1 ist ein Ordner").arg(path);
    case EACCES:
    case EPERM:
        return QStringLiteral("keine Berechtigung für %1").arg(path);
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return QStringLiteral("der Datenträger ist voll");
    case EPIPE:
        return QStringLiteral("die Pipe hat keinen Leser mehr");
    default:
        break;
    }
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}
