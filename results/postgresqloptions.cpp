#include "results/postgresqloptions.h"

#include "errors/velunkaerror.h"

#include <QStringList>

namespace PostgresqlOptions {

QString connectOptions(const QList<QPair<QString, QString>> &parameters)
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
        options.prepend(QStringLiteral("connect_timeout=%1").arg(DefaultConnectTimeoutS));
    return options.join(u';');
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
