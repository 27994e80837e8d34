/*
 * Ties the JUnit file and the CSV record to a run. prepare() checks both before the run, and
 * stepEnded() keeps the JUnit file current through JunitProgress. finish() writes the JUnit file
 * once more and appends the CSV rows. A JUnit write that fails during the run is passed on as
 * failed(), naming the path.
 */
#include "plans/planreportfiles.h"

#include "common/reporttarget.h"
#include "plans/junitreport.h"
#include "plans/plancsv.h"

namespace {
QString junitFailure(const QString &path, const QString &why)
{
    return QStringLiteral("Der JUnit-Bericht %1 kann nicht geschrieben werden: %2").arg(path, why);
}
} // namespace

// The lambdas hold `record` and this by reference, so the record must outlive the object. Until
// finish(), the JUnit bytes cover only the steps ended so far.
PlanReportFiles::PlanReportFiles(const QString &junitPath, const QString &csvPath, const PlanRunRecord &record, QObject *parent)
    : PlanReportFiles(
          junitPath, csvPath,
          [this, &record] { return junitXml(record, m_ended ? record.steps.size() : m_stepsEnded); },
          [&record] { return PlanCsv::row(record); }, parent)
{
}

PlanReportFiles::PlanReportFiles(const QString &junitPath, const QString &csvPath, std::function<QByteArray()> junitXml,
                                 std::function<QString()> csvRows, QObject *parent)
    : QObject(parent), m_junitPath(junitPath), m_csvRows(std::move(csvRows)), m_csv(csvPath)
{
    // An empty JUnit path creates no JunitProgress, and each later use checks for one.
    if (!junitPath.isEmpty()) {
        m_junit = std::make_unique<JunitProgress>(junitPath, std::move(junitXml));
        connect(m_junit.get(), &JunitProgress::failed, this,
                [this](const QString &why) { emit failed(junitFailure(m_junitPath, why)); });
    }
}

bool PlanReportFiles::prepare(QString *error)
{
    // Neither file is touched while the other may still refuse the run.
    if (const ReportTarget junit = ReportTarget::of(m_junitPath); m_junit && junit.kind() == ReportTarget::Kind::Refused) {
        *error = junitFailure(m_junitPath, junit.refusal());
        return false;
    }
    if (!m_csv.check(error))
        return false;
    QString why;
    if (m_junit && !m_junit->write(&why)) {
        *error = junitFailure(m_junitPath, why);
        return false;
    }
    return true;
}

void PlanReportFiles::stepEnded(const StepResult &step)
{
    m_stepsEnded = step.number;
    if (m_junit)
        m_junit->stepEnded();
}

bool PlanReportFiles::finish(QStringList *errors)
{
    // This is set first so that the JUnit bytes written next cover every step. The CSV row is
    // appended even when the JUnit write failed. Entries already in `errors` also make the result
    // false.
    m_ended = true;
    QString error;
    if (m_junit && !m_junit->write(&error))
        *errors << junitFailure(m_junitPath, error);
    if (!m_csv.append(m_csvRows(), &error))
        *errors << error;
    return errors->isEmpty();
}
