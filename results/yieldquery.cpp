/*
 * Builds and runs the SQL behind the yield report. statementsIn picks the statements for a
 * grouping: one over steps joined to runs for --by step, otherwise one for the yield rows and one
 * for the failing steps. yieldIn runs exactly those statements, in that order, each through the
 * reader that matches its columns. Every statement filters runs through addScope, leaves out
 * uncounted verdicts and orders text columns through ResultsSql::byCode. Values are bound by
 * position, so each statement's value list must follow the order of the ? marks in its text.
 */
#include "results/yieldquery.h"

#include "results/resultssql.h"
#include "results/resultswords.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace YieldQuery {

// Adds the conditions in the order station, plan, span, so their values follow that order in
// conditions.values. `runs` is placed directly in front of each column name, so it must be empty
// or end with the dot, as "r." does.
void addScope(ResultsSql::Conditions &conditions, const YieldScope &scope, const QString &runs)
{
    conditions.addEqual(runs + QStringLiteral("station"), scope.station);
    conditions.addEqual(runs + QStringLiteral("plan_name"), scope.plan);
    conditions.addSpan(scope.span, runs + QStringLiteral("started_at"));
}

} // namespace YieldQuery

namespace {

using YieldQuery::addScope;

// The message passed to ResultsSql::run by all three readers in this file.
const QString ReadingYield = QStringLiteral("Die Ausbeute lässt sich nicht aus der Ergebnisdatenbank lesen");

// The column a row of the yield is about; none without --by.
QStringList groupColumns(YieldGrouping grouping, ResultsDialect dialect)
{
    // Day, Plan and Station each give one column, so a row's group holds at most one value here.
    // None and Step give none; Step is answered by stepRowsStatement instead.
    switch (grouping) {
    case YieldGrouping::Day:
        return {ResultsSql::localDay(QStringLiteral("started_at"), dialect)};
    case YieldGrouping::Plan:
        return {QStringLiteral("plan_name")};
    case YieldGrouping::Station:
        return {QStringLiteral("station")};
    case YieldGrouping::None:
    case YieldGrouping::Step:
        break;
    }
    return {};
}

// g0, g1, … for the group's columns, each followed by `after`.
QString groupNames(qsizetype count, const QString &after)
{
    // With count 2 and after ", " this gives "g0, g1, ". The trailing separator lets the result
    // sit directly before "unit" in the SELECT. With count 0 it is empty, and the select starts at
    // unit.
    QString names;
    for (qsizetype k = 0; k < count; ++k)
        names += QStringLiteral("g%1%2").arg(k).arg(after);
    return names;
}

// " GROUP BY g0, g1 ORDER BY g0, g1", the names by their characters' codes.
QString groupAndOrder(qsizetype groups, ResultsDialect dialect)
{
    // Grouping uses the bare aliases, while ordering wraps each one through byCode. It is only
    // called with groups above zero, because with no group the statement has no GROUP BY at all.
    QStringList names;
    QStringList ordered;
    for (qsizetype k = 0; k < groups; ++k) {
        names << QStringLiteral("g%1").arg(k);
        ordered << ResultsSql::byCode(names.last(), dialect);
    }
    return QStringLiteral(" GROUP BY %1 ORDER BY %2").arg(names.join(QStringLiteral(", ")), ordered.join(QStringLiteral(", ")));
}

ResultsSql::Statement yieldRowsStatement(ResultsDialect dialect, const YieldScope &scope, YieldGrouping grouping)
{
    // For Day, chosen becomes "<local day expression> AS g0, ", so the first CTE exposes the group
    // column under the alias that the later parts use.
    const QStringList columns = groupColumns(grouping, dialect);
    QString chosen;
    for (qsizetype k = 0; k < columns.size(); ++k)
        chosen += QStringLiteral("%1 AS g%2, ").arg(columns.at(k)).arg(k);
    ResultsSql::Conditions conditions;
    // The passed verdict and the uncounted list are written into the text itself. The only bound
    // values are therefore the day expression's, followed by these conditions'.
    conditions.add(QStringLiteral("verdict NOT IN (%1)").arg(ResultsWords::sqlList(ResultsWords::uncountedVerdicts())));
    addScope(conditions, scope);
    // from_first = 1 marks a unit's earliest run in its group and from_last = 1 its latest; ties
    // on started_at are broken by id. Runs with an empty unit still count in COUNT(*) and SUM(1 -
    // passed), but not in the three unit sums. Example: one unit whose runs in a group failed,
    // then passed, gives runs 2, failed 1, units 1, firstPassed 0 and lastPassed 1.
    const qsizetype groups = columns.size();
    // Each unit's runs numbered from its first and from its last, within the group; then one
    // pass over them counts.
    const QString statement =
        QStringLiteral("WITH chosen AS (SELECT %1unit, started_at, id, "
                       "CASE WHEN verdict = %6 THEN 1 ELSE 0 END AS passed FROM runs%2), "
                       "counted AS (SELECT %3unit, passed, "
                       "ROW_NUMBER() OVER (PARTITION BY %3unit ORDER BY started_at, %5) AS from_first, "
                       "ROW_NUMBER() OVER (PARTITION BY %3unit ORDER BY started_at DESC, %5 DESC) AS from_last "
                       "FROM chosen) "
                       "SELECT %3COUNT(*), SUM(1 - passed), "
                       "SUM(CASE WHEN unit <> '' AND from_first = 1 THEN 1 ELSE 0 END), "
                       "SUM(CASE WHEN unit <> '' AND from_first = 1 THEN passed ELSE 0 END), "
                       "SUM(CASE WHEN unit <> '' AND from_last = 1 THEN passed ELSE 0 END) "
                       "FROM counted%4")
            .arg(chosen, conditions.where(), groupNames(groups, QStringLiteral(", ")),
                 groups == 0 ? QString() : groupAndOrder(groups, dialect), ResultsSql::byCode(QStringLiteral("id"), dialect),
                 ResultsWords::sql(RunVerdict::Passed));
    // The day's zone comes first: the group's column is the first with a value.
    return {statement, (grouping == YieldGrouping::Day ? ResultsSql::localDayValues(dialect) : QVariantList()) + conditions.values};
}

QList<YieldRow> yieldRows(QSqlDatabase &database, ResultsDialect dialect, const ResultsSql::Statement &statement, YieldGrouping grouping)
{
    // The group count is recomputed from `grouping`, so this must be the grouping the statement
    // was built with. The counts start right after the group columns: with one group column, runs
    // is column 1 and lastPassed is column 5.
    const qsizetype groups = groupColumns(grouping, dialect).size();
    QSqlQuery query(database);
    query.setForwardOnly(true);
    ResultsSql::run(query, statement, ReadingYield);
    QList<YieldRow> rows;
    while (query.next()) {
        YieldRow row;
        for (qsizetype k = 0; k < groups; ++k)
            row.group << query.value(int(k)).toString();
        const int first = int(groups);
        row.runs = query.value(first).toLongLong();
        row.failed = query.value(first + 1).toLongLong();
        row.units = query.value(first + 2).toLongLong();
        row.firstPassed = query.value(first + 3).toLongLong();
        row.lastPassed = query.value(first + 4).toLongLong();
        // Without --by, no runs still give a row of nothing.
        if (row.runs > 0)
            rows << row;
    }
    return rows;
}

// Each step of each plan: in how many counted runs it ran, and how often it failed.
ResultsSql::Statement stepRowsStatement(ResultsDialect dialect, const YieldScope &scope)
{
    // Leaves out skipped steps and runs with uncounted verdicts. COUNT(*) counts the step's
    // remaining rows, and the sum counts those that failed or ended in an error.
    ResultsSql::Conditions conditions;
    conditions.add(QStringLiteral("s.outcome <> %1 AND r.verdict NOT IN (%2)")
                       .arg(ResultsWords::sql(StepOutcome::Skipped), ResultsWords::sqlList(ResultsWords::uncountedVerdicts())));
    addScope(conditions, scope, QStringLiteral("r."));
    return {QStringLiteral("SELECT r.plan_name, s.name, COUNT(*), "
                           "SUM(CASE WHEN s.outcome IN (%4) THEN 1 ELSE 0 END) "
                           "FROM steps s JOIN runs r ON r.id = s.run_id%1 GROUP BY r.plan_name, s.name ORDER BY %2, %3")
                .arg(conditions.where(), ResultsSql::byCode(QStringLiteral("r.plan_name"), dialect),
                     ResultsSql::byCode(QStringLiteral("s.name"), dialect),
                     ResultsWords::sqlList({StepOutcome::Failed, StepOutcome::Error})),
            conditions.values};
}

QList<YieldRow> stepRows(QSqlDatabase &database, const ResultsSql::Statement &statement)
{
    QSqlQuery query(database);
    query.setForwardOnly(true);
    ResultsSql::run(query, statement, ReadingYield);
    QList<YieldRow> rows;
    while (query.next()) {
        YieldRow row;
        // The group holds the plan, then the step name. units, firstPassed and lastPassed stay at
        // zero for steps.
        row.group = QStringList{query.value(0).toString(), query.value(1).toString()};
        row.runs = query.value(2).toLongLong();
        row.failed = query.value(3).toLongLong();
        rows << row;
    }
    return rows;
}

// Counts only failed or errored steps, most failures first, with ties ordered by plan and then
// step name. `shown` is bound last because LIMIT ? comes after the WHERE clause's placeholders.
ResultsSql::Statement failingStepsStatement(ResultsDialect dialect, const YieldScope &scope, int shown)
{
    ResultsSql::Conditions conditions;
    conditions.add(QStringLiteral("s.outcome IN (%1) AND r.verdict NOT IN (%2)")
                       .arg(ResultsWords::sqlList({StepOutcome::Failed, StepOutcome::Error}), ResultsWords::sqlList(ResultsWords::uncountedVerdicts())));
    addScope(conditions, scope, QStringLiteral("r."));
    return {QStringLiteral("SELECT r.plan_name, s.name, COUNT(*) AS failures FROM steps s JOIN runs r ON r.id = "
                           "s.run_id%1 GROUP BY r.plan_name, s.name ORDER BY failures DESC, %2, %3 LIMIT ?")
                .arg(conditions.where(), ResultsSql::byCode(QStringLiteral("r.plan_name"), dialect),
                     ResultsSql::byCode(QStringLiteral("s.name"), dialect)),
            conditions.values + QVariantList{shown}};
}

QList<FailingStep> failingSteps(QSqlDatabase &database, const ResultsSql::Statement &statement)
{
    QSqlQuery query(database);
    query.setForwardOnly(true);
    ResultsSql::run(query, statement, ReadingYield);
    QList<FailingStep> steps;
    while (query.next())
        steps << FailingStep{query.value(0).toString(), query.value(1).toString(), query.value(2).toLongLong()};
    return steps;
}

} // namespace

namespace YieldQuery {

QList<ResultsSql::Statement> statements(ResultsDialect dialect, const TimeSpan &span, YieldGrouping grouping)
{
    // The same as statementsIn, with a scope that names no station or plan and the default number
    // of failing steps.
    return statementsIn(dialect, YieldScope{span, {}, {}}, grouping);
}

QList<ResultsSql::Statement> statementsIn(ResultsDialect dialect, const YieldScope &scope, YieldGrouping grouping, int failingShown)
{
    // Step grouping gives one statement and every other grouping gives two. yieldIn relies on this
    // count when it reads asked.at(1).
    if (grouping == YieldGrouping::Step)
        return {stepRowsStatement(dialect, scope)};
    return {yieldRowsStatement(dialect, scope, grouping), failingStepsStatement(dialect, scope, failingShown)};
}

YieldReport yieldOf(QSqlDatabase &database, ResultsDialect dialect, const TimeSpan &span, YieldGrouping grouping)
{
    // The whole-database form of yieldIn: only the span limits which runs count.
    return yieldIn(database, dialect, YieldScope{span, {}, {}}, grouping);
}

YieldReport yieldIn(QSqlDatabase &database, ResultsDialect dialect, const YieldScope &scope, YieldGrouping grouping,
                    int failingShown)
{
    // Building through statementsIn keeps what runs identical to what statements() reports. For
    // --by step the report's failing list stays empty.
    const QList<ResultsSql::Statement> asked = statementsIn(dialect, scope, grouping, failingShown);
    YieldReport report;
    if (grouping == YieldGrouping::Step) {
        report.rows = stepRows(database, asked.at(0));
        return report;
    }
    report.rows = yieldRows(database, dialect, asked.at(0), grouping);
    report.failing = failingSteps(database, asked.at(1));
    return report;
}

} // namespace YieldQuery
