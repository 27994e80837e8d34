// The runs in the results database as a person or a script asks for them: a list, newest first,
// through a filter, and one run with its steps. Both dialects give the same answers.
#pragma once

#include "results/resultsschema.h"
#include "results/resultssql.h"
#include "results/runfilter.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

class QSqlDatabase;

struct RunRow
{
    QString id;
    QDateTime started; // UTC
    QString unit;      // empty: not named
    QString plan;
    QString station;
    QString verdict;   // passed, failed, error, aborted
    qint64 durationMs = 0;
    std::optional<int> failedStep; // the first step that failed or ended in an error
    QString failedName;
};

struct RunList
{
    QList<RunRow> rows;
    bool more = false; // the limit left out older runs
};

struct StepRow
{
    int number = 0;
    QString name;
    QString action;
    QString outcome; // passed, failed, error, skipped
    QString expected;
    QString read;
    QString mismatches;
    QString message;
    int reads = 0;
    qint64 durationMs = 0;
};

struct RunWithSteps
{
    RunRow run;
    QDateTime ended; // UTC
    QString planHash;
    QString port;
    int socket = 0;
    QString programVersion;
    QList<StepRow> steps; // by number
};

namespace RunQueries {
// The runs through the filter, newest first (by start; runs of the same moment by id, the larger
// first). Raises the database's error.
RunList runs(QSqlDatabase &database, ResultsDialect dialect, const RunFilter &filter);
// The statement runs() runs, with its values.
ResultsSql::Statement runsStatement(ResultsDialect dialect, const RunFilter &filter);
// The run of this id with its steps; nothing if there is none. Raises the database's error.
std::optional<RunWithSteps> run(QSqlDatabase &database, ResultsDialect dialect, const QString &id);
}
