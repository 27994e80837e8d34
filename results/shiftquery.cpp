#include "results/shiftquery.h"

#include "results/recordedrun.h"
#include "results/resultswords.h"
#include "results/runfilter.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace {

const QString ReadingShift = QStringLiteral("Die Zahlen der Schicht lassen sich nicht aus der Ergebnisdatenbank lesen");

// Runs up to `now`, that very millisecond's included.
QDateTime after(const QDateTime &now)
{
    return now.addMSecs(1);
}

QDateTime localMidnightOf(const QDateTime &now)
{
    return RunDates::startOf(now.toLocalTime().date());
}

// The start of each hour, oldest first, the last the current one's. Counted back from `now` in
// real time, so that a time zone half an hour off UTC and a changed clock still give whole local
// hours of 60 minutes.
QList<QDateTime> hourStarts(const QDateTime &now)
{
    const QDateTime local = now.toLocalTime();
    const QTime time = local.time();
    const QDateTime current = local.addMSecs(-qint64(time.minute() * 60 + time.second()) * 1000 - time.msec());
    QList<QDateTime> starts;
    for (int k = ShiftQuery::Hours - 1; k >= 0; --k)
        starts << current.addSecs(-3600LL * k);
    return starts;
}

YieldScope todayOf(const QString &station, const QString &plan, const QDateTime &now)
{
    return YieldScope{TimeSpan{localMidnightOf(now), after(now)}, station, plan};
}

// Each hour's counted runs with a unit, passed and failed: the hour's number (0 the oldest) by
// the hours' starts, bound as values, so that both dialects compare times as they keep them.
ResultsSql::Statement hoursStatement(const QString &station, const QString &plan, const QDateTime &now)
{
    const QList<QDateTime> starts = hourStarts(now);
    QString hour = QStringLiteral("CASE");
    QVariantList hourValues;
    for (qsizetype k = starts.size() - 1; k > 0; --k) {
        hour += QStringLiteral(" WHEN started_at >= ? THEN %1").arg(k);
        hourValues << recordedTime(starts.at(k));
    }
    hour += QStringLiteral(" ELSE 0 END");
    ResultsSql::Conditions conditions;
    conditions.add(QStringLiteral("verdict NOT IN (%1) AND unit <> ''").arg(ResultsWords::sqlList(ResultsWords::uncountedVerdicts())));
    YieldQuery::addScope(conditions, YieldScope{TimeSpan{starts.first(), after(now)}, station, plan});
    return {QStringLiteral("SELECT hour, SUM(CASE WHEN verdict = %3 THEN 1 ELSE 0 END), "
                           "SUM(CASE WHEN verdict = %3 THEN 0 ELSE 1 END) "
                           "FROM (SELECT %1 AS hour, verdict FROM runs%2) AS counted GROUP BY hour")
                .arg(hour, conditions.where(), ResultsWords::sql(RunVerdict::Passed)),
            hourValues + conditions.values};
}

} // namespace

ShiftFigures shiftFiguresOf(QSqlDatabase &database, ResultsDialect dialect, const QString &station, const QString &plan,
                            const QDateTime &now)
{
    ShiftFigures figures;
    figures.since = localMidnightOf(now);
    const YieldReport today =
        YieldQuery::yieldIn(database, dialect, todayOf(station, plan, now), YieldGrouping::None, ShiftQuery::FailingStepsShown);
    if (!today.rows.isEmpty()) {
        const YieldRow &row = today.rows.first();
        figures.units = row.units;
        figures.passedUnits = row.lastPassed;
        figures.failedUnits = row.units - row.lastPassed;
        if (row.units > 0)
            figures.firstPassYield = double(row.firstPassed) / double(row.units);
    }
    figures.failing = today.failing;

    for (const QDateTime &start : hourStarts(now))
        figures.hours << HourFigures{start, 0, 0};
    QSqlQuery query(database);
    query.setForwardOnly(true);
    ResultsSql::run(query, hoursStatement(station, plan, now), ReadingShift);
    while (query.next()) {
        const qsizetype hour = query.value(0).toLongLong();
        if (hour < 0 || hour >= figures.hours.size())
            continue;
        figures.hours[hour].passed = query.value(1).toLongLong();
        figures.hours[hour].failed = query.value(2).toLongLong();
    }
    return figures;
}
