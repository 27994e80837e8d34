// The database tools' own clocks, the yardsticks of the results database's figures: sqlite3 with
// `.timer on` and psql with `\timing`, given the statements as the results library runs them (the
// text with a `?` for each value, and the values in order); and the tables of a SQLite file
// written as CSV files for psql's `\copy`, which copies them into PostgreSQL.
#pragma once

#include "results/resultssql.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

// What a database tool did with a script on its standard input.
struct ToolRun
{
    bool ok = false; // ended by itself with status 0
    QString output;
    QString errors;
};

ToolRun runTool(const QString &program, const QStringList &arguments, const QString &input);

// The value as an SQL literal (numbers as they are, text in single quotes, NULL); nothing for a
// value neither tool could be given on its command line.
std::optional<QString> sqlLiteral(const QVariant &value);
// `?` → `$1`, `$2`, … outside quoted text and names, as PostgreSQL's PREPARE takes them.
QString numberedPlaceholders(const QString &text);

// sqlite3's script: per statement, each value set as `?N` with `.parameter set`, then the statement
// with the timer on; nothing if a value can't be given.
std::optional<QString> sqliteTimedScript(const QList<ResultsSql::Statement> &statements);
// The sum of the "Run Time: real S" lines, in ms; nothing if there is none.
std::optional<double> sqliteRunTimeMs(const QString &output);

// psql's script: `setup` untimed, then per statement a PREPARE and an EXECUTE with its values as
// literals (what Qt's PostgreSQL driver sends for a prepared query), with `\timing` on.
std::optional<QString> psqlTimedScript(const QList<ResultsSql::Statement> &statements, const QStringList &setup = {});
// The sum of psql's "Time: X ms" lines; nothing if there is none.
std::optional<double> psqlTimingMs(const QString &output);

// Where psql reaches a database: the server's socket folder and port, the role and the database.
struct PsqlTarget
{
    QString socketFolder;
    int port = 0;
    QString role;
    QString database;

    QStringList arguments() const; // psql's connection options, no password asked
};

QString psqlProgram();

// One run of sqlite3 on `file`, or of psql on `target`, with the statements' timer; the tool's
// time in ms, nothing if the tool or a statement failed (its words in `failure`).
std::optional<double> sqliteTimedMs(const QString &file, const QList<ResultsSql::Statement> &statements, QString *failure);
std::optional<double> psqlTimedMs(const PsqlTarget &target, const QList<ResultsSql::Statement> &statements, const QStringList &setup,
                                  QString *failure);

// Runs a psql script (a file's text) to its end; false with psql's words in `failure`.
bool psqlScript(const PsqlTarget &target, const QString &script, QString *failure);

// The table's columns in the SQLite file, in order.
QStringList sqliteColumns(const QString &file, const QString &table);
// The rows of `table` (those `where` takes, when given) as a CSV file with those columns, NULL as
// an empty field and empty text as "", as PostgreSQL's COPY reads them.
bool exportCsv(const QString &file, const QString &table, const QStringList &columns, const QString &csvPath,
               const QString &where, QString *failure);
// psql's `\copy` lines of each table from its CSV file, in one transaction.
struct CsvTable
{
    QString table;
    QStringList columns;
    QString csvPath;
};
QString psqlCopyScript(const QList<CsvTable> &tables);
