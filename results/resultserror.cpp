#include "results/resultserror.h"

#include <QSqlError>

PanelError resultsError(std::int32_t number, const QString &doing, const QSqlError &error)
{
    QString text = error.databaseText().simplified();
    if (text.isEmpty())
        text = error.driverText().simplified();
    if (text.isEmpty())
        text = error.text().simplified();
    return PanelError(ErrorKind::Results, number, QStringLiteral("%1: %2").arg(doing, text));
}

PanelError resultsError(std::int32_t number, const QString &description)
{
    return PanelError(ErrorKind::Results, number, description);
}
