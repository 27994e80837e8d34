// The results database's tables, in one place: the runs of test plans, their steps, and (in a
// station's own SQLite file) the runs still to be forwarded to a line's server. Every version of
// the tables is a migration from the one before, written for SQLite and for PostgreSQL side by
// side; a database is brought up to date when it is opened.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QSqlDatabase;

enum class ResultsDialect { Sqlite, Postgresql };

namespace ResultsSchema {

struct Migration
{
    int version; // the version the database has after it
    QStringList sqlite;
    QStringList postgresql;
    // The SQLite statements make a table anew: they run with the foreign keys off.
    bool sqliteRemakesTables = false;
};

// Every migration, oldest first.
const QList<Migration> &migrations();
// The version this program writes and reads.
int currentVersion();

// The version `database` has: 0 for one without the tables. Raises the database's error.
int versionOf(QSqlDatabase &database);

// Runs the migrations `database` lacks, each in a transaction of its own, and raises the
// database's error if one fails; a database of a newer program is refused, as its tables may
// mean something this one does not know.
void bringUpToDate(QSqlDatabase &database, ResultsDialect dialect);

} // namespace ResultsSchema
