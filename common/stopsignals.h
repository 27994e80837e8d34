// SIGINT, SIGTERM and SIGHUP as a Qt signal on the main thread, so that a program can switch the
// board's outputs off and close the port before it ends. One that was ignored when the program
// started stays ignored (nohup, a shell's background job). The handler itself only writes the
// signal's number to a socket (all that is safe there); a socket notifier reads it, also while a
// message box or a wait runs its own event loop.
#pragma once

#include "common/exitstatus.h"

#include <QObject>
#include <QString>

#include <csignal>

#if defined(_WIN32) && !defined(SIGHUP)
// Windows has no SIGHUP; POSIX's number lets code that names it build, and nothing raises it.
#define SIGHUP PosixSignal::Hangup
#endif

class QSocketNotifier;

class StopSignals : public QObject
{
    Q_OBJECT

public:
    explicit StopSignals(QObject *parent = nullptr);
    ~StopSignals() override;

    // Ends the process the way the signal itself would have, for the exit status the shell and
    // the parent expect.
    [[noreturn]] static void endAsKilledBy(int signalNumber);

    // "Abbruch durch SIGTERM": what a stop by the signal is called in the log and a plan's record.
    static QString stopBy(int signalNumber) { return QStringLiteral("Abbruch durch %1").arg(nameOf(signalNumber)); }

    // "SIGINT", "SIGTERM", "SIGHUP", or "Signal N", for messages and the log.
    static QString nameOf(int signalNumber)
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

signals:
    void received(int signalNumber);

private:
    void readSignal();

    QSocketNotifier *m_notifier = nullptr;
};
