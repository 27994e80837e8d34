#include "common/stopsignals.h"
#include "common/exitstatus.h"

#include <QSocketNotifier>

#include <csignal>
#include <vector>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The shared exit statuses are made from POSIX's numbers; this system must use the same.
static_assert(SIGHUP == PosixSignal::Hangup && SIGINT == PosixSignal::Interrupt && SIGPIPE == PosixSignal::BrokenPipe
              && SIGTERM == PosixSignal::Terminate);

constexpr int stopSignals[] = {SIGINT, SIGTERM, SIGHUP};
int signalSocket[2] = {-1, -1}; // [0] written by the handler, [1] read by the notifier
// The stop signals this program handles: those that were not ignored when it started.
std::vector<int> handledSignals;

void onSignal(int signalNumber)
{
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(signalSocket[0], &number, 1);
    errno = savedErrno;
}

} // namespace

StopSignals::StopSignals(QObject *parent) : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalSocket) != 0)
        return;
    m_notifier = new QSocketNotifier(signalSocket[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &StopSignals::readSignal);

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    handledSignals.clear();
    for (const int signalNumber : stopSignals) {
        // A signal ignored from the start (nohup, a shell's background job, trap '' HUP) was
        // meant to pass this program by, as it passes every program that does not change it.
        struct sigaction before {};
        if (::sigaction(signalNumber, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signalNumber, &action, nullptr);
        handledSignals.push_back(signalNumber);
    }
}

StopSignals::~StopSignals()
{
    for (const int signalNumber : handledSignals)
        ::signal(signalNumber, SIG_DFL);
    handledSignals.clear();
    delete m_notifier;
    for (int &fd : signalSocket) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void StopSignals::endAsKilledBy(int signalNumber)
{
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
    ::_exit(ExitStatus::interruptedBy(signalNumber)); // only if the signal was blocked
}

void StopSignals::readSignal()
{
    unsigned char number = 0;
    while (::read(signalSocket[1], &number, 1) == 1)
        emit received(number);
}
