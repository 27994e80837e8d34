#include "results/resultslocation.h"

#include "errors/velunkaerror.h"
#include "link/networkaddress.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QUrl>

namespace {

const QString SqliteScheme = QStringLiteral("sqlite:");
const QString PostgresqlScheme = QStringLiteral("postgresql://");
const QString PostgresScheme = QStringLiteral("postgres://");
const QString NoneWord = QStringLiteral("none");
const QString EnvironmentVariable = QStringLiteral("VELUNKA_RESULTS");

// libpq's connection parameters that an address may carry besides host, port, user and dbname.
const QStringList &knownParameters()
{
    static const QStringList names{
        QStringLiteral("connect_timeout"), QStringLiteral("application_name"), QStringLiteral("fallback_application_name"),
        QStringLiteral("sslmode"), QStringLiteral("sslrootcert"), QStringLiteral("sslcert"), QStringLiteral("sslkey"),
        QStringLiteral("sslcrl"), QStringLiteral("sslcrldir"), QStringLiteral("sslsni"), QStringLiteral("sslcompression"),
        QStringLiteral("ssl_min_protocol_version"), QStringLiteral("ssl_max_protocol_version"), QStringLiteral("requirepeer"),
        QStringLiteral("channel_binding"), QStringLiteral("gssencmode"), QStringLiteral("krbsrvname"), QStringLiteral("gsslib"),
        QStringLiteral("target_session_attrs"), QStringLiteral("keepalives"), QStringLiteral("keepalives_idle"),
        QStringLiteral("keepalives_interval"), QStringLiteral("keepalives_count"), QStringLiteral("tcp_user_timeout"),
        QStringLiteral("options"), QStringLiteral("client_encoding"), QStringLiteral("service"), QStringLiteral("passfile"),
        QStringLiteral("hostaddr"),
    };
    return names;
}

// The secrets libpq would take from an address.
const QStringList &secretParameters()
{
    static const QStringList names{QStringLiteral("password"), QStringLiteral("sslpassword")};
    return names;
}

QString allowedForms()
{
    return QStringLiteral("sqlite:DATEI, postgresql://[BENUTZER@][RECHNER][:PORT][/DATENBANK][?PARAMETER=WERT&…] "
                          "(auch postgres://) oder none");
}

VelunkaError passwordRefused()
{
    return usageError(QStringLiteral("Die Adresse der Ergebnisdatenbank enthält ein Passwort; das wird nicht "
                                     "angenommen, denn eine Befehlszeile kann jeder Benutzer des Rechners sehen, und "
                                     "die Adresse steht in Protokoll und Meldungen. libpq liest das Passwort selbst: "
                                     "aus ~/.pgpass, "
                                     "aus der Datei, die PGPASSFILE nennt, oder aus PGPASSWORD."));
}

QString decoded(const QString &text)
{
    return QUrl::fromPercentEncoding(text.toUtf8());
}

QString encoded(const QString &text, const QByteArray &keep = {})
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, keep));
}

int parsedPort(const QString &text)
{
    bool ok = false;
    const int port = text.toInt(&ok);
    if (!ok || !TcpPort::isValid(port) || text.startsWith(u'+'))
        throw usageError(QStringLiteral("Ungültiger Port in der Adresse der Ergebnisdatenbank: \"%1\" (erlaubt sind %2 bis %3)")
                             .arg(text, QString::number(TcpPort::Lowest), QString::number(TcpPort::Highest)));
    return port;
}

void readHostAndPort(const QString &hostSpec, ResultsLocation &location)
{
    if (hostSpec.contains(u','))
        throw usageError(QStringLiteral("Die Adresse der Ergebnisdatenbank nennt mehrere Server; erlaubt ist einer."));
    QString host = hostSpec;
    QString port;
    if (host.startsWith(u'[')) {
        const qsizetype end = host.indexOf(u']');
        if (end < 0)
            throw usageError(QStringLiteral("In der Adresse der Ergebnisdatenbank fehlt die ] nach der IPv6-Adresse."));
        port = host.mid(end + 1);
        host = host.mid(1, end - 1);
        if (!port.isEmpty() && !port.startsWith(u':'))
            throw usageError(QStringLiteral("Nach der IPv6-Adresse in der Adresse der Ergebnisdatenbank darf nur :PORT folgen."));
        port = port.mid(1);
    } else if (const qsizetype colon = host.lastIndexOf(u':'); colon >= 0) {
        port = host.mid(colon + 1);
        host = host.left(colon);
    }
    location.host = decoded(host);
    if (!port.isEmpty())
        location.port = parsedPort(port);
}

void readParameter(const QString &pair, ResultsLocation &location)
{
    const qsizetype equals = pair.indexOf(u'=');
    const QString key = decoded(equals < 0 ? pair : pair.left(equals));
    const QString value = equals < 0 ? QString() : decoded(pair.mid(equals + 1));
    if (secretParameters().contains(key))
        throw passwordRefused();
    if (equals < 0 || key.isEmpty())
        throw usageError(QStringLiteral("Ein Parameter der Adresse der Ergebnisdatenbank hat keinen Wert: \"%1\" "
                                        "(erwartet ist NAME=WERT)")
                             .arg(key));
    if (key == QLatin1String("host"))
        location.host = value;
    else if (key == QLatin1String("port"))
        location.port = parsedPort(value);
    else if (key == QLatin1String("dbname"))
        location.database = value;
    else if (key == QLatin1String("user"))
        location.user = value;
    else if (knownParameters().contains(key)) {
        // Qt's driver joins the options with ";"; a value can't hold one.
        if (value.contains(u';'))
            throw usageError(QStringLiteral("Der Parameter %1 der Adresse der Ergebnisdatenbank enthält ein Semikolon; "
                                            "das ist nicht möglich.")
                                 .arg(key));
        location.parameters.append({key, value});
    } else
        throw usageError(QStringLiteral("Unbekannter Parameter in der Adresse der Ergebnisdatenbank: \"%1\" (libpq kennt %2)")
                             .arg(key, knownParameters().join(QStringLiteral(", "))));
}

ResultsLocation parsePostgresql(const QString &rest)
{
    ResultsLocation location;
    location.kind = ResultsLocation::Kind::Postgresql;
    const qsizetype question = rest.indexOf(u'?');
    const QString beforeQuery = question < 0 ? rest : rest.left(question);
    const qsizetype slash = beforeQuery.indexOf(u'/');
    const QString authority = slash < 0 ? beforeQuery : beforeQuery.left(slash);
    QString hostSpec = authority;
    if (const qsizetype at = authority.lastIndexOf(u'@'); at >= 0) {
        const QString userInfo = authority.left(at);
        // The password first: no other message may show it.
        if (userInfo.contains(u':'))
            throw passwordRefused();
        location.user = decoded(userInfo);
        hostSpec = authority.mid(at + 1);
    }
    // The query next, for a password among its parameters.
    if (question >= 0)
        for (const QString &pair : rest.mid(question + 1).split(u'&', Qt::SkipEmptyParts))
            if (secretParameters().contains(decoded(pair.section(u'=', 0, 0))))
                throw passwordRefused();
    readHostAndPort(hostSpec, location);
    if (slash >= 0)
        location.database = decoded(beforeQuery.mid(slash + 1));
    if (question >= 0)
        for (const QString &pair : rest.mid(question + 1).split(u'&', Qt::SkipEmptyParts))
            readParameter(pair, location);
    return location;
}

} // namespace

QString ResultsLocation::serverText() const
{
    switch (kind) {
    case Kind::None:
        return NoneWord;
    case Kind::Sqlite:
        return SqliteScheme + sqlitePath;
    case Kind::Postgresql:
        break;
    }
    QString text = PostgresqlScheme;
    if (!user.isEmpty())
        text += encoded(user) + u'@';
    QStringList query;
    if (host.startsWith(u'/'))
        query << QStringLiteral("host=") + encoded(host, "/");
    else if (host.contains(u':'))
        text += u'[' + host + u']';
    else
        text += encoded(host, ".");
    if (port != 0)
        text += u':' + QString::number(port);
    text += u'/' + encoded(database);
    for (const auto &[key, value] : parameters)
        query << key + u'=' + encoded(value, "/");
    if (!query.isEmpty())
        text += u'?' + query.join(u'&');
    return text;
}

QString ResultsLocation::connectOptions() const
{
    QStringList options;
    bool timeoutGiven = false;
    for (const auto &[key, value] : parameters) {
        QString quoted = value;
        quoted.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
        options << QStringLiteral("%1='%2'").arg(key, quoted);
        timeoutGiven = timeoutGiven || key == QLatin1String("connect_timeout");
    }
    if (!timeoutGiven)
        options.prepend(QStringLiteral("connect_timeout=%1").arg(ResultsLocations::DefaultConnectTimeoutS));
    return options.join(u';');
}

ResultsLocation parseResultsLocation(const QString &text)
{
    if (text == NoneWord)
        return {};
    if (text.startsWith(PostgresqlScheme))
        return parsePostgresql(text.mid(PostgresqlScheme.size()));
    if (text.startsWith(PostgresScheme))
        return parsePostgresql(text.mid(PostgresScheme.size()));
    if (text.startsWith(SqliteScheme)) {
        const QString path = text.mid(SqliteScheme.size());
        if (path.isEmpty())
            throw usageError(QStringLiteral("Nach sqlite: fehlt der Name der Datei der Ergebnisdatenbank."));
        ResultsLocation location;
        location.kind = ResultsLocation::Kind::Sqlite;
        location.sqlitePath = QFileInfo(path).absoluteFilePath();
        return location;
    }
    // Only what stands before the first colon: the rest may hold what no message shows.
    const QString form = text.section(u':', 0, 0);
    throw usageError(QStringLiteral("Unbekannte Adresse der Ergebnisdatenbank%1 (erlaubt sind %2)")
                         .arg(text.isEmpty() ? QStringLiteral(": leer") : QStringLiteral(", beginnend mit \"%1\"").arg(form),
                              allowedForms()));
}

QString stationResultsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/velunka/results.sqlite");
}

ResultsLocation chosenResultsLocation(const std::optional<QString> &option)
{
    if (option)
        return parseResultsLocation(*option);
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (environment.contains(EnvironmentVariable))
        return parseResultsLocation(environment.value(EnvironmentVariable));
    ResultsLocation station;
    station.kind = ResultsLocation::Kind::Sqlite;
    station.sqlitePath = stationResultsFile();
    return station;
}
