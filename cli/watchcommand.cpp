#include "cli/watchcommand.h"

#include "cli/clicommands.h"
#include "cli/clifailure.h"
#include "cli/clioutput.h"
#include "common/standardoutput.h"
#include "link/linkerrors.h"

#include <QDateTime>
#include <QTimer>

#include <algorithm>
#include <cstdio>

WatchCommand::WatchCommand(CliSession &session) : m_session(session) {}

int WatchCommand::run()
{
    // A device missing from the start is no watch at all.
    m_session.board().open();
    // A pipe to a script gets each change as it happens.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    // Lost data touches no reading while no exchange runs, but the user hears of it at once.
    QObject::connect(&m_session.board(), &BoardSession::dataLostBetweenExchanges, &m_loop,
                     [this](std::int32_t eventCode) { m_session.failed(dataLost(eventCode)); });

    // Each read starts a full interval after the one before, however long that one took; a
    // repeating timer would fire at once after a slow exchange and crowd the board.
    QTimer next;
    next.setSingleShot(true);
    next.setTimerType(Qt::PreciseTimer);
    QElapsedTimer sinceLastRead;
    const qint64 intervalNs = qint64(m_session.arguments().intervalMs) * 1000000;
    QObject::connect(&next, &QTimer::timeout, &m_loop, [&] {
        sinceLastRead.start();
        poll();
        const qint64 leftNs = intervalNs - sinceLastRead.nsecsElapsed();
        next.start(int(std::max<qint64>(0, (leftNs + 999999) / 1000000)));
    });
    QObject::connect(&m_session.board(), &BoardSession::stopping, &m_loop, [this] { m_loop.exit(-1); });
    next.start(0);
    const int status = m_loop.exec();
    next.stop();
    m_session.link().closeBecause(QStringLiteral("watch beendet"));
    if (status < 0 || m_session.board().stopCause() != 0)
        return m_session.interrupted();
    return status;
}

void WatchCommand::poll()
{
    if (StandardOutput::readerGone()) {
        m_session.reportOutputFailure();
        m_loop.exit(CliExit::OutputFailed);
        return;
    }
    SerialLink &link = m_session.link();
    BoardSession &board = m_session.board();
    try {
        // A device that went away is opened again here, and nowhere else.
        link.setOpen(true);
        const PioReply reply = board.exchange(PioRequest::allOff());
        if (m_lostSince.isValid()) {
            printMessage(QStringLiteral("Die Verbindung zu %1 steht wieder.").arg(link.deviceName()));
            m_lostSince.invalidate();
        }
        board.requireReading(reply, PioProtocol::InputReplyBytes);
        const BoardInputsSeen inputs = decodeReply(reply);
        if (!m_last || !inputs.sameInputs(*m_last)) {
            const QDateTime now = QDateTime::currentDateTime();
            const bool json = m_session.arguments().json;
            if (!m_session.print(json ? CliOutput::watchJson(now, inputs) : CliOutput::watchLine(now, inputs))) {
                m_loop.exit(CliExit::OutputFailed);
                return;
            }
        }
        m_last = inputs;
    } catch (const VelunkaError &error) {
        const ErrorKind kind = error.kind();
        if (kind == ErrorKind::ReplyTooShort || kind == ErrorKind::ReplyTooLong || kind == ErrorKind::DataLoss)
            readingFailed(error);
        else
            lineLost(error);
    }
}

void WatchCommand::readingFailed(const VelunkaError &error)
{
    ++m_failedReads;
    m_session.failed(error);
    printMessage(QStringLiteral("Fehlgeschlagene Abfragen bisher: %1; watch liest weiter.").arg(m_failedReads));
}

void WatchCommand::lineLost(const VelunkaError &error)
{
    // The device went away (or can't be reopened yet): try again on every tick for a while, from
    // a closed port.
    m_session.link().closeBecause(QStringLiteral("Fehler %1").arg(error.number()));
    if (!m_lostSince.isValid()) {
        m_lostSince.start();
        m_session.failed(error);
        printMessage(QStringLiteral("Die Verbindung ist weg; watch versucht %1 s lang, sie wieder zu öffnen.")
                         .arg(CliLimits::ReconnectWithinMs / 1000));
    } else if (m_lostSince.elapsed() >= CliLimits::ReconnectWithinMs) {
        m_session.failed(error);
        printMessage(QStringLiteral("Das Gerät ist nicht zurückgekommen."));
        m_loop.exit(CliExit::Unreachable);
    }
}
