/*
 * Wraps the panel's exchange so a command gets only the reply to its own request. Data-loss events
 * from the link are sorted by whether an exchange was running. Input waiting on the line is
 * dropped before each request. After an incomplete reply, the next exchange first lets the rest of
 * the reply wait pass.
 */
#include "session/ownreplyexchange.h"

#include "link/commevents.h"
#include "link/pioexchange.h"
#include "link/seriallink.h"

#include <QCoreApplication>
#include <QThread>

OwnReplyExchange::OwnReplyExchange(SerialLink &link, Reopen reopen, QObject *parent)
    : QObject(parent), m_link(link), m_reopen(reopen)
{
    connect(&m_link, &SerialLink::commEvent, this, &OwnReplyExchange::heardEvent);
}

void OwnReplyExchange::heardEvent(std::int32_t eventCode)
{
    if (!isDataLossEvent(eventCode))
        return;
    // Only the first loss during an exchange is kept, and requireReading raises it against that
    // exchange's reply.
    if (!m_inExchange)
        emit dataLostBetweenExchanges(eventCode);
    else if (!m_lossDuringExchange)
        m_lossDuringExchange = eventCode;
}

PioReply OwnReplyExchange::exchange(const PioRequest &request)
{
    // Example: if an incomplete reply came 30 ms ago, the exchange sleeps ReplyWaitMs minus 30 ms
    // before dropping the line's input.
    if (m_sinceIncompleteReply.isValid()) {
        const qint64 left = PioProtocol::ReplyWaitMs - m_sinceIncompleteReply.elapsed();
        if (left > 0)
            QThread::msleep(std::uint64_t(left));
        m_sinceIncompleteReply.invalidate();
    }
    // The link raises its events queued: those from before this exchange are heard as such.
    QCoreApplication::processEvents();
    if (!m_link.isOpen() && m_reopen == Reopen::Never)
        throw m_link.lostDevice() ? LinkError::readFailed(m_link.deviceName()) : LinkError::portNotOpen();
    m_link.setOpen(true);

    m_inExchange = true;
    m_lossDuringExchange.reset();
    PioReply reply;
    try {
        m_link.dropInput();
        reply = ::exchange(m_link, request);
    } catch (...) {
        // Cleared on failure as well, so later losses go out as the signal rather than being held
        // for a reading.
        m_inExchange = false;
        throw;
    }
    if (reply.receivedBytes().size() < PioProtocol::FullReplyBytes)
        m_sinceIncompleteReply.start();
    // What the reading raised comes queued too: it belongs to this exchange.
    QCoreApplication::processEvents();
    m_inExchange = false;
    return reply;
}

void OwnReplyExchange::requireReading(const PioReply &reply, qsizetype needed) const
{
    if (m_lossDuringExchange)
        throw dataLost(*m_lossDuringExchange);
    reply.requireAtMostReceivedBytes(PioProtocol::LongestReplyBytes);
    reply.requireReceivedBytes(needed);
}
