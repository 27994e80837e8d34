#include "plans/junitprogress.h"

#include "common/reporttarget.h"
#include "plans/junitreport.h"

namespace {
// The file's writes take at most about a tenth of the run.
constexpr qint64 PauseFactor = 10;
} // namespace

JunitProgress::JunitProgress(QString path, const PlanRunRecord &record, QObject *parent)
    : QObject(parent), m_path(std::move(path)), m_record(record)
{
    m_heldBack.setSingleShot(true);
    connect(&m_heldBack, &QTimer::timeout, this, &JunitProgress::writeHeldBack);
}

bool JunitProgress::write(qsizetype stepsEnded, QString *error)
{
    m_heldBack.stop();
    m_stepsEnded = stepsEnded;
    // Looked at before every write: the rename would put a file in place of whatever the name
    // leads to by now.
    const ReportTarget target = ReportTarget::of(m_path);
    if (target.kind() == ReportTarget::Kind::Nothing)
        return true;
    if (target.kind() == ReportTarget::Kind::Refused) {
        *error = target.refusal();
        return false;
    }
    QElapsedTimer cost;
    cost.start();
    const bool written = writeJunitFile(m_path, junitXml(m_record, stepsEnded), error);
    m_pauseNs = cost.nsecsElapsed() * PauseFactor;
    m_sinceWrite.start();
    return written;
}

void JunitProgress::stepEnded(qsizetype stepsEnded)
{
    m_stepsEnded = stepsEnded;
    if (m_heldBack.isActive())
        return;
    const qint64 left = m_pauseNs - m_sinceWrite.nsecsElapsed();
    if (left <= 0)
        writeHeldBack();
    else
        m_heldBack.start(int(left / 1000000) + 1);
}

void JunitProgress::writeHeldBack()
{
    QString error;
    if (!write(m_stepsEnded, &error) && !m_failureSaid) {
        m_failureSaid = true;
        emit failed(error);
    }
}
