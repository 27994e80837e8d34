/*
 * Renders the same ReportTable as a padded text table, as CSV or as JSON lines. Each ReportCell,
 * built by its factories, holds the shown text, the CSV text and the JSON value, and rendered
 * picks the writer for the form. The text form sizes each column to its widest heading or cell.
 * The CSV form writes a heading line and one line per row through PlanCsv. The JSON form writes
 * one object per row, keyed by the column keys, through PlanJson, with no heading.
 */
#include "cli/reporttable.h"

#include "plans/plancsv.h"
#include "plans/planjson.h"

#include <QJsonObject>
#include <QLocale>
#include <QStringList>

namespace {

// Columns apart by two blanks; the last one not padded.
QString textLines(const ReportTable &table)
{
    // Widths start at the headings and grow with each cell: a heading of 8 characters and cells of
    // 2 and 10 give a width of 10.
    QList<qsizetype> widths;
    for (const ReportColumn &column : table.columns)
        widths << column.heading.size();
    for (const QList<ReportCell> &row : table.rows)
        for (qsizetype k = 0; k < row.size(); ++k)
            widths[k] = std::max(widths[k], row.at(k).shown.size());
    const auto line = [&](const QStringList &cells) {
        QString text;
        for (qsizetype k = 0; k < cells.size(); ++k) {
            const bool last = k + 1 == cells.size();
            const ReportColumn &column = table.columns.at(k);
            // A right-aligned column is padded even in the last place; only a left-aligned last
            // cell stays unpadded.
            if (column.alignRight)
                text += cells.at(k).rightJustified(widths.at(k));
            else
                text += last ? cells.at(k) : cells.at(k).leftJustified(widths.at(k));
            if (!last)
                text += QStringLiteral("  ");
        }
        // A blank cell at the end leaves no blanks behind.
        while (text.endsWith(u' '))
            text.chop(1);
        return text + u'\n';
    };
    QStringList headings;
    for (const ReportColumn &column : table.columns)
        headings << column.heading;
    QString text = line(headings);
    for (const QList<ReportCell> &row : table.rows) {
        QStringList cells;
        for (const ReportCell &cell : row)
            cells << cell.shown;
        text += line(cells);
    }
    return text;
}

QString csvLines(const ReportTable &table)
{
    QStringList headings;
    for (const ReportColumn &column : table.columns)
        headings << (column.csvHeading.isEmpty() ? column.heading : column.csvHeading);
    QString text = PlanCsv::line(headings);
    for (const QList<ReportCell> &row : table.rows) {
        QStringList cells;
        for (const ReportCell &cell : row)
            cells << cell.csv;
        text += PlanCsv::line(cells);
    }
    return text;
}

QString jsonLines(const ReportTable &table)
{
    QString text;
    for (const QList<ReportCell> &row : table.rows) {
        QJsonObject object;
        for (qsizetype k = 0; k < row.size(); ++k)
            object.insert(table.columns.at(k).key, row.at(k).json);
        text += PlanJson::line(object);
    }
    return text;
}

} // namespace

ReportCell ReportCell::text(const QString &text)
{
    return {text, text, text};
}

ReportCell ReportCell::optionalText(const QString &text)
{
    // Empty text becomes JSON null instead of an empty string.
    return {text, text, text.isEmpty() ? QJsonValue() : QJsonValue(text)};
}

ReportCell ReportCell::count(qint64 number)
{
    const QString text = QString::number(number);
    // JSON carries the count as a double, which holds it exactly up to 2^53.
    return {text, text, double(number)};
}

ReportCell ReportCell::time(const QDateTime &when)
{
    const QDateTime local = when.toLocalTime();
    // The shown text is local time without an offset; CSV and JSON get the ISO form with that
    // time's UTC offset attached.
    const QString withOffset = local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
    return {local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), withOffset, withOffset};
}

ReportCell ReportCell::duration(qint64 ms)
{
    const double seconds = double(ms) / 1000.0;
    // 1500 ms shows as "1500 ms", is written to CSV as "1.500" and to JSON as 1.5 seconds.
    return {QStringLiteral("%1 ms").arg(ms), QString::number(seconds, 'f', 3), seconds};
}

ReportCell ReportCell::share(qint64 part, qint64 whole)
{
    // With no whole to divide by, the text shows a dash, the CSV cell stays empty and JSON gets
    // null.
    if (whole <= 0)
        return {QStringLiteral("–"), QString(), QJsonValue()};
    // 3 of 8 shows as "37,5 %" in German form, goes to CSV as "37.5" and to JSON as the fraction
    // 0.375.
    const double fraction = double(part) / double(whole);
    static const QLocale german(QLocale::German, QLocale::Germany);
    return {german.toString(fraction * 100.0, 'f', 1) + QStringLiteral(" %"), QString::number(fraction * 100.0, 'f', 1),
            fraction};
}

QString ReportTable::rendered(ReportForm form) const
{
    switch (form) {
    case ReportForm::Json:
        return jsonLines(*this);
    case ReportForm::Csv:
        return csvLines(*this);
    // Text breaks out of the switch to the shared return below.
    case ReportForm::Text:
        break;
    }
    return textLines(*this);
}
