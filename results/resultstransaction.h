// One transaction that writes to the results database, rolled back unless committed. On SQLite it
// takes the write lock at its start (BEGIN IMMEDIATE), so that stations' processes writing one
// file at once wait for each other in the busy time-out instead of failing half-way; on
// PostgreSQL the rows' own locks do that.
#pragma once

#include "results/resultsschema.h"

#include <QString>

class QSqlDatabase;

class ResultsTransaction
{
public:
    // Raises the database's error, with `doing` before it, when it can't begin.
    ResultsTransaction(QSqlDatabase &database, ResultsDialect dialect, const QString &doing);
    ~ResultsTransaction();

    ResultsTransaction(const ResultsTransaction &) = delete;
    ResultsTransaction &operator=(const ResultsTransaction &) = delete;

    // Raises the database's error when the commit fails; the transaction is then rolled back.
    void commit();

private:
    QSqlDatabase &m_database;
    QString m_doing;
    bool m_open = false;
};
