// Which runs a question to the results database is about: a span of time, and for the list of
// runs also the unit, plan, station, the failed ones only and how many. The dates of the command
// line are read here: a day is a whole day of local time, so that "--until 2026-12-14" takes in
// the runs of that day.
#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// Runs that started at or after `from` and before `before`; either end open.
struct TimeSpan
{
    std::optional<QDateTime> from;
    std::optional<QDateTime> before;
};

struct RunFilter
{
    TimeSpan span;
    QString unit;    // empty: any
    QString plan;    // empty: any
    QString station; // empty: any
    bool failedOnly = false; // the runs whose verdict is failed or error
    int limit = 50;  // the newest so many; 0: all
};

namespace RunFilterLimits {
inline constexpr int DefaultLimit = 50;
inline constexpr int MostRuns = 1000000;
}

namespace RunDates {
// The first moment of a local day: its midnight, or where a clock change skips midnight (Chile's
// summer time begins at 00:00, which becomes 01:00), the first time the day has. The one rule for
// a day's start: --since and --until, the station's shift and yield --by day (the databases' own
// local date of each run) agree on it.
QDateTime startOf(const QDate &day);
// --since: a day ("2026-12-14", from its local start) or a time ("2026-12-14T08:00",
// "2026-12-14 08:00:30", local unless it ends in "Z" or an offset such as "+01:00"). Raises a usage
// error with the German reason for anything else.
QDateTime since(const QString &text);
// --until: a day takes in the whole day (the bound is the next day's start); a time takes in
// the runs that started at that moment or before. Raises a usage error as since() does.
QDateTime until(const QString &text);
// Raises a usage error if the span ends before it begins.
void checkSpan(const TimeSpan &span);
}
