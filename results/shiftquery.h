// The shift at a glance, for a station's window after every run: today's units of one plan at one
// station, how many passed and failed (by each unit's last counted run today), the first-pass
// yield, the steps that fail most today, and the counted runs of the last hours, hour by hour.
// What counts is the yield's rule (results/yieldquery.h): aborted runs not at all, an error as a
// failure, units by name only.
#pragma once

#include "results/resultsschema.h"
#include "results/resultssql.h"
#include "results/yieldquery.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

class QSqlDatabase;

// One hour of the shift: the counted runs with a unit that started in it.
struct HourFigures
{
    QDateTime start; // local, on the hour
    qint64 passed = 0;
    qint64 failed = 0; // failed or ended in an error
};

struct ShiftFigures
{
    QDateTime since;  // today's local midnight
    qint64 units = 0; // named units with a counted run today
    qint64 passedUnits = 0; // whose last counted run today passed
    qint64 failedUnits = 0; // whose last counted run today failed
    std::optional<double> firstPassYield; // units whose first counted run today passed, over units; none without units
    QList<FailingStep> failing; // today's steps that fail most, the most first
    QList<HourFigures> hours;   // the last hours up to the current one, oldest first
};

namespace ShiftQuery {
inline constexpr int FailingStepsShown = 5;
inline constexpr int Hours = 8;
}

// Today's figures up to `now` for the runs of `plan` at `station`. Raises the database's error.
ShiftFigures shiftFiguresOf(QSqlDatabase &database, ResultsDialect dialect, const QString &station, const QString &plan,
                            const QDateTime &now);
