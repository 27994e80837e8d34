/*
 * Runs one velunka-cli command through a CliSession. The constructor wires the stop signals to the
 * board session, the log's stop to a one-time message and, for every command but watch, the first
 * data-lost event to a stored error. run() dispatches by command, turns a VelunkaError into a
 * status through failed(), then closes the link and logs the end with that status. read, send and
 * pulse open the board, make their exchange, check for a stop, print text or JSON and finish
 * through doneUnless.
 */
#include "cli/clicommands.h"

#include "cli/clifailure.h"
#include "cli/clioutput.h"
#include "cli/testcommand.h"
#include "cli/watchcommand.h"
#include "boardactions/pulsecommands.h"
#include "common/standardoutput.h"
#include "common/velunkaversion.h"
#include "link/boardline.h"
#include "link/linkerrors.h"

#include <utility>

// m_board is built from m_link; this works because m_link is declared before m_board and so is
// constructed first.
CliSession::CliSession(const CliArguments &arguments, QObject *parent)
    : QObject(parent), m_arguments(arguments), m_board(m_link)
{
    m_link.setPort(arguments.port.value_or(PortChoice::number(BoardLine::PortNumber)));
    m_board.setFixedWait(arguments.fixedWait);
    connect(&m_stopSignals, &StopSignals::received, &m_board, &BoardSession::requestStop);
    connect(&m_log, &ExchangeLog::stopped, this, [this](const QString &reason) { logStopped(reason); });
    if (arguments.command != CliCommand::Watch) {
        // Only the first loss is kept; later ones are dropped, so the error reported at the end is
        // the earliest.
        connect(&m_board, &BoardSession::dataLostBetweenExchanges, this, [this](std::int32_t eventCode) {
            if (!m_dataLostMeanwhile)
                m_dataLostMeanwhile = dataLost(eventCode);
        });
    }
}

bool CliSession::openLog(const QString &commandText)
{
    // Without --log there is nothing to open, and that counts as success.
    if (m_arguments.logFile.isEmpty())
        return true;
    if (!m_log.open(m_arguments.logFile)) {
        printMessage(m_log.errorText());
        return false;
    }
    // The log follows the link only after it has opened.
    m_log.follow(m_link);
    QString where = QStringLiteral("Schnittstelle %1").arg(m_link.port().text());
    // With more than one port, the start line names every socket numbered from 1, as "Nester [1]
    // <port>, [2] <port>", instead of the link's one port.
    if (m_arguments.ports.size() > 1) {
        QStringList sockets;
        for (qsizetype k = 0; k < m_arguments.ports.size(); ++k)
            sockets << QStringLiteral("[%1] %2").arg(k + 1).arg(m_arguments.ports.at(k).text());
        where = QStringLiteral("Nester %1").arg(sockets.join(QStringLiteral(", ")));
    }
    m_log.programStarted(QStringLiteral("%1 %2 %3, %4")
                             .arg(QLatin1String(CliProgram), QStringLiteral(VELUNKA_VERSION), commandText, where));
    return true;
}

int CliSession::run()
{
    int status = CliExit::Done;
    // Ports, Results, Yield and None leave the status at Done here without touching the board.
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
            status = WatchCommand(*this).run();
            break;
        case CliCommand::Test:
            status = runTestPlan(*this);
            break;
        default:
            break;
        }
    } catch (const VelunkaError &error) {
        status = failed(error);
    }
    // This runs after the catch whether or not the command failed, so the link is closed and the
    // end note carries the final status.
    m_link.closeBecause(ClosedAtProgramEnd);
    m_log.programEnded(QStringLiteral("Rückgabewert %1").arg(status));
    return status;
}

void CliSession::logStopped(const QString &reason, int socket)
{
    // std::exchange sets the flag and returns its old value, so the message is printed once for
    // socket 0 and once for all other sockets together.
    if (!std::exchange(socket == 0 ? m_logStopSaid : m_socketLogStopSaid, true))
        printMessage(socketMessage(socket, ExchangeLog::stoppedText(reason)));
}

int CliSession::failed(const VelunkaError &error)
{
    m_log.errorReported(error.number(), error.description());
    reportFailure(error);
    return exitStatusFor(error);
}

int CliSession::interrupted()
{
    // The signal that stopped the board gives both the log note and the exit status.
    const int signalNumber = m_board.stopCause();
    m_log.note(StopSignals::stopBy(signalNumber));
    return CliExit::interruptedBy(signalNumber);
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
    // Data lost meanwhile outranks the printed result, so a command that printed still ends with
    // that error's status.
    if (m_dataLostMeanwhile)
        return failed(*m_dataLostMeanwhile);
    return printed ? CliExit::Done : CliExit::OutputFailed;
}

int CliSession::runRead()
{
    m_board.open();
    // Reading sends the all-off request, so a read also leaves every output off.
    const BoardInputsSeen inputs = m_board.read(PioRequest::allOff());
    // A stop during the exchange prints nothing and ends with the signal's status.
    if (m_board.stopRequested())
        return interrupted();
    return doneUnless(print(m_arguments.json ? CliOutput::inputsJson(inputs) : CliOutput::inputsLine(inputs)));
}

int CliSession::runSend()
{
    const auto &data = m_arguments.data;
    m_board.open();
    // send expects a reply of FullReplyBytes, and its text output is that raw reply.
    const BoardInputsSeen inputs = m_board.read(PioRequest(data[0], data[1], data[2]), PioProtocol::FullReplyBytes);
    if (m_board.stopRequested())
        return interrupted();
    return doneUnless(print(m_arguments.json ? CliOutput::sendJson(data, inputs) : CliOutput::sendText(inputs.reply)));
}

int CliSession::runPulse()
{
    const PulseCommand command = *pulseCommandFor(m_arguments.channel);
    // Failing to open leaves nothing switched on: that one may end the command at once.
    m_board.open();
    // pulse carries any failure in outcome.failure rather than raising it, so the replies, the
    // warning and the stop are still handled below.
    const PulseOutcome outcome = m_board.pulse(onRequest(command), m_arguments.holdMs);

    // The warning is built from the on-request's bytes, so it names this channel. It goes both to
    // the log and to stderr.
    const auto warnIfMayBeOn = [&] {
        if (!outcome.mayBeOn)
            return;
        const QString warning = outputsMayBeOnWarning(onRequest(command).bytes());
        m_log.note(warning);
        printMessage(warning);
    };

    if (m_board.stopRequested()) {
        if (outcome.mayBeOn)
            warnIfMayBeOn();
        else
            printMessage(QStringLiteral("%1 während des Haltens: Ausgang %2 ausgeschaltet.")
                             .arg(StopSignals::nameOf(m_board.stopCause()), QLatin1String(command.channel)));
        // The failure is reported, but its status is dropped; the stop's status wins.
        if (outcome.failure)
            failed(*outcome.failure);
        return interrupted();
    }
    // Both replies as they came, also when one of them is too short or too long.
    bool printed = true;
    // The result is printed only when both replies came. A missing one leaves printed true, and
    // the failure decides the status.
    if (outcome.onReply && outcome.offReply)
        printed = print(m_arguments.json
                            ? CliOutput::pulseJson(m_arguments.channel, m_arguments.holdMs, *outcome.onReply, *outcome.offReply)
                            : CliOutput::pulseText(m_arguments.channel, *outcome.onReply, *outcome.offReply));
    // The error is reported before the warning, and the error's status is returned even if
    // printing failed.
    if (outcome.failure) {
        const int status = failed(*outcome.failure);
        warnIfMayBeOn();
        return status;
    }
    return doneUnless(printed);
}
