// Windows has no SIGHUP and no socketpair for a signal handler: Ctrl+C, Ctrl+Break and the
// console's close, log-off and shut-down events arrive on a thread of their own, from which the
// number is queued to the main thread as the matching signal.
// A program started with Ctrl+C ignored (the inherited flag that SetConsoleCtrlHandler(NULL,
// TRUE) sets, as for a process group of its own) keeps ignoring it with the handler in place:
// Windows calls no handler for a Ctrl+C that the process ignores.
#include "common/stopsignals.h"
#include "common/exitstatus.h"

#include <QMetaObject>
#include <QPointer>

#include <csignal>
#include <cstdlib>

#include <windows.h>

namespace {

QPointer<StopSignals> receiver;

BOOL WINAPI onConsoleEvent(DWORD event)
{
    const bool interrupt = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
    const int signalNumber = interrupt ? SIGINT : SIGTERM;
    StopSignals *target = receiver.data();
    if (!target)
        return FALSE;
    QMetaObject::invokeMethod(target, "received", Qt::QueuedConnection, Q_ARG(int, signalNumber));
    // After the close, log-off and shut-down events, Windows ends the process as soon as this
    // returns: give the main thread the few seconds Windows allows to switch the outputs off.
    if (!interrupt)
        ::Sleep(5000);
    return TRUE;
}

} // namespace

StopSignals::StopSignals(QObject *parent) : QObject(parent)
{
    receiver = this;
    ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

StopSignals::~StopSignals()
{
    ::SetConsoleCtrlHandler(onConsoleEvent, FALSE);
    receiver = nullptr;
}

void StopSignals::endAsKilledBy(int signalNumber)
{
    // Windows knows no death by signal; the status is the one a POSIX shell would report.
    std::_Exit(ExitStatus::interruptedBy(signalNumber));
}
