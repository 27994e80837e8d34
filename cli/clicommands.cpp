#include "clicommands.h"

#include "boardline.h"
#include "clifailure.h"
#include "clioutput.h"
#include "pioexchange.h"
#include "planrun.h"
#include "pulsecommands.h"
#include "velunkaversion.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <optional>

namespace {
QString signalName(int signalNumber)
{
    switch (signalNumber) {
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    default:
        return QStringLiteral("Signal %1").arg(signalNumber);
    }
}

void printMessage(const QString &text)
{
    std::fputs(QStringLiteral("%1: %2\n").arg(QLatin1String(CliProgram), text).toUtf8().constData(), stderr);
    std::fflush(stderr);
}
} // namespace

CliSession::CliSession(const CliArguments &arguments, QObject *parent)
    : QObject(parent), m_arguments(arguments)
{
    m_link.setPort(arguments.port.value_or(PortChoice::number(BoardLine::PortNumber)));
    connect(&m_stopSignals, &StopSignals::received, this, [this](int signalNumber) {
        if (m_stopSignal == 0)
            m_stopSignal = signalNumber;
    });
    connect(&m_log, &ExchangeLog::stopped, this, [](const QString &reason) {
        printMessage(QStringLiteral("Das Protokoll wird nicht weiter geschrieben: %1").arg(reason));
    });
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
    m_log.note(QStringLiteral("Abbruch durch %1").arg(signalName(m_stopSignal)));
    return CliExit::interruptedBy(m_stopSignal);
}

void CliSession::print(const QString &text)
{
    std::fputs(text.toUtf8().constData(), stdout);
    std::fflush(stdout);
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
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(&m_stopSignals, &StopSignals::received, &loop, &QEventLoop::quit);
    timer.start(int(std::max<qint64>(0, ms - since.elapsed())));
    loop.exec();
    return m_stopSignal == 0;
}

int CliSession::runRead()
{
    m_link.setOpen(true);
    const BoardInputsSeen inputs = decodeReply(exchange(m_link, PioRequest::allOff()));
    if (stopRequested())
        return interrupted();
    print(m_arguments.json ? CliOutput::inputsJson(inputs) : CliOutput::inputsLine(inputs));
    return CliExit::Done;
}

int CliSession::runSend()
{
    const auto &data = m_arguments.data;
    m_link.setOpen(true);
    const PioReply reply = exchange(m_link, PioRequest(data[0], data[1], data[2]));
    reply.requireReceivedBytes(PioProtocol::FullReplyBytes);
    const BoardInputsSeen inputs = decodeReply(reply);
    if (stopRequested())
        return interrupted();
    print(m_arguments.json ? CliOutput::sendJson(data, inputs) : CliOutput::sendText(inputs.reply));
    return CliExit::Done;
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
        const PioReply reply = exchange(m_link, onRequest(command));
        onReply = reply.receivedBytes();
        reply.requireReceivedBytes(PioProtocol::FullReplyBytes);
    } catch (const PanelError &error) {
        failure = error;
    }
    disconnect(onWritten);

    // From here on the output may be on: whatever happened, the off-request goes out. A failed
    // first reply or a stop signal sends it at once.
    if (!failure && sinceOn.isValid())
        holdUntil(sinceOn, m_arguments.holdMs);
    std::optional<QByteArray> offReply;
    try {
        const PioReply reply = exchange(m_link, PioRequest::allOff());
        offReply = reply.receivedBytes();
        reply.requireReceivedBytes(PioProtocol::FullReplyBytes);
    } catch (const PanelError &error) {
        if (!failure)
            failure = error;
    }

    if (stopRequested()) {
        printMessage(QStringLiteral("%1 während des Haltens: Ausgang %2 ausgeschaltet.")
                         .arg(signalName(m_stopSignal), QLatin1String(command.channel)));
        if (failure)
            failed(*failure);
        return interrupted();
    }
    // Both replies as they came, also when one of them is too short.
    if (onReply && offReply)
        print(m_arguments.json ? CliOutput::pulseJson(m_arguments.channel, m_arguments.holdMs, *onReply, *offReply)
                               : CliOutput::pulseText(m_arguments.channel, *onReply, *offReply));
    if (failure)
        return failed(*failure);
    return CliExit::Done;
}

int CliSession::runWatch()
{
    // A device missing from the start is no watch at all.
    m_link.setOpen(true);
    // A pipe to a script gets each change as it happens.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    std::optional<BoardInputsSeen> last;
    int shortReplies = 0;
    QElapsedTimer lostSince;
    QEventLoop loop;

    const auto poll = [&] {
        try {
            const BoardInputsSeen inputs = decodeReply(exchange(m_link, PioRequest::allOff()));
            if (lostSince.isValid()) {
                printMessage(QStringLiteral("Die Verbindung zu %1 steht wieder.").arg(m_link.deviceName()));
                lostSince.invalidate();
            }
            if (!last || !inputs.sameInputs(*last)) {
                const QDateTime now = QDateTime::currentDateTime();
                print(m_arguments.json ? CliOutput::watchJson(now, inputs) : CliOutput::watchLine(now, inputs));
            }
            last = inputs;
        } catch (const PanelError &error) {
            if (error.kind() == ErrorKind::ReplyTooShort) {
                ++shortReplies;
                failed(error);
                printMessage(QStringLiteral("Fehlgeschlagene Abfragen bisher: %1; watch liest weiter.").arg(shortReplies));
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
