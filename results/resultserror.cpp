/*
 * Builds the Storage-kind VelunkaError from a failed SQL call, taking the most specific text the
 * QSqlError has. A failed statement can be reclassified by its SQLSTATE.
 */
#include "results/resultserror.h"

#include <QSqlError>

VelunkaError resultsError(std::int32_t number, const QString &doing, const QSqlError &error)
{
    // The first non-empty text among database, driver and general text, each collapsed onto one
    // line by simplified().
    QString text = error.databaseText().simplified();
    if (text.isEmpty())
        text = error.driverText().simplified();
    if (text.isEmpty())
        text = error.text().simplified();
    // Qt's PostgreSQL driver gives the SQLSTATE as the native code.
    const QString state = error.nativeErrorCode();
    // Only StatementFailed is reclassified: SQLSTATE "23505" becomes ValueRefused, "08006" stays.
    // A SQLite code such as "19" is not five characters long, so it stays unchanged.
    if (number == ResultsErrorNumber::StatementFailed && state.size() == 5
        && (state.startsWith(QLatin1String("22")) || state.startsWith(QLatin1String("23"))))
        number = ResultsErrorNumber::ValueRefused;
    return VelunkaError(ErrorKind::Storage, number, QStringLiteral("%1: %2").arg(doing, text));
}

VelunkaError resultsError(std::int32_t number, const QString &description)
{
    return VelunkaError(ErrorKind::Storage, number, description);
}
