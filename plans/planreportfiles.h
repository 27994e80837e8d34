// The files a test plan's run is reported in: the JUnit file, written again after each step so
// that it is complete whenever the run ends, and the row of the production record (CSV), appended
// once at the end. Whoever runs the plan hears of a file that could not be written.
#pragma once

#include "plans/planrecord.h"

#include <QString>

class PlanReportFiles
{
public:
    // An empty path: no such report.
    PlanReportFiles(QString junitPath, QString csvPath);

    // Before the first byte goes to the board: both files can be written (the JUnit file then
    // says that nothing has run yet). False with why in `error`.
    bool prepare(const PlanRunRecord &record, QString *error) const;
    // After each step: the JUnit file as the record stands. False with why in `error`.
    bool stepEnded(const PlanRunRecord &record, QString *error) const;
    // At the end: the JUnit file once more, and the CSV row. Each failure's words in `errors`.
    bool finish(const PlanRunRecord &record, QStringList *errors) const;

private:
    bool writeJunit(const PlanRunRecord &record, QString *error) const;
    bool appendCsvRow(const PlanRunRecord &record, QString *error) const;

    QString m_junitPath;
    QString m_csvPath;
};
