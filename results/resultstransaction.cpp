/*
 * Scoped write transaction: the constructor begins it, m_open tells the destructor whether a
 * rollback is needed, and commit() clears m_open once the transaction has ended either way.
 */
#include "results/resultstransaction.h"

#include "results/resultserror.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

ResultsTransaction::ResultsTransaction(QSqlDatabase &database, ResultsDialect dialect, const QString &doing)
    : m_database(database), m_doing(doing)
{
    QSqlQuery begin(m_database);
    if (!begin.exec(dialect == ResultsDialect::Sqlite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN")))
        throw resultsError(ResultsErrorNumber::StatementFailed, m_doing, begin.lastError());
    m_open = true;
}

ResultsTransaction::~ResultsTransaction()
{
    if (m_open) {
        QSqlQuery rollback(m_database);
        // The rollback's result is ignored, since a destructor cannot report it.
        rollback.exec(QStringLiteral("ROLLBACK"));
    }
}

void ResultsTransaction::commit()
{
    QSqlQuery commit(m_database);
    if (!commit.exec(QStringLiteral("COMMIT"))) {
        const QSqlError error = commit.lastError();
        QSqlQuery rollback(m_database);
        rollback.exec(QStringLiteral("ROLLBACK"));
        // Cleared here, so the destructor does not roll back a second time.
        m_open = false;
        throw resultsError(ResultsErrorNumber::StatementFailed, m_doing, error);
    }
    m_open = false;
}
