#include "results/resultsstore.h"

#include "results/resultsdatabase.h"
#include "results/resultserror.h"
#include "results/resultstransaction.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// Bound values in one statement: below SQLite's limit (32766) and PostgreSQL's (65535).
constexpr qsizetype MostValuesPerStatement = 30000;

QString multiRowInsert(const QString &table, const QStringList &columns, qsizetype rows)
{
    const QString row = u'(' + QStringList(columns.size(), QStringLiteral("?")).join(u',') + u')';
    return QStringLiteral("INSERT INTO %1 (%2) VALUES %3 ON CONFLICT DO NOTHING")
        .arg(table, columns.join(u','), QStringList(rows, row).join(u','));
}

// Every row into `table`, many to a statement; one statement prepared for each size of chunk.
void insertRows(QSqlDatabase &database, const QString &table, const QStringList &columns, const QList<QVariantList> &rows)
{
    const qsizetype perStatement = std::max<qsizetype>(1, MostValuesPerStatement / columns.size());
    QSqlQuery query(database);
    qsizetype preparedFor = 0;
    for (qsizetype first = 0; first < rows.size(); first += perStatement) {
        const qsizetype count = std::min(perStatement, rows.size() - first);
        if (count != preparedFor) {
            if (!query.prepare(multiRowInsert(table, columns, count)))
                throw resultsError(ResultsErrorNumber::StatementFailed,
                                   QStringLiteral("Die Tabelle %1 lässt sich nicht beschreiben").arg(table), query.lastError());
            preparedFor = count;
        }
        for (qsizetype k = first; k < first + count; ++k)
            for (const QVariant &value : rows.at(k))
                query.addBindValue(value);
        if (!query.exec())
            throw resultsError(ResultsErrorNumber::StatementFailed,
                               QStringLiteral("Die Tabelle %1 lässt sich nicht beschreiben").arg(table), query.lastError());
    }
}

} // namespace

ResultsStore::ResultsStore(ResultsDatabase &database) : m_database(database) {}

void ResultsStore::insertRuns(QSqlDatabase &database, const QList<RecordedRun> &runs)
{
    QList<QVariantList> runRows;
    QList<QVariantList> stepRows;
    for (const RecordedRun &run : runs) {
        runRows << runValues(run);
        for (const RecordedStep &step : run.steps)
            stepRows << stepValues(run.id, step);
    }
    insertRows(database, QStringLiteral("runs"), RecordedColumns::runs(), runRows);
    insertRows(database, QStringLiteral("steps"), RecordedColumns::steps(), stepRows);
}

void ResultsStore::store(const RecordedRun &run, const QString &forwardTo)
{
    ResultsTransaction transaction(m_database.sql(), m_database.dialect(),
                                   QStringLiteral("Der Lauf lässt sich nicht in der Ergebnisdatenbank speichern"));
    insertRuns(m_database.sql(), {run});
    if (!forwardTo.isEmpty())
        insertRows(m_database.sql(), QStringLiteral("forward_queue"), {QStringLiteral("run_id"), QStringLiteral("server")},
                   {{run.id, forwardTo}});
    transaction.commit();
}
