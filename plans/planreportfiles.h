// The files a test plan's run (or a station's runs) is reported in: the JUnit file, kept current while the run goes on
// (junitprogress.h) and written once more at its end, and the row of the production record (CSV),
// appended once at the end. Both are looked at before the first byte goes to the board; whoever
// runs the plan hears of a file that could not be written.
#pragma once

#include "plans/csvrecordfile.h"
#include "plans/junitprogress.h"
#include "plans/planrecord.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class PlanReportFiles : public QObject
{
    Q_OBJECT

public:
    // An empty path: no such report. `record` is the run's own.
    PlanReportFiles(const QString &junitPath, const QString &csvPath, const PlanRunRecord &record, QObject *parent = nullptr);
    // Several runs: `junitXml` gives the JUnit file's bytes as the runs stand whenever it is
    // written, `csvRows` the rows of all runs at the end, appended in one write.
    PlanReportFiles(const QString &junitPath, const QString &csvPath, std::function<QByteArray()> junitXml,
                    std::function<QString()> csvRows, QObject *parent = nullptr);

    // Before the run: both files can be written (the JUnit file then says that the run has not
    // ended, for every step). False with why in `error`.
    bool prepare(QString *error);
    // After each step, in the order of the steps.
    void stepEnded(const StepResult &step);
    // At the end: the JUnit file as the run ended, and the CSV row. Each failure's words in
    // `errors`; a file that could not be written is as it was before.
    bool finish(QStringList *errors);

signals:
    // The JUnit file could not be kept current during the run.
    void failed(const QString &error);

private:
    QString m_junitPath;
    std::function<QString()> m_csvRows;
    std::unique_ptr<JunitProgress> m_junit;
    CsvRecordFile m_csv;
    // One run's steps ended so far, for its JUnit file.
    qsizetype m_stepsEnded = 0;
    bool m_ended = false;
};
