/*
 * Bridges the two SQL dialects in query text: SQLite keeps times as UTC text, so its column is
 * used as it is, while PostgreSQL gets expressions that turn a timestamptz into the same text or
 * into a local day. Conditions collects WHERE parts and their values side by side, so each `?`
 * lines up with its value. run prepares, binds values by position and throws resultsError with
 * `doing` when any step fails.
 */
#include "results/resultssql.h"

#include "results/recordedrun.h"
#include "results/resultserror.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>

namespace ResultsSql {

QString timeText(const QString &column, ResultsDialect dialect)
{
    if (dialect == ResultsDialect::Sqlite)
        return column;
    // AT TIME ZONE 'UTC' gives UTC wall time, MS gives three digits, and the quoted "T" and "Z"
    // are copied as literal text, so the result compares and sorts like SQLite's stored text.
    return QStringLiteral("to_char(%1 AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"')").arg(column);
}

QString localDay(const QString &column, ResultsDialect dialect)
{
    if (dialect == ResultsDialect::Sqlite)
        return QStringLiteral("date(%1, 'localtime')").arg(column);
    // The `?` takes the zone name from localDayValues(), so the caller must put those values at
    // this expression's place among the statement's values.
    return QStringLiteral("to_char(%1 AT TIME ZONE CAST(? AS TEXT), 'YYYY-MM-DD')").arg(column);
}

QVariantList localDayValues(ResultsDialect dialect)
{
    if (dialect == ResultsDialect::Sqlite)
        return {};
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    // An empty zone id falls back to "UTC", so PostgreSQL still gets a zone name to bind.
    return {zone.isEmpty() ? QStringLiteral("UTC") : QString::fromUtf8(zone)};
}

QString byCode(const QString &column, ResultsDialect dialect)
{
    // SQLite's default comparison already goes by bytes; PostgreSQL needs the "C" collation to do
    // the same.
    return dialect == ResultsDialect::Sqlite ? column : column + QStringLiteral(" COLLATE \"C\"");
}

void Conditions::add(const QString &part, const QVariantList &partValues)
{
    parts << part;
    values << partValues;
}

void Conditions::addEqual(const QString &column, const QString &value)
{
    if (!value.isEmpty())
        add(column + QStringLiteral(" = ?"), {value});
}

void Conditions::addSpan(const TimeSpan &span, const QString &column)
{
    // From is inclusive and before is exclusive; both bounds go through recordedTime(), so they
    // compare in the stored form.
    if (span.from)
        add(column + QStringLiteral(" >= ?"), {recordedTime(*span.from)});
    if (span.before)
        add(column + QStringLiteral(" < ?"), {recordedTime(*span.before)});
}

QString Conditions::where() const
{
    // With no parts the text is empty, and the statement is run without a WHERE.
    return parts.isEmpty() ? QString() : QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
}

void run(QSqlQuery &query, const QString &statement, const QVariantList &values, const QString &doing)
{
    if (!query.prepare(statement))
        throw resultsError(ResultsErrorNumber::StatementFailed, doing, query.lastError());
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        throw resultsError(ResultsErrorNumber::StatementFailed, doing, query.lastError());
}

void run(QSqlQuery &query, const Statement &statement, const QString &doing)
{
    run(query, statement.text, statement.values, doing);
}

} // namespace ResultsSql
