// What the questions asked of the results database need of SQL beyond what SQLite and PostgreSQL
// share: a stored time as the same text from both, a start's day in local time, and a statement
// run with its values bound that raises the database's own words when it fails. Every difference
// between the two dialects in the queries is kept here.
#pragma once

#include "results/resultsschema.h"
#include "results/runfilter.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

class QSqlDatabase;
class QSqlQuery;

namespace ResultsSql {

// An expression that gives `column` (a time) as the runs keep it (recordedTime()),
// "2026-12-14T10:29:03.123Z", in both dialects.
QString timeText(const QString &column, ResultsDialect dialect);

// An expression that gives the local day of `column` (a time) as "2026-12-14", in the time zone of
// the computer that asks: SQLite converts with this process's zone; PostgreSQL is given its name
// as a bound value, localDayValues(), in the expression's place among the statement's values.
QString localDay(const QString &column, ResultsDialect dialect);
QVariantList localDayValues(ResultsDialect dialect);

// `column` (text) for ORDER BY, by its characters' codes in both dialects: SQLite compares the
// bytes, PostgreSQL would follow the server's language.
QString byCode(const QString &column, ResultsDialect dialect);

// The conditions of a WHERE clause, each with its values, in the order they are bound.
struct Conditions
{
    QStringList parts;
    QVariantList values;

    void add(const QString &part, const QVariantList &partValues = {});
    // `column` equal to `value`; nothing for an empty value, which means any.
    void addEqual(const QString &column, const QString &value);
    // `column` (a time) in the span.
    void addSpan(const TimeSpan &span, const QString &column);
    // " WHERE a AND b", or nothing.
    QString where() const;
};

// A statement as it is run: its text with a `?` for each value, and the values in order. The
// questions give theirs out as well, so that the bench times the very same statement with the
// database's own tools.
struct Statement
{
    QString text;
    QVariantList values;
};

// Prepares `statement`, binds `values` in order and runs it; raises the database's error with
// `doing` in front.
void run(QSqlQuery &query, const QString &statement, const QVariantList &values, const QString &doing);
void run(QSqlQuery &query, const Statement &statement, const QString &doing);

} // namespace ResultsSql
