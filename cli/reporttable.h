// A table of the results database's answers in the three forms velunka-cli prints: aligned
// columns under German headings for a person, one JSON object per row for a script, CSV with a
// header for a spreadsheet. Each cell carries its form for each.
#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QString>

enum class ReportForm { Text, Json, Csv };

struct ReportCell
{
    QString shown; // for a person
    QString csv;
    QJsonValue json;

    static ReportCell text(const QString &text);
    static ReportCell count(qint64 number);
    // Shown "2026-12-14 11:29:03" in local time; CSV and JSON local with the offset,
    // "2026-12-14T11:29:03+01:00", as in the plan's reports.
    static ReportCell time(const QDateTime &when);
    // Shown "1234 ms"; CSV and JSON in seconds.
    static ReportCell duration(qint64 ms);
    // part of whole: shown "75,0 %", CSV "75.0" (percent), JSON 0.75; "–", nothing and null
    // without a whole.
    static ReportCell share(qint64 part, qint64 whole);
    // Text that JSON gives as null when empty.
    static ReportCell optionalText(const QString &text);
};

struct ReportColumn
{
    ReportColumn(QString heading, QString key, QString csvHeading = {}, bool alignRight = false)
        : heading(std::move(heading)), key(std::move(key)), csvHeading(std::move(csvHeading)), alignRight(alignRight)
    {
    }

    QString heading;
    QString key;        // JSON
    QString csvHeading; // empty: the heading
    bool alignRight = false;
};

struct ReportTable
{
    QList<ReportColumn> columns;
    QList<QList<ReportCell>> rows;

    // Text: headings and rows in aligned columns; JSON: a line per row; CSV: a header and a line
    // per row (the header also without rows).
    QString rendered(ReportForm form) const;
};
