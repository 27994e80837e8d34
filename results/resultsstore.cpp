/*
 * Writes recorded runs, their steps and forward-queue entries. insertRuns turns each run and its
 * steps into rows of values. On PostgreSQL it writes each table in one statement that binds every
 * column as an array literal and unnests them. On SQLite it uses multi-row INSERTs cut into chunks
 * below the bound-value limit. Every insert ends in ON CONFLICT DO NOTHING, so rows already
 * present are skipped. store wraps one run, and optionally its queue entry, in a
 * ResultsTransaction.
 */
#include "results/resultsstore.h"

#include "results/recordedcolumns.h"
#include "results/recordedrows.h"
#include "results/resultsdatabase.h"
#include "results/resultserror.h"
#include "results/resultssql.h"
#include "results/resultstransaction.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// What was being done when a write failed, before the database's own words.
QString tableNotWritten(const QString &table)
{
    return QStringLiteral("Die Tabelle %1 lässt sich nicht beschreiben").arg(table);
}

// Bound values in one statement: below SQLite's limit (32766) and PostgreSQL's (65535).
constexpr qsizetype MostValuesPerStatement = 30000;

QString multiRowInsert(const QString &table, const QStringList &columns, qsizetype rows)
{
    // One row's placeholders, for example "(?,?,?)" for three columns, repeated once for each row.
    const QString row = u'(' + QStringList(columns.size(), QStringLiteral("?")).join(u',') + u')';
    return QStringLiteral("INSERT INTO %1 (%2) VALUES %3 ON CONFLICT DO NOTHING")
        .arg(table, columns.join(u','), QStringList(rows, row).join(u','));
}

// PostgreSQL's array literal of one column of the rows: {"text","te\\"xt",NULL}.
QString arrayLiteral(const QList<QVariantList> &rows, qsizetype column)
{
    QString literal = QStringLiteral("{");
    for (qsizetype k = 0; k < rows.size(); ++k) {
        if (k > 0)
            literal += u',';
        // Every row must hold at least as many values as there are columns.
        const QVariant &value = rows.at(k).at(column);
        if (value.isNull()) {
            // An unquoted NULL is a null element; a text that reads "NULL" is quoted below and so
            // stays text.
            literal += QLatin1String("NULL");
            continue;
        }
        QString text = value.toString();
        // Backslashes are escaped before quotes; in the other order, the backslashes added for
        // quotes would be doubled. For example, te"xt becomes te\"xt.
        text.replace(u'\\', QLatin1String("\\\\")).replace(u'"', QLatin1String("\\\""));
        literal += u'"' + text + u'"';
    }
    return literal + u'}';
}

// Every row into a PostgreSQL table in one statement: each column bound as one array, which the
// server takes apart itself (far quicker than as many values bound one by one).
void insertColumns(QSqlDatabase &database, const QString &table, const QStringList &columns, const QStringList &types,
                   const QList<QVariantList> &rows)
{
    // No rows means that no statement is sent.
    if (rows.isEmpty())
        return;
    QStringList arrays;
    // The types line up with the columns by index; each text literal is cast to an array of its
    // column's type, and unnest zips the arrays back into rows.
    for (const QString &type : types)
        arrays << QStringLiteral("?::%1[]").arg(type);
    QVariantList arraysOfColumns;
    for (qsizetype column = 0; column < columns.size(); ++column)
        arraysOfColumns << arrayLiteral(rows, column);
    QSqlQuery query(database);
    ResultsSql::run(query,
                    QStringLiteral("INSERT INTO %1 (%2) SELECT * FROM unnest(%3) ON CONFLICT DO NOTHING")
                        .arg(table, columns.join(u','), arrays.join(u',')),
                    arraysOfColumns, tableNotWritten(table));
}

// Every row into an SQLite table, many to a statement; one statement prepared for each size of chunk.
void insertRows(QSqlDatabase &database, const QString &table, const QStringList &columns, const QList<QVariantList> &rows)
{
    // Rows per statement are 30000 divided by the column count, at least 1. With 10 columns that
    // is 3000 rows, so 7000 rows run as 3000, 3000 and 1000.
    const qsizetype perStatement = std::max<qsizetype>(1, MostValuesPerStatement / columns.size());
    QSqlQuery query(database);
    qsizetype preparedFor = 0;
    for (qsizetype first = 0; first < rows.size(); first += perStatement) {
        const qsizetype count = std::min(perStatement, rows.size() - first);
        // The statement is prepared again only when the chunk size changes, which happens for the
        // first chunk and for a shorter last one.
        if (count != preparedFor) {
            if (!query.prepare(multiRowInsert(table, columns, count)))
                throw resultsError(ResultsErrorNumber::StatementFailed, tableNotWritten(table), query.lastError());
            preparedFor = count;
        }
        // Values are bound row by row in column order, matching the placeholder pattern.
        for (qsizetype k = first; k < first + count; ++k)
            for (const QVariant &value : rows.at(k))
                query.addBindValue(value);
        if (!query.exec())
            throw resultsError(ResultsErrorNumber::StatementFailed, tableNotWritten(table), query.lastError());
    }
}

} // namespace

// Holds a reference only: the ResultsDatabase must outlive the store.
ResultsStore::ResultsStore(ResultsDatabase &database) : m_database(database) {}

// The server takes the rows apart itself, each value by its column's type, in one statement.
void ResultsStore::insertJsonRows(QSqlDatabase &database, const QString &table, const QStringList &columns, const QString &json)
{
    QSqlQuery query(database);
    // NULL::table gives json_populate_recordset the table's row type, so object keys are matched
    // to columns by name and converted to their types; a column absent from an object comes out
    // NULL.
    ResultsSql::run(query,
                    QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM json_populate_recordset(NULL::%1, ?::json) "
                                   "ON CONFLICT DO NOTHING")
                        .arg(table, columns.join(u',')),
                    {json}, tableNotWritten(table));
}

void ResultsStore::insertRuns(QSqlDatabase &database, ResultsDialect dialect, const QList<RecordedRun> &runs)
{
    QList<QVariantList> runRows;
    QList<QVariantList> stepRows;
    for (const RecordedRun &run : runs) {
        runRows << runValues(run);
        for (const RecordedStep &step : run.steps)
            stepRows << stepValues(run.id, step);
    }
    if (dialect == ResultsDialect::Postgresql) {
        // Runs are written before steps, so each step's foreign key finds its run.
        insertColumns(database, QStringLiteral("runs"), RecordedColumns::runs(), RecordedColumns::runTypes(), runRows);
        insertColumns(database, QStringLiteral("steps"), RecordedColumns::steps(), RecordedColumns::stepTypes(), stepRows);
    } else {
        insertRows(database, QStringLiteral("runs"), RecordedColumns::runs(), runRows);
        insertRows(database, QStringLiteral("steps"), RecordedColumns::steps(), stepRows);
    }
}

void ResultsStore::store(const RecordedRun &run, const QString &forwardTo)
{
    ResultsTransaction transaction(m_database.sql(), m_database.dialect(),
                                   QStringLiteral("Der Lauf lässt sich nicht in der Ergebnisdatenbank speichern"));
    insertRuns(m_database.sql(), m_database.dialect(), {run});
    // An empty forwardTo writes no queue entry; a repeated (server, run_id) pair is skipped by the
    // conflict clause.
    if (!forwardTo.isEmpty())
        insertRows(m_database.sql(), QStringLiteral("forward_queue"), {QStringLiteral("run_id"), QStringLiteral("server")},
                   {{run.id, forwardTo}});
    // If any insert above throws, the commit is never reached and the transaction's destructor
    // rolls back.
    transaction.commit();
}
