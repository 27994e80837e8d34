#include "results/sqliteaddress.h"

#include "common/filekinds.h"
#include "common/fileerrortext.h"
#include "errors/velunkaerror.h"
#include "results/addressforms.h"

#include <QFileInfo>

#include <cerrno>

ResultsLocation readSqliteAddress(const QString &text)
{
    const QString path = text.mid(AddressForms::Sqlite.size());
    if (path.isEmpty())
        throw usageError(QStringLiteral("Nach sqlite: fehlt der Name der Datei der Ergebnisdatenbank."));
    ResultsLocation location;
    location.kind = ResultsLocation::Kind::Sqlite;
    location.sqlitePath = QFileInfo(path).absoluteFilePath();
    // A folder, a FIFO or a device is refused now, as a report's is, not after the unit was tested:
    // SQLite can keep nothing there, and would wait on a FIFO. (A file that can't be made is told
    // with the run, as ever.)
    const QFileInfo there(location.sqlitePath);
    QString refusal;
    if (const std::optional<NotAFile> kind = notAFileAt(location.sqlitePath))
        refusal = notAFileWords(*kind);
    else if (there.isDir())
        refusal = fileErrorText(EISDIR, location.sqlitePath);
#ifdef Q_OS_WIN
    else if (namesAWindowsDevice(location.sqlitePath))
        refusal = notAFileWords(NotAFile::Device);
#endif
    if (!refusal.isEmpty())
        throw usageError(QStringLiteral("Die Ergebnisdatenbank %1 kann nicht geschrieben werden: %2").arg(location.sqlitePath, refusal));
    return location;
}

QString sqliteAddressText(const QString &path)
{
    return AddressForms::Sqlite + path;
}
