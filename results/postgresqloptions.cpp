#include "results/postgresqloptions.h"

#include "errors/velunkaerror.h"

#include <QStringList>

namespace PostgresqlOptions {

QString connectOptions(const QList<QPair<QString, QString>> &parameters)
{
    QStringList options;
    QStringList given;
    for (const auto &[key, value] : parameters) {
        QString quoted = value;
        quoted.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
        options << QStringLiteral("%1='%2'").arg(key, quoted);
        given << key;
    }
    QStringList defaults;
    if (!given.contains(QLatin1String("connect_timeout")))
        defaults << QStringLiteral("connect_timeout=%1").arg(DefaultConnectTimeoutS);
    for (const auto &[key, value] : DefaultNetworkBounds)
        if (!given.contains(QLatin1String(key)))
            defaults << QStringLiteral("%1=%2").arg(QLatin1String(key)).arg(value);
    return (defaults + options).join(u';');
}

void checkPassable(const QString &key, const QString &value)
{
    // The driver joins the options with ";" and makes every one a space, also inside a quoted value.
    if (value.contains(u';'))
        throw usageError(QStringLiteral("Der Parameter %1 der Adresse der Ergebnisdatenbank enthält ein Semikolon; "
                                        "das ist nicht möglich.")
                             .arg(key));
}

} // namespace PostgresqlOptions
