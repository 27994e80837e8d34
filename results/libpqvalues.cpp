#include "results/libpqvalues.h"

#include "errors/velunkaerror.h"

#include <QStringList>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <netdb.h>
#include <span>
#include <sys/socket.h>

namespace {

enum class Rule {
    Integer,      // strtol's number, white space around it, within int
    Word,         // one of the words, exactly
    TlsVersion,   // one of the words in any case, or nothing; in their order, lowest first
    NumericAddress, // an IP address in digits, no name
};

constexpr const char *SslModes[] = {"disable", "allow", "prefer", "require", "verify-ca", "verify-full"};
constexpr const char *Modes[] = {"disable", "prefer", "require"};
constexpr const char *SessionAttributes[] = {"any", "read-write", "read-only", "primary", "standby", "prefer-standby"};
constexpr const char *TlsVersions[] = {"TLSv1", "TLSv1.1", "TLSv1.2", "TLSv1.3"};

struct ValueRule
{
    const char *parameter;
    Rule rule;
    std::span<const char *const> words;
};

// The values libpq 15 refuses, one row a parameter; the other parameters it takes as they come.
constexpr ValueRule Rules[] = {
    {"connect_timeout", Rule::Integer, {}},
    {"keepalives", Rule::Integer, {}},
    {"keepalives_idle", Rule::Integer, {}},
    {"keepalives_interval", Rule::Integer, {}},
    {"keepalives_count", Rule::Integer, {}},
    {"tcp_user_timeout", Rule::Integer, {}},
    {"sslmode", Rule::Word, SslModes},
    {"gssencmode", Rule::Word, Modes},
    {"channel_binding", Rule::Word, Modes},
    {"target_session_attrs", Rule::Word, SessionAttributes},
    {"ssl_min_protocol_version", Rule::TlsVersion, TlsVersions},
    {"ssl_max_protocol_version", Rule::TlsVersion, TlsVersions},
    {"hostaddr", Rule::NumericAddress, {}},
};

bool isInteger(const QByteArray &value)
{
    // libpq's own reading of a number.
    char *end = nullptr;
    errno = 0;
    const long number = std::strtol(value.constData(), &end, 10);
    if (end == value.constData() || errno != 0 || number != static_cast<int>(number))
        return false;
    while (*end != '\0' && std::isspace(static_cast<unsigned char>(*end)))
        ++end;
    return *end == '\0';
}

bool isNumericAddress(const QByteArray &value)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo *found = nullptr;
    const bool numeric = getaddrinfo(value.constData(), nullptr, &hints, &found) == 0;
    if (found)
        freeaddrinfo(found);
    return numeric;
}

// Where the value stands among the rule's words; -1 where it is none of them.
qsizetype wordIndex(const ValueRule &rule, const QString &value)
{
    const Qt::CaseSensitivity sensitivity = rule.rule == Rule::TlsVersion ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (qsizetype index = 0; index < qsizetype(rule.words.size()); ++index)
        if (value.compare(QLatin1String(rule.words[index]), sensitivity) == 0)
            return index;
    return -1;
}

bool takes(const ValueRule &rule, const QString &value)
{
    switch (rule.rule) {
    case Rule::Integer:
        return isInteger(value.toUtf8());
    case Rule::Word:
        return wordIndex(rule, value) >= 0;
    case Rule::TlsVersion:
        return value.isEmpty() || wordIndex(rule, value) >= 0;
    case Rule::NumericAddress:
        return value.isEmpty() || isNumericAddress(value.toUtf8());
    }
    return false;
}

QString wordList(std::span<const char *const> words)
{
    QStringList list;
    for (const char *word : words)
        list << QLatin1String(word);
    const QString last = list.takeLast();
    return list.join(QStringLiteral(", ")) + QStringLiteral(" oder ") + last;
}

QString whatIsTaken(const ValueRule &rule)
{
    switch (rule.rule) {
    case Rule::Integer:
        return QStringLiteral("ist eine ganze Zahl");
    case Rule::Word:
    case Rule::TlsVersion:
        return QStringLiteral("sind ") + wordList(rule.words);
    case Rule::NumericAddress:
        return QStringLiteral("ist eine IP-Adresse in Ziffern");
    }
    return {};
}

const ValueRule *ruleFor(const QString &parameter)
{
    for (const ValueRule &rule : Rules)
        if (parameter == QLatin1String(rule.parameter))
            return &rule;
    return nullptr;
}

// Where a TLS version stands in libpq's order; -1 for none given.
qsizetype tlsVersion(const QList<QPair<QString, QString>> &parameters, const char *parameter)
{
    for (const auto &[key, value] : parameters)
        if (key == QLatin1String(parameter))
            return wordIndex(*ruleFor(key), value);
    return -1;
}

} // namespace

namespace LibpqValues {

void check(const QList<QPair<QString, QString>> &parameters)
{
    for (const auto &[key, value] : parameters)
        if (const ValueRule *rule = ruleFor(key); rule && !takes(*rule, value))
            throw usageError(QStringLiteral("Ungültiger Wert für %1 in der Adresse der Ergebnisdatenbank: \"%2\" (erlaubt %3)")
                                 .arg(key, value, whatIsTaken(*rule)));
    const qsizetype lowest = tlsVersion(parameters, "ssl_min_protocol_version");
    const qsizetype highest = tlsVersion(parameters, "ssl_max_protocol_version");
    if (lowest >= 0 && highest >= 0 && lowest > highest)
        throw usageError(QStringLiteral("Die Adresse der Ergebnisdatenbank verlangt mindestens %1 und höchstens %2; "
                                        "das schließt jede TLS-Version aus.")
                             .arg(QLatin1String(TlsVersions[lowest]), QLatin1String(TlsVersions[highest])));
}

} // namespace LibpqValues
