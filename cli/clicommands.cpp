#include "cli/clicommands.h"

#include "link/boardline.h"
#include "cli/clifailure.h"
#include "cli/clioutput.h"
#include "link/pioexchange.h"
#include "cli/planrun.h"
#include "commands/pulsecommands.h"
#include "common/standardoutput.h"
#include "common/velunkaversion.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <optional>

namespace {
OwnReplyExchange::Reopen reopenFor(CliCommand command)
{
    return command == CliCommand::Watch ? OwnReplyExchange::Reopen::IfClosed : OwnReplyExchange::Reopen::Never;
}
} // namespace

CliSession::CliSession(const CliArguments &arguments, QObject *parent)
    : QObject(parent), m_arguments(arguments), m_exchange(m_link, reopenFor(arguments.command))
{
    m_link.setPort(arguments.port.value_or(PortChoice::number(BoardLine::PortNumber)));
    connect(&m_stopSignals, &StopSignals::received, this, [this](int signalNumber) {
        if (m_stopSignal == 0)
            m_stopSignal = signalNumber;
    });
    connect(&m_log, &ExchangeLog::stopped, this, [](const QString &reason) {
        printMessage(QStringLiteral("Das Protokoll wird nicht weiter geschrieben: %1").arg(reason));
    });
    if (arguments.command != CliCommand::Watch) {
        connect(&m_exchange, &OwnReplyExchange::dataLostBetweenExchanges, this, [this](std::int32_t eventCode) {
            if (!m_dataLostMeanwhile)
                m_dataLostMeanwhile = dataLost(eventCode);
        });
    }
}

bool CliSession::openLog(const QString &commandText)
{
    if (m_arguments.logFile.isEmpty())
        return true;
    if (!m_log.open(m_arguments.logFile)) {
        printMessage(m_log.errorText());
        return false;
    }
    m_log.follow(m_link);
    m_log.programStarted(QStringLiteral("%1 %2 %3, Schnittstelle %4")
                             .arg(QLatin1String(CliProgram), QStringLiteral(VELUNKA_VERSION), commandText,
                                  m_link.port().text()));
    return true;
}

int CliSession::run()
{
    int status = CliExit::Done;
    try {
        switch (m_arguments.command) {
        case CliCommand::Read:
            status = runRead();
            break;
        case CliCommand::Pulse:
            status = runPulse();
            break;
        case CliCommand::Send:
            status = runSend();
            break;
        case CliCommand::Watch:
            status = runWatch();
            break;
        case CliCommand::Test:
            status = PlanRun(m_arguments, m_link, m_log, m_stopSignals).run();
            break;
        default:
            break;
        }
    } catch (const PanelError &error) {
        status = failed(error);
    }
    m_link.closeBecause(QStringLiteral("Programmende"));
    m_log.programEnded(QStringLiteral("Rückgabewert %1").arg(status));
    return status;
}

int CliSession::failed(const PanelError &error)
{
    m_log.errorReported(error.number(), error.description());
    reportFailure(error);
    return exitStatusFor(error);
}

int CliSession::interrupted()
{
    m_log.note(QStringLiteral("Abbruch durch %1").arg(StopSignals::nameOf(m_stopSignal)));
    return CliExit::interruptedBy(m_stopSignal);
}

bool CliSession::print(const QString &text)
{
    if (StandardOutput::write(text))
        return true;
    reportOutputFailure();
    return false;
}

void CliSession::reportOutputFailure()
{
    const QString message = StandardOutput::failureMessage();
    m_log.note(message);
    printMessage(message);
}

int CliSession::doneUnless(bool printed)
{
    if (m_dataLostMeanwhile)
        return failed(*m_dataLostMeanwhile);
    return printed ? CliExit::Done : CliExit::OutputFailed;
}

bool CliSession::stopRequested()
{
    QCoreApplication::processEvents();
    return m_stopSignal != 0;
}

bool CliSession::holdUntil(const QElapsedTimer &since, int ms)
{
    if (stopRequested())
        return false;
    m_stopSignals.waitUntil(since, ms);
    return m_stopSignal == 0;
}

int CliSession::runRead()
{
    m_link.setOpen(true);
    const PioReply reply = m_exchange.exchange(PioRequest::allOff());
    m_exchange.requireReading(reply, PioProtocol::InputReplyBytes);
    const BoardInputsSeen inputs = decodeReply(reply);
    if (stopRequested())
        return interrupted();
    return doneUnless(print(m_arguments.json ? CliOutput::inputsJson(inputs) : CliOutput::inputsLine(inputs)));
}

int CliSession::runSend()
{
    const auto &data = m_arguments.data;
    m_link.setOpen(true);
    const PioReply reply = m_exchange.exchange(PioRequest(data[0], data[1], data[2]));
    m_exchange.requireReading(reply, PioProtocol::FullReplyBytes);
    const BoardInputsSeen inputs = decodeReply(reply);
    if (stopRequested())
        return interrupted();
    return doneUnless(print(m_arguments.json ? CliOutput::sendJson(data, inputs) : CliOutput::sendText(inputs.reply)));
}

int CliSession::runPulse()
{
    const PulseCommand command = *pulseCommandFor(m_arguments.channel);
    // Failing to open leaves nothing switched on: that one may end the command at once.
    m_link.setOpen(true);

    // The hold counts from the moment the on-request went to the device.
    QElapsedTimer sinceOn;
    const QMetaObject::Connection onWritten =
        connect(&m_link, &SerialLink::requestWritten, this, [&sinceOn] { sinceOn.start(); });

    std::optional<PanelError> failure;
    std::optional<QByteArray> onReply;
    try {
        const PioReply reply = m_exchange.exchange(onRequest(command));
        onReply = reply.receivedBytes();
        m_exchange.requireReading(reply, PioProtocol::FullReplyBytes);
    } catch (const PanelError &error) {
        failure = error;
    }
    disconnect(onWritten);

    // From here on the output may be on: whatever happened, the off-request goes out. A failed
    // first reply or a stop signal sends it at once.
    if (!failure && sinceOn.isValid())
        holdUntil(sinceOn, m_arguments.holdMs);
    std::optional<QByteArray> offReply;
    bool offConfirmed = false;
    try {
        const PioReply reply = m_exchange.exchange(PioRequest::allOff());
        offReply = reply.receivedBytes();
        m_exchange.requireReading(reply, PioProtocol::FullReplyBytes);
        offConfirmed = true;
    } catch (const PanelError &error) {
        if (!failure)
            failure = error;
    }

    // The on-request left for the board and no full reply says that the off-request reached it.
    const bool mayBeOn = sinceOn.isValid() && !offConfirmed;
    const auto warnIfMayBeOn = [&] {
        if (!mayBeOn)
            return;
        const QString warning = outputsMayBeOnWarning(onRequest(command).bytes());
        m_log.note(warning);
        printMessage(warning);
    };

    if (stopRequested()) {
        if (mayBeOn)
            warnIfMayBeOn();
        else
            printMessage(QStringLiteral("%1 während des Haltens: Ausgang %2 ausgeschaltet.")
                             .arg(StopSignals::nameOf(m_stopSignal), QLatin1String(command.channel)));
        if (failure)
            failed(*failure);
        return interrupted();
    }
    // Both replies as they came, also when one of them is too short or too long.
    bool printed = true;
    if (onReply && offReply)
        printed = print(m_arguments.json ? CliOutput::pulseJson(m_arguments.channel, m_arguments.holdMs, *onReply, *offReply)
                                         : CliOutput::pulseText(m_arguments.channel, *onReply, *offReply));
    if (failure) {
        const int status = failed(*failure);
        warnIfMayBeOn();
        return status;
    }
    return doneUnless(printed);
}

int CliSession::runWatch()
{
    // A device missing from the start is no watch at all.
    m_link.setOpen(true);
    // A pipe to a script gets each change as it happens.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    std::optional<BoardInputsSeen> last;
    int failedReads = 0;
    QElapsedTimer lostSince;
    QEventLoop loop;

    // Lost data touches no reading while no exchange runs, but the user hears of it at once.
    connect(&m_exchange, &OwnReplyExchange::dataLostBetweenExchanges, &loop,
            [this](std::int32_t eventCode) { failed(dataLost(eventCode)); });

    const auto poll = [&] {
        if (StandardOutput::readerGone()) {
            reportOutputFailure();
            loop.exit(CliExit::OutputFailed);
            return;
        }
        try {
            const PioReply reply = m_exchange.exchange(PioRequest::allOff());
            if (lostSince.isValid()) {
                printMessage(QStringLiteral("Die Verbindung zu %1 steht wieder.").arg(m_link.deviceName()));
                lostSince.invalidate();
            }
            m_exchange.requireReading(reply, PioProtocol::InputReplyBytes);
            const BoardInputsSeen inputs = decodeReply(reply);
            if (!last || !inputs.sameInputs(*last)) {
                const QDateTime now = QDateTime::currentDateTime();
                if (!print(m_arguments.json ? CliOutput::watchJson(now, inputs) : CliOutput::watchLine(now, inputs))) {
                    loop.exit(CliExit::OutputFailed);
                    return;
                }
            }
            last = inputs;
        } catch (const PanelError &error) {
            const ErrorKind kind = error.kind();
            if (kind == ErrorKind::ReplyTooShort || kind == ErrorKind::ReplyTooLong || kind == ErrorKind::DataLoss) {
                ++failedReads;
                failed(error);
                printMessage(QStringLiteral("Fehlgeschlagene Abfragen bisher: %1; watch liest weiter.").arg(failedReads));
                return;
            }
            // The device went away (or can't be reopened yet): try again on every tick for a
            // while, from a closed port.
            m_link.closeBecause(QStringLiteral("Fehler %1").arg(error.number()));
            if (!lostSince.isValid()) {
                lostSince.start();
                failed(error);
                printMessage(QStringLiteral("Die Verbindung ist weg; watch versucht %1 s lang, sie wieder zu öffnen.")
                                 .arg(CliLimits::ReconnectWithinMs / 1000));
            } else if (lostSince.elapsed() >= CliLimits::ReconnectWithinMs) {
                failed(error);
                printMessage(QStringLiteral("Das Gerät ist nicht zurückgekommen."));
                loop.exit(CliExit::Unreachable);
            }
        }
    };

    // Each read starts a full interval after the one before, however long that one took; a
    // repeating timer would fire at once after a slow exchange and crowd the board.
    QTimer next;
    next.setSingleShot(true);
    next.setTimerType(Qt::PreciseTimer);
    QElapsedTimer sinceLastRead;
    connect(&next, &QTimer::timeout, &loop, [&] {
        sinceLastRead.start();
        poll();
        const qint64 leftNs = qint64(m_arguments.intervalMs) * 1000000 - sinceLastRead.nsecsElapsed();
        next.start(int(std::max<qint64>(0, (leftNs + 999999) / 1000000)));
    });
    connect(&m_stopSignals, &StopSignals::received, &loop, [&] { loop.exit(-1); });
    next.start(0);
    const int status = loop.exec();
    next.stop();
    m_link.closeBecause(QStringLiteral("watch beendet"));
    if (status < 0 || m_stopSignal != 0)
        return interrupted();
    return status;
}
