#include "session/boardsession.h"

#include "link/commevents.h"
#include "link/linkerrors.h"
#include "link/pioexchange.h"
#include "link/seriallink.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>

BoardSession::BoardSession(SerialLink &link, QObject *parent) : QObject(parent), m_link(link)
{
    connect(&m_link, &SerialLink::commEvent, this, &BoardSession::heardEvent);
    connect(&m_link, &SerialLink::requestWritten, this, [this] { m_sinceRequest.start(); });
}

void BoardSession::heardEvent(std::int32_t eventCode)
{
    if (!isDataLossEvent(eventCode))
        return;
    if (!m_inExchange)
        emit dataLostBetweenExchanges(eventCode);
    else if (!m_lossDuringExchange)
        m_lossDuringExchange = eventCode;
}

void BoardSession::open()
{
    m_link.setOpen(true);
}

PioReply BoardSession::exchange(const PioRequest &request)
{
    if (m_sinceIncompleteReply.isValid()) {
        const qint64 left = PioProtocol::ReplyWaitMs - m_sinceIncompleteReply.elapsed();
        if (left > 0)
            QThread::msleep(std::uint64_t(left));
        m_sinceIncompleteReply.invalidate();
    }
    // A board that answers at once is still asked no faster than the gap allows.
    if (m_sinceRequest.isValid()) {
        const qint64 leftNs = qint64(PioProtocol::RequestGapMs) * 1000000 - m_sinceRequest.nsecsElapsed();
        if (leftNs > 0)
            QThread::usleep(std::uint64_t((leftNs + 999) / 1000));
    }
    // The link raises its events queued: those from before this exchange are heard as such.
    QCoreApplication::processEvents();
    if (!m_link.isOpen())
        throw m_link.lostDevice() ? LinkError::readFailed(m_link.deviceName()) : LinkError::portNotOpen();

    m_inExchange = true;
    m_lossDuringExchange.reset();
    PioReply reply;
    try {
        m_link.dropInput();
        reply = m_fixedWait ? ::exchange(m_link, request) : exchangeUntilComplete(m_link, request);
    } catch (...) {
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

void BoardSession::requireReading(const PioReply &reply, qsizetype needed) const
{
    if (m_lossDuringExchange)
        throw dataLost(*m_lossDuringExchange);
    reply.requireAtMostReceivedBytes(PioProtocol::LongestReplyBytes);
    reply.requireReceivedBytes(needed);
}

BoardInputsSeen BoardSession::read(const PioRequest &request, qsizetype needed)
{
    const PioReply reply = exchange(request);
    requireReading(reply, needed);
    return decodeReply(reply);
}

PulseOutcome BoardSession::pulse(const PioRequest &on, qint64 holdMs, const WhileOn &whileOn)
{
    PulseOutcome outcome;
    // The hold counts from the moment the on-request went to the device.
    QElapsedTimer sinceOn;
    const QMetaObject::Connection onWritten =
        connect(&m_link, &SerialLink::requestWritten, this, [&sinceOn] { sinceOn.start(); });
    try {
        const PioReply reply = exchange(on);
        outcome.onReply = reply.receivedBytes();
        requireReading(reply, PioProtocol::FullReplyBytes);
        disconnect(onWritten);
        if (whileOn)
            whileOn(reply, sinceOn);
    } catch (const VelunkaError &error) {
        outcome.failure = error;
    }
    disconnect(onWritten);

    // From here on the output may be on: whatever happened, the off-request goes out. A failure
    // or a stop sends it at once.
    if (!outcome.failure && sinceOn.isValid())
        holdUntil(sinceOn, holdMs);
    if (sinceOn.isValid())
        reopenIfLost();
    bool offConfirmed = false;
    try {
        const PioReply reply = exchange(PioRequest::allOff());
        outcome.offReply = reply.receivedBytes();
        requireReading(reply, PioProtocol::FullReplyBytes);
        offConfirmed = true;
    } catch (const VelunkaError &error) {
        if (!outcome.failure)
            outcome.failure = error;
    }
    outcome.mayBeOn = sinceOn.isValid() && !offConfirmed;
    return outcome;
}

void BoardSession::reopenIfLost()
{
    // The link closes itself from the event loop when its line goes.
    QCoreApplication::processEvents();
    QElapsedTimer trying;
    trying.start();
    while (!m_link.isOpen()) {
        try {
            m_link.setOpen(true);
        } catch (const VelunkaError &) {
            if (trying.elapsed() >= LineReturn::WithinMs)
                return;
            QThread::msleep(LineReturn::PauseMs);
        }
    }
}

bool BoardSession::holdUntil(const QElapsedTimer &since, qint64 ms)
{
    QEventLoop loop;
    // Connected before the first look, so that a stop between the look and the loop still ends it.
    connect(this, &BoardSession::stopping, &loop, &QEventLoop::quit);
    if (stopRequested())
        return false;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(int(std::max<qint64>(0, ms - since.elapsed())));
    loop.exec();
    return m_stopCause.load() == 0;
}

void BoardSession::requestStop(int cause)
{
    int none = 0;
    m_stopCause.compare_exchange_strong(none, cause);
    emit stopping();
}

bool BoardSession::stopRequested()
{
    QCoreApplication::processEvents();
    return m_stopCause.load() != 0;
}
