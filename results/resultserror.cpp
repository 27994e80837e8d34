#include "results/resultserror.h"

#include <QSqlError>

VelunkaError resultsError(std::int32_t number, const QString &doing, const QSqlError &error)
{
    QString text = error.databaseText().simplified();
    if (text.isEmpty())
        text = error.driverText().simplified();
    if (text.isEmpty())
        text = error.text().simplified();
    return VelunkaError(ErrorKind::Storage, number, QStringLiteral("%1: %2").arg(doing, text));
}

VelunkaError resultsError(std::int32_t number, const QString &description)
{
    return VelunkaError(ErrorKind::Storage, number, description);
}
