// The yield of a span of time, in SQL over the whole results database: how many runs, how many
// units, how many of them passed their first run and their last, and the steps that fail most;
// the same for each day, plan, station or step.
//
// What is counted: aborted runs not at all (a stop signal says nothing about the unit); a run that
// ended in an error counts as failed. A unit's first and last run are its first and last counted
// run within the span and within its group (its first run of that plan, at that station, on that
// day). Runs without a unit count as runs and failures, but not as units, since a retest of such
// a unit can't be told from a new one: the yields are over the named units.
#pragma once

#include "results/resultsschema.h"
#include "results/resultssql.h"
#include "results/runfilter.h"

#include <QList>
#include <QString>
#include <QStringList>

class QSqlDatabase;

// --by: day (local time of the computer that asks), plan, station, or step (a step by its plan and
// name: in how many counted runs it ran and how often it failed; no units, as a unit's history
// of each step would cost a pass over every step ever run).
enum class YieldGrouping { None, Day, Plan, Station, Step };

struct YieldRow
{
    QStringList group; // day, plan or station; plan and step name; nothing without --by
    qint64 runs = 0;   // by step: the runs in which the step ran
    qint64 failed = 0; // failed or ended in an error
    qint64 units = 0;  // named units; none by step
    qint64 firstPassed = 0; // units whose first counted run passed
    qint64 lastPassed = 0;  // units whose last counted run passed
};

struct FailingStep
{
    QString plan;
    QString name;
    qint64 failures = 0;
};

// Which runs a yield is over: those of the span, at one station and of one plan where named
// (empty: any).
struct YieldScope
{
    TimeSpan span;
    QString station;
    QString plan;
};

struct YieldReport
{
    QList<YieldRow> rows;         // by their group; one row without --by (none without runs)
    QList<FailingStep> failing;   // the most failures first
};

namespace YieldQuery {
inline constexpr int FailingStepsShown = 10;
// The conditions for the runs of the scope; `runs` is the prefix of the runs table's columns
// ("r." in a join).
void addScope(ResultsSql::Conditions &conditions, const YieldScope &scope, const QString &runs = QString());
// Raises the database's error.
YieldReport yieldOf(QSqlDatabase &database, ResultsDialect dialect, const TimeSpan &span, YieldGrouping grouping);
// The same within the scope, with at most `failingShown` failing steps.
YieldReport yieldIn(QSqlDatabase &database, ResultsDialect dialect, const YieldScope &scope, YieldGrouping grouping,
                    int failingShown = FailingStepsShown);
// The statements yieldOf() runs, in order, with their values (for --by day, this computer's time
// zone among them).
QList<ResultsSql::Statement> statements(ResultsDialect dialect, const TimeSpan &span, YieldGrouping grouping);
QList<ResultsSql::Statement> statementsIn(ResultsDialect dialect, const YieldScope &scope, YieldGrouping grouping,
                                          int failingShown = FailingStepsShown);
}
