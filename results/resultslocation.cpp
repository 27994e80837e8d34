/*
 * Reads a results address into a ResultsLocation by its prefix and renders a location back as
 * shown text or as an identity, leaving each form's details to its own reader and writer.
 * serverText and identity switch on the kind; Postgresql leaves the switch, and the server helpers
 * after it give the answer.
 */
#include "results/resultslocation.h"

#include "errors/velunkaerror.h"
#include "results/addressforms.h"
#include "results/postgresqladdress.h"
#include "results/postgresqloptions.h"
#include "results/postgresqltext.h"
#include "results/sqliteaddress.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// What a message shows of a text in no known form: its beginning, up to the first ":", "=" or
// white space, for what follows may be a password.
QString shownBeginning(const QString &text)
{
    const auto end = std::find_if(text.cbegin(), text.cend(),
                                  [](QChar c) { return c == u':' || c == u'=' || c.isSpace(); });
    return text.left(end - text.cbegin());
}

VelunkaError unknownForm(const QString &text)
{
    // An empty text is reported as ": leer" rather than as empty quotes.
    return usageError(QStringLiteral("Unbekannte Adresse der Ergebnisdatenbank%1 (erlaubt sind %2)")
                          .arg(text.isEmpty() ? QStringLiteral(": leer")
                                              : QStringLiteral(", beginnend mit \"%1\"").arg(shownBeginning(text)),
                               AddressForms::allowedForms()));
}

} // namespace

QString ResultsLocation::serverText() const
{
    switch (kind) {
    case Kind::None:
        return AddressForms::None;
    case Kind::Sqlite:
        return sqliteAddressText(sqlitePath);
    case Kind::Postgresql:
        // Breaking out lets the return after the switch also cover a value outside the enum.
        break;
    }
    return postgresqlAddressText(*this);
}

QString ResultsLocation::identity() const
{
    switch (kind) {
    case Kind::None:
        return AddressForms::None;
    case Kind::Sqlite:
        // The absolute path makes relative and absolute spellings of one file the same identity.
        return QFileInfo(sqlitePath).absoluteFilePath();
    case Kind::Postgresql:
        break;
    }
    return postgresqlServer(*this);
}

QString ResultsLocation::connectOptions() const
{
    return PostgresqlOptions::connectOptions(parameters);
}

ResultsLocation parseResultsLocation(const QString &text)
{
    // "none" must match exactly, and no text is trimmed, so " none" is not read as none.
    if (text == AddressForms::None)
        return {};
    if (text.startsWith(AddressForms::Postgresql) || text.startsWith(AddressForms::Postgres))
        return readPostgresqlAddress(text);
    if (text.startsWith(AddressForms::Sqlite))
        return readSqliteAddress(text);
    // Before an address in no known form is refused, this check may raise its own error about a
    // password in the address.
    refusePasswordInKeywordForm(text);
    throw unknownForm(text);
}
