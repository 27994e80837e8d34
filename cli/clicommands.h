// velunka-cli's commands on the board: one session owns the link, the log, the stop signals and
// the board session through which every command reaches the board; it runs the command the
// arguments name and returns the exit status. watch and test have units of their own.
#pragma once

#include "cli/cliarguments.h"
#include "common/exchangelog.h"
#include "common/stopsignals.h"
#include "link/seriallink.h"
#include "session/boardsession.h"

#include <QObject>

#include <optional>

class CliSession : public QObject
{
    Q_OBJECT

public:
    // Gives the link the chosen port (port 3 if none).
    CliSession(const CliArguments &arguments, QObject *parent = nullptr);

    // Opens the log of --log; false with its reason on stderr.
    bool openLog(const QString &commandText);
    int run();

    // For the commands' units.
    const CliArguments &arguments() const { return m_arguments; }
    SerialLink &link() { return m_link; }
    ExchangeLog &log() { return m_log; }
    BoardSession &board() { return m_board; }
    StopSignals &stopSignals() { return m_stopSignals; }
    // An error to the log and stderr; its exit status.
    int failed(const VelunkaError &error);
    // The stop signal to the log; its exit status.
    int interrupted();
    // The log stopped for good: why, on stderr, once for the session's own (and a run's on its
    // own, which writes the same file, socket 0) and once for a station's sockets, with the one
    // that found it ("Nest 2: …").
    void logStopped(const QString &reason, int socket = 0);
    // The result on stdout; false (and why on stderr and in the log) when it did not get out.
    bool print(const QString &text);
    void reportOutputFailure();

private:
    int runRead();
    int runPulse();
    int runSend();
    // A command that did all else ends with what went wrong besides: lost data, then the output.
    int doneUnless(bool printed);

    CliArguments m_arguments;
    SerialLink m_link;
    ExchangeLog m_log;
    StopSignals m_stopSignals;
    BoardSession m_board;
    // Data lost between the exchanges of read, pulse or send (watch reports each as it comes).
    std::optional<VelunkaError> m_dataLostMeanwhile;
    bool m_logStopSaid = false;
    bool m_socketLogStopSaid = false;
};
