#include "results/resultserror.h"

#include <QSqlError>

PanelError resultsError(std::int32_t number, const QString &doing, const QSqlError &error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.driverText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    return PanelError(ErrorKind::Results, number, QStringLiteral("%1: %2").arg(doing, text));
}

PanelError resultsError(std::int32_t number, const QString &description)
{
    return PanelError(ErrorKind::Results, number, description);
}
