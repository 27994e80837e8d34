#include "results/sqliteaddress.h"

#include "errors/velunkaerror.h"
#include "results/addressforms.h"

#include <QFileInfo>

ResultsLocation readSqliteAddress(const QString &text)
{
    const QString path = text.mid(AddressForms::Sqlite.size());
    if (path.isEmpty())
        throw usageError(QStringLiteral("Nach sqlite: fehlt der Name der Datei der Ergebnisdatenbank."));
    ResultsLocation location;
    location.kind = ResultsLocation::Kind::Sqlite;
    location.sqlitePath = QFileInfo(path).absoluteFilePath();
    return location;
}

QString sqliteAddressText(const QString &path)
{
    return AddressForms::Sqlite + path;
}
