#include "results/resultssql.h"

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
    return QStringLiteral("to_char(%1 AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"')").arg(column);
}

QString localDay(const QString &column, ResultsDialect dialect)
{
    if (dialect == ResultsDialect::Sqlite)
        return QStringLiteral("date(%1, 'localtime')").arg(column);
    return QStringLiteral("to_char(%1, 'YYYY-MM-DD')").arg(column);
}

QString byCode(const QString &column, ResultsDialect dialect)
{
    return dialect == ResultsDialect::Sqlite ? column : column + QStringLiteral(" COLLATE \"C\"");
}

void useLocalDays(QSqlDatabase &database, ResultsDialect dialect)
{
    if (dialect == ResultsDialect::Sqlite)
        return;
    QByteArray zone = QTimeZone::systemTimeZoneId();
    if (zone.isEmpty())
        zone = QByteArrayLiteral("UTC");
    QSqlQuery query(database);
    run(query, QStringLiteral("SELECT set_config('TimeZone', ?, false)"), {QString::fromUtf8(zone)},
        QStringLiteral("Die Zeitzone %1 ist dem Datenbankserver nicht bekannt").arg(QString::fromUtf8(zone)));
}

QString boundTime(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

QDateTime fromTimeText(const QString &text)
{
    return QDateTime::fromString(text, Qt::ISODateWithMs);
}

void Conditions::add(const QString &part, const QVariantList &partValues)
{
    parts << part;
    values << partValues;
}

void Conditions::addSpan(const TimeSpan &span, const QString &column)
{
    if (span.from)
        add(column + QStringLiteral(" >= ?"), {boundTime(*span.from)});
    if (span.before)
        add(column + QStringLiteral(" < ?"), {boundTime(*span.before)});
}

QString Conditions::where() const
{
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
