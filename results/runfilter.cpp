/*
 * Turns the texts of --since and --until into the bounds of a half-open time span and checks the
 * span. Both go through one parser that takes a bare day or a day with a time; the end only
 * decides whether the bound moves forward, so that --until takes in what it names.
 */
#include "results/runfilter.h"

#include "errors/velunkaerror.h"

#include <QDate>
#include <QRegularExpression>

namespace {

enum class End { Since, Until };

QString optionOf(End end)
{
    return end == End::Since ? QStringLiteral("--since") : QStringLiteral("--until");
}

// A day on its own, or the moment named, as local time unless the text names its zone.
QDateTime boundOf(const QString &given, End end)
{
    const QString text = given.trimmed();
    static const QRegularExpression dayOnly(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    static const QRegularExpression dayAndTime(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}[T ]\\d{2}:\\d{2}(:\\d{2}(\\.\\d{1,3})?)?(Z|[+-]\\d{2}:\\d{2})?$"));
    // A day: --since 2026-12-14 starts at that day's local start, and --until 2026-12-14 ends at
    // the start of 2026-12-15, so the whole day is in.
    if (dayOnly.match(text).hasMatch()) {
        const QDate day = QDate::fromString(text, Qt::ISODate);
        if (day.isValid())
            return RunDates::startOf(end == End::Since ? day : day.addDays(1));
    } else if (dayAndTime.match(text).hasMatch()) {
        QString iso = text;
        // Index 10 is the separator after the ten-character date; a space becomes T so that one
        // ISO parse reads both forms.
        iso[10] = u'T';
        const QDateTime moment = QDateTime::fromString(iso, Qt::ISODateWithMs);
        if (moment.isValid())
            // The runs of that very millisecond are in.
            return end == End::Since ? moment : moment.addMSecs(1);
    }
    // Also reached for a text that fits a pattern but names no real date or time, such as
    // 2026-02-30.
    throw usageError(QStringLiteral("Ungültiges Datum für %1: \"%2\" (erlaubt sind ein Tag wie 2026-12-14 oder eine "
                                    "Zeit wie 2026-12-14T08:00 oder 2026-12-14T08:00:00Z)")
                         .arg(optionOf(end), given));
}

} // namespace

namespace RunDates {

QDateTime startOf(const QDate &day)
{
    return day.startOfDay(Qt::LocalTime);
}

QDateTime since(const QString &text)
{
    return boundOf(text, End::Since);
}

QDateTime until(const QString &text)
{
    return boundOf(text, End::Until);
}

void checkSpan(const TimeSpan &span)
{
    // Equal bounds are refused too: the span holds runs at or after from and strictly before its
    // end, so it would hold no moment.
    if (span.from && span.before && *span.before <= *span.from)
        throw usageError(QStringLiteral("--until liegt vor --since: kein Lauf kann dazwischen liegen."));
}

} // namespace RunDates
