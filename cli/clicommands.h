// velunka-cli's commands on the board: one session owns the link, the log and the stop signals,
// runs the command the arguments name and returns the exit status.
#pragma once

#include "cli/cliarguments.h"
#include "common/exchangelog.h"
#include "session/ownreplyexchange.h"
#include "link/seriallink.h"
#include "common/stopsignals.h"

#include <QObject>

#include <optional>

class QElapsedTimer;

class CliSession : public QObject
{
    Q_OBJECT

public:
    // Gives the link the chosen port (port 3 if none).
    CliSession(const CliArguments &arguments, QObject *parent = nullptr);

    // Opens the log of --log; false with its reason on stderr.
    bool openLog(const QString &commandText);
    int run();

private:
    int runRead();
    int runPulse();
    int runSend();
    int runWatch();

    // Blocks in an event loop until `ms` have passed since `since` or a stop signal came;
    // false for the signal.
    bool holdUntil(const QElapsedTimer &since, int ms);
    // Lets a stop signal that came while an exchange blocked be seen.
    bool stopRequested();
    int failed(const PanelError &error);
    int interrupted();
    // The result on stdout; false (and why on stderr) when it did not get out.
    bool print(const QString &text);
    void reportOutputFailure();
    // A command that did all else ends with what went wrong besides: lost data, then the output.
    int doneUnless(bool printed);

    CliArguments m_arguments;
    SerialLink m_link;
    ExchangeLog m_log;
    OwnReplyExchange m_exchange;
    StopSignals m_stopSignals;
    int m_stopSignal = 0;
    // Data lost between the exchanges of read, pulse or send (watch reports each as it comes).
    std::optional<PanelError> m_dataLostMeanwhile;
};
