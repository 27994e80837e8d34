// A results database as a line fills it in months: a SQLite file with the product's own tables
// (made by ResultsSchema), filled in one transaction by SQL alone. Runs of three plans at four
// stations, evenly spread over the days before the newest; every seventeenth run retests the unit
// of the run before it, which failed, and one run in 53 fails without a retest. A failed run's
// steps pass up to the one that failed and are skipped after it.
#pragma once

#include <QDateTime>
#include <QString>

struct ResultsFillPlan
{
    int runs = 0;
    int stepsPerRun = 10;
    int days = 60;
    QDateTime newest; // the start of the newest run, UTC
    int stations = 4;
    // When given, every run waits in forward_queue for this server, as a station's file holds
    // runs that were not yet forwarded.
    QString queuedFor;
};

struct FilledDatabase
{
    qint64 runs = 0;
    qint64 steps = 0;
    qint64 queued = 0;
    double ms = 0; // making the tables and filling them
    QString failure;
};

FilledDatabase fillResults(const QString &file, const ResultsFillPlan &plan);

// The rows of the table in the file; -1 if it can't be read.
qint64 rowCount(const QString &file, const QString &table);
// The unit with the most runs, the one tested last of those; empty when there is none.
QString mostTestedUnit(const QString &file);
