#include "results/postgresqladdress.h"

#include "link/networkaddress.h"
#include "errors/wholenumber.h"

#include "errors/velunkaerror.h"

#ifdef VELUNKA_LIBPQ
#include "results/addressforms.h"
#include "results/libpqvalues.h"
#include "results/postgresqloptions.h"

#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <QLibrary>

#include <libpq-fe.h>
#include <memory>
#endif

#ifdef VELUNKA_LIBPQ

namespace {

VelunkaError passwordRefused()
{
    return usageError(QStringLiteral("Die Adresse der Ergebnisdatenbank enthält ein Passwort; das wird nicht "
                                     "angenommen, denn eine Befehlszeile kann jeder Benutzer des Rechners sehen, und "
                                     "die Adresse steht in Protokoll und Meldungen. libpq liest das Passwort selbst: "
                                     "aus ~/.pgpass, "
                                     "aus der Datei, die PGPASSFILE nennt, oder aus PGPASSWORD."));
}

using LibpqOptions = std::unique_ptr<PQconninfoOption, decltype(&PQconninfoFree)>;

// libpq's two functions that read an address, from the library that Qt's PostgreSQL driver loads
// too, taken when the first PostgreSQL address is read: a program that never meets one never maps
// libpq and what it brings along (Kerberos, LDAP, TLS).
struct LoadedLibpq
{
    decltype(&PQconninfoParse) parse = nullptr;
    decltype(&PQconninfoFree) free = nullptr;
    decltype(&PQconndefaults) defaults = nullptr;
    QString failure;
};

const LoadedLibpq &loadedLibpq()
{
    static const LoadedLibpq loaded = [] {
        LoadedLibpq functions;
        QLibrary library(QStringLiteral("pq"), 5);
        if (!library.load()) {
            functions.failure = library.errorString();
            return functions;
        }
        functions.parse = reinterpret_cast<decltype(&PQconninfoParse)>(library.resolve("PQconninfoParse"));
        functions.free = reinterpret_cast<decltype(&PQconninfoFree)>(library.resolve("PQconninfoFree"));
        functions.defaults = reinterpret_cast<decltype(&PQconndefaults)>(library.resolve("PQconndefaults"));
        if (!functions.parse || !functions.free || !functions.defaults)
            functions.failure = library.errorString();
        return functions;
    }();
    return loaded;
}

// libpq's reading of a connection string (its URI or its keyword form): every parameter libpq
// knows, each with its value where the text gives one; null where libpq can't read the text.
// libpq's own message is never asked for: it quotes the part it stumbled on, the password too.
LibpqOptions libpqReading(const QString &text)
{
    const LoadedLibpq &libpq = loadedLibpq();
    if (!libpq.failure.isEmpty())
        throw usageError(QStringLiteral("Die Adresse eines PostgreSQL-Servers liest libpq (Paket libpq5), doch es "
                                        "lässt sich nicht laden: %1")
                             .arg(libpq.failure));
    return LibpqOptions(libpq.parse(text.toUtf8().constData(), nullptr), libpq.free);
}

template<typename Visit> void forEachOption(const LibpqOptions &options, Visit visit)
{
    for (const PQconninfoOption *option = options.get(); option && option->keyword; ++option)
        visit(*option);
}

// What libpq keeps secret, by its own mark: password, sslpassword.
bool isSecret(const PQconninfoOption &option)
{
    return option.dispchar && option.dispchar[0] == '*';
}

bool holdsSecret(const LibpqOptions &options)
{
    bool secret = false;
    forEachOption(options, [&](const PQconninfoOption &option) { secret = secret || (isSecret(option) && option.val); });
    return secret;
}

// Every parameter libpq knows, from its own list (an empty text read: nothing given).
const LibpqOptions &libpqParameters()
{
    static const LibpqOptions parameters = libpqReading(QString());
    return parameters;
}

bool namesSecret(const QString &key)
{
    bool secret = false;
    forEachOption(libpqParameters(), [&](const PQconninfoOption &option) {
        secret = secret || (isSecret(option) && key == QLatin1String(option.keyword));
    });
    return secret;
}

// The parameters an address may name: every one libpq knows but the secrets.
QStringList allowedParameters()
{
    QStringList names;
    forEachOption(libpqParameters(), [&](const PQconninfoOption &option) {
        if (!isSecret(option))
            names << QLatin1String(option.keyword);
    });
    return names;
}

QString decoded(const QString &text)
{
    return QUrl::fromPercentEncoding(text.toUtf8());
}

// The address cut where libpq cuts it: a user's part ends at an "@" before any "/"; then the
// server; the database behind the next "/"; the parameters behind the first "?" after the user's
// part, "KEY=VALUE" pieces between "&", still percent-encoded.
struct UriParts
{
    bool hasUserPart = false;
    QString database;
    QStringList parameters;

    explicit UriParts(const QString &address)
    {
        const QString rest = address.mid(address.indexOf(QLatin1String("://")) + 3);
        qsizetype start = 0;
        const qsizetype at = rest.indexOf(u'@');
        const qsizetype slash = rest.indexOf(u'/');
        if (at >= 0 && (slash < 0 || at < slash)) {
            hasUserPart = true;
            start = at + 1;
        }
        const qsizetype question = rest.indexOf(u'?', start);
        const QString beforeQuery = rest.mid(start, question < 0 ? -1 : question - start);
        if (const qsizetype databaseSlash = beforeQuery.indexOf(u'/'); databaseSlash >= 0)
            database = beforeQuery.mid(databaseSlash + 1);
        if (question >= 0)
            parameters = rest.mid(question + 1).split(u'&');
    }

    static QString keyOf(const QString &piece) { return decoded(piece.section(u'=', 0, 0)); }

    // Where libpq finds no user's part, an "@" in the database or in a parameter's name can only
    // end one whose password holds a "/": libpq would read the user as the server, the password's
    // start as the port, and its rest as the database or a parameter, which every message and the
    // queue of runs would then show.
    bool endsUserPartBehindServer() const
    {
        const auto atInName = [](const QString &piece) { return piece.section(u'=', 0, 0).contains(u'@'); };
        return !hasUserPart
               && (database.contains(u'@') || std::any_of(parameters.cbegin(), parameters.cend(), atInName));
    }
};

// Why libpq can't read an address, told by the first parameter it can't take alone (behind no
// server and no database, where no "@" or "/" in it reads as anything else), else whole.
VelunkaError unreadable(const UriParts &parts)
{
    for (const QString &piece : parts.parameters) {
        if (libpqReading(AddressForms::Postgresql + QStringLiteral("/?") + piece))
            continue;
        const QString key = UriParts::keyOf(piece);
        if (!piece.contains(u'='))
            return usageError(QStringLiteral("Ein Parameter der Adresse der Ergebnisdatenbank hat keinen Wert: \"%1\" "
                                             "(erwartet ist NAME=WERT)")
                                  .arg(key));
        if (!allowedParameters().contains(key))
            return usageError(QStringLiteral("Unbekannter Parameter in der Adresse der Ergebnisdatenbank: \"%1\" (libpq kennt %2)")
                                  .arg(key, allowedParameters().join(QStringLiteral(", "))));
        return usageError(QStringLiteral("Der Parameter %1 der Adresse der Ergebnisdatenbank lässt sich nicht lesen; "
                                         "libpq nimmt ihn so nicht an.")
                              .arg(key));
    }
    return usageError(QStringLiteral("Die Adresse der Ergebnisdatenbank lässt sich nicht lesen; libpq nimmt sie so "
                                     "nicht an (erlaubt sind %1)")
                          .arg(AddressForms::allowedForms()));
}

int parsedPort(const QString &text)
{
    const std::optional<long long> port = parseWholeNumber(text);
    if (!port || !TcpPort::isValid(*port))
        throw usageError(QStringLiteral("Ungültiger Port in der Adresse der Ergebnisdatenbank: \"%1\" (erlaubt sind %2 bis %3)")
                             .arg(text)
                             .arg(TcpPort::Lowest)
                             .arg(TcpPort::Highest));
    return int(*port);
}

// What libpq read, by parameter, in libpq's order.
QList<QPair<QString, QString>> givenValues(const LibpqOptions &options)
{
    QList<QPair<QString, QString>> values;
    forEachOption(options, [&](const PQconninfoOption &option) {
        if (option.val)
            values.append({QLatin1String(option.keyword), QString::fromUtf8(option.val)});
    });
    return values;
}

QString takeValue(QList<QPair<QString, QString>> &values, const QString &key)
{
    const auto found = std::find_if(values.begin(), values.end(), [&](const auto &value) { return value.first == key; });
    if (found == values.end())
        return {};
    const QString value = found->second;
    values.erase(found);
    return value;
}

bool holdsValue(const QList<QPair<QString, QString>> &values, const QString &key)
{
    return std::any_of(values.cbegin(), values.cend(), [&](const auto &value) { return value.first == key; });
}

QString valueOf(const QList<QPair<QString, QString>> &values, const QString &key)
{
    for (const auto &[name, value] : values)
        if (name == key)
            return value;
    return {};
}

// What libpq takes where an address leaves a parameter out: PGHOST, PGPORT, PGUSER, PGDATABASE
// and the like, else its own (port 5432, the login's name).
QString libpqDefault(const char *keyword)
{
    const LoadedLibpq &libpq = loadedLibpq();
    if (!libpq.failure.isEmpty())
        return {};
    const LibpqOptions defaults(libpq.defaults(), libpq.free);
    QString value;
    forEachOption(defaults, [&](const PQconninfoOption &option) {
        if (option.val && qstrcmp(option.keyword, keyword) == 0)
            value = QString::fromUtf8(option.val);
    });
    return value;
}

} // namespace

QString postgresqlServer(const ResultsLocation &location)
{
    const auto given = [&](const QString &value, const char *keyword) { return value.isEmpty() ? libpqDefault(keyword) : value; };
    QString host = location.host;
    if (host.isEmpty())
        host = valueOf(location.parameters, QStringLiteral("hostaddr"));
    host = given(host, "host");
    // A host's name is one in any case; a socket's folder is a path.
    if (!host.startsWith(u'/'))
        host = host.toLower();
    const QString port = location.port != 0 ? QString::number(location.port) : given({}, "port");
    const QString user = given(location.user, "user");
    // libpq's database is the user's name where nothing names one.
    QString database = given(location.database, "dbname");
    if (database.isEmpty())
        database = user;
    return QStringLiteral("%1@%2:%3/%4").arg(user, host, port, database);
}

ResultsLocation readPostgresqlAddress(const QString &text)
{
    const UriParts parts(text);
    const LibpqOptions options = libpqReading(text);
    // The password first: no other message may show it. Where libpq can't read the address, its
    // parameters still tell one.
    if (options ? holdsSecret(options)
                : std::any_of(parts.parameters.cbegin(), parts.parameters.cend(),
                              [](const QString &piece) { return namesSecret(UriParts::keyOf(piece)); }))
        throw passwordRefused();
    if (parts.endsUserPartBehindServer())
        throw passwordRefused();
    if (!options)
        throw unreadable(parts);

    QList<QPair<QString, QString>> values = givenValues(options);
    for (const char *serverPart : {"host", "hostaddr", "port"})
        if (valueOf(values, QLatin1String(serverPart)).contains(u','))
            throw usageError(QStringLiteral("Die Adresse der Ergebnisdatenbank nennt mehrere Server; erlaubt ist einer."));
    ResultsLocation location;
    location.kind = ResultsLocation::Kind::Postgresql;
    location.user = takeValue(values, QStringLiteral("user"));
    location.host = takeValue(values, QStringLiteral("host"));
    location.database = takeValue(values, QStringLiteral("dbname"));
    if (const QString port = takeValue(values, QStringLiteral("port")); !port.isEmpty())
        location.port = parsedPort(port);
    // The rest in the address's order, and last what libpq read under a name of its own
    // ("ssl=true" is its sslmode=require).
    for (const QString &piece : parts.parameters)
        if (const QString key = UriParts::keyOf(piece); holdsValue(values, key))
            location.parameters.append({key, takeValue(values, key)});
    location.parameters.append(values);
    LibpqValues::check(location.parameters);
    for (const auto &[key, value] : location.parameters)
        PostgresqlOptions::checkPassable(key, value);
    return location;
}

void refusePasswordInKeywordForm(const QString &text)
{
    if (const LibpqOptions options = libpqReading(text); options && holdsSecret(options))
        throw passwordRefused();
}

#else

ResultsLocation readPostgresqlAddress(const QString &)
{
    throw usageError(QStringLiteral("Dieses Programm ist ohne libpq gebaut und erreicht keine PostgreSQL-Datenbank; "
                                    "als Ergebnisdatenbank sind hier sqlite:DATEI und none erlaubt."));
}

void refusePasswordInKeywordForm(const QString &)
{
    // Without libpq nothing reads the keyword form; the refusal of the form shows none of it.
}

QString postgresqlServer(const ResultsLocation &location)
{
    return location.serverText(); // never read: every PostgreSQL address is refused
}

#endif
