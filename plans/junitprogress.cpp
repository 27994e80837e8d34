#include "plans/junitprogress.h"

#include "common/reporttarget.h"
#include "plans/junitreport.h"

namespace {
// The file's writes take at most about a tenth of the run.
constexpr qint64 PauseFactor = 10;
} // namespace

JunitProgress::JunitProgress(QString path, std::function<QByteArray()> xml, QObject *parent)
    : QObject(parent), m_path(std::move(path)), m_xml(std::move(xml))
{
    m_heldBack.setSingleShot(true);
    connect(&m_heldBack, &QTimer::timeout, this, &JunitProgress::writeHeldBack);
}

bool JunitProgress::write(QString *error)
{
    m_heldBack.stop();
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
    const bool written = writeJunitFile(m_path, m_xml(), error);
    m_pauseNs = cost.nsecsElapsed() * PauseFactor;
    m_sinceWrite.start();
    return written;
}

void JunitProgress::stepEnded()
{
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
    if (!write(&error) && !m_failureSaid) {
        m_failureSaid = true;
        emit failed(error);
    }
}
