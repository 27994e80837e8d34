#include "plans/planreportfiles.h"

#include "plans/junitreport.h"
#include "plans/plancsv.h"

#include <QFile>
#include <QStringList>

namespace {
QString junitFailure(const QString &path, const QString &why)
{
    return QStringLiteral("Der JUnit-Bericht %1 kann nicht geschrieben werden: %2").arg(path, why);
}

QString csvFailure(const QString &path, const QString &why)
{
    return QStringLiteral("Die CSV-Datei %1 kann nicht geschrieben werden: %2").arg(path, why);
}
} // namespace

PlanReportFiles::PlanReportFiles(QString junitPath, QString csvPath)
    : m_junitPath(std::move(junitPath)), m_csvPath(std::move(csvPath))
{
}

bool PlanReportFiles::writeJunit(const PlanRunRecord &record, QString *error) const
{
    QString why;
    if (m_junitPath.isEmpty() || writeJunitFile(m_junitPath, record, &why))
        return true;
    *error = junitFailure(m_junitPath, why);
    return false;
}

bool PlanReportFiles::prepare(const PlanRunRecord &record, QString *error) const
{
    if (!writeJunit(record, error))
        return false;
    QFile csv(m_csvPath);
    if (!m_csvPath.isEmpty() && !csv.open(QIODevice::Append)) {
        *error = csvFailure(m_csvPath, csv.errorString());
        return false;
    }
    return true;
}

bool PlanReportFiles::stepEnded(const PlanRunRecord &record, QString *error) const
{
    return writeJunit(record, error);
}

bool PlanReportFiles::appendCsvRow(const PlanRunRecord &record, QString *error) const
{
    if (m_csvPath.isEmpty())
        return true;
    QFile csv(m_csvPath);
    // One write per run, so that rigs that share a record file do not mix their rows.
    const bool opened = csv.open(QIODevice::Append);
    const QByteArray row = ((opened && csv.size() == 0 ? PlanCsv::header() : QString()) + PlanCsv::row(record)).toUtf8();
    if (opened && csv.write(row) == row.size() && csv.flush())
        return true;
    *error = csvFailure(m_csvPath, csv.errorString());
    return false;
}

bool PlanReportFiles::finish(const PlanRunRecord &record, QStringList *errors) const
{
    QString error;
    if (!writeJunit(record, &error))
        *errors << error;
    if (!appendCsvRow(record, &error))
        *errors << error;
    return errors->isEmpty();
}
