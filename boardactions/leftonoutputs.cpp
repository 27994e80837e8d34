/*
 * Keeps, for one serial link, the ports whose last written request may have left outputs on, each
 * with its device name and that request. The list is fed only by the link's requestWritten signal,
 * so it follows what was actually written, whichever code wrote it. Warnings are worded from the
 * stored request, split into the current port and all others. Switching off writes the all-off
 * request on the current port and, when closing, on each other listed port in turn.
 */
#include "boardactions/leftonoutputs.h"

#include "boardactions/pulsecommands.h"
#include "link/pioexchange.h"
#include "link/seriallink.h"
#include "errors/velunkaerror.h"
#include "protocol/pioprotocol.h"

// The object is the link's direct child and is made on first use, so every caller reads and
// updates the same list.
LeftOnOutputs &LeftOnOutputs::of(SerialLink &link)
{
    if (auto *existing = link.findChild<LeftOnOutputs *>(QString(), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new LeftOnOutputs(link);
}

LeftOnOutputs::LeftOnOutputs(SerialLink &link) : QObject(&link), m_link(link)
{
    connect(&link, &SerialLink::requestWritten, this, &LeftOnOutputs::noteWritten);
}

void LeftOnOutputs::noteWritten(const QByteArray &request)
{
    // At most one entry per port: a newer request replaces the old one, and a request that leaves
    // every output off only removes it.
    if (const qsizetype at = indexOf(m_link.port()); at >= 0)
        m_ports.removeAt(at);
    if (outputsMayBeOn(request))
        m_ports.append({m_link.port(), m_link.deviceName(), request});
    emit changed();
}

qsizetype LeftOnOutputs::indexOf(const PortChoice &port) const
{
    for (qsizetype i = 0; i < m_ports.size(); ++i)
        if (m_ports[i].port == port)
            return i;
    return -1;
}

QString LeftOnOutputs::warningHere() const
{
    const qsizetype at = indexOf(m_link.port());
    return at < 0 ? QString() : outputsMayBeOnWarning(m_ports[at].request);
}

QStringList LeftOnOutputs::warningsElsewhere() const
{
    QStringList lines;
    for (const AtPort &each : m_ports)
        if (!(each.port == m_link.port()))
            lines << QStringLiteral("Schnittstelle %1: %2").arg(portInWords(each.port, each.device), outputsMayBeOnWarning(each.request));
    return lines;
}

void LeftOnOutputs::switchOffBeforeLeaving()
{
    const qsizetype at = indexOf(m_link.port());
    if (at < 0)
        return;
    // Copied before the tries, because a written all-off request already removes the entry through
    // noteWritten.
    const AtPort left = m_ports[at];
    // A connection that has broken since the last request is opened again for the second try.
    if (tryOffRequest() || tryOffRequest())
        return;
    // The all-off request may have gone out unanswered, which took the warning away.
    if (indexOf(left.port) < 0) {
        m_ports.append(left);
        emit changed();
    }
}

bool LeftOnOutputs::tryOffRequest()
{
    try {
        const PioReply reply = exchange(m_link, PioRequest::allOff());
        reply.requireReceivedBytes(PioProtocol::FullReplyBytes);
        return true;
    } catch (const VelunkaError &) {
        m_link.closeBecause(QStringLiteral("Ausschalten vor dem Wechsel der Schnittstelle fehlgeschlagen"));
        return false;
    }
}

void LeftOnOutputs::writeOffRequestOnce()
{
    // One try: a board that has gone must not hold the program's end.
    try {
        m_link.setOpen(true);
        m_link.writeOutput(PioRequest::allOff().bytes());
    } catch (const VelunkaError &) {
    }
}

void LeftOnOutputs::switchOffAndClose(const QString &reason)
{
    if (indexOf(m_link.port()) >= 0)
        writeOffRequestOnce();
    // A copy is walked, since each port change and write reaches noteWritten and changes m_ports
    // during the loop.
    const QList<AtPort> elsewhere = m_ports;
    for (const AtPort &each : elsewhere) {
        if (each.port == m_link.port())
            continue;
        m_link.closeBecause(reason);
        try {
            m_link.setPort(each.port);
        } catch (const VelunkaError &) {
            // A port that cannot be chosen is skipped and keeps its entry.
            continue;
        }
        writeOffRequestOnce();
    }
    m_link.closeBecause(reason);
}
