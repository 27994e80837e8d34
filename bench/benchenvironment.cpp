/*
 * Starts a private Xvfb display and a session dbus-daemon as child processes, reads the display
 * number and the bus address each prints on descriptor 3, and puts them into the environment so
 * that programs started later inherit them. startXSession has to run before QApplication, since it
 * also sets QT_QPA_PLATFORM. endXSession stops the bus first and then the server. thisMachine
 * gathers the CPU model, logical core count, memory and kernel from /proc and uname for the
 * report.
 */
#include "bench/benchenvironment.h"

#include "bench/benchstats.h"
#include "tests/support/monotonicclock.h"

#include <QRegularExpression>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Starts argv with a pipe on descriptor 3 of its own and reads the first line it writes there.
pid_t startAndReadLine(const std::vector<std::string> &words, QString &line)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t pid = fork();
    // In the child, descriptor 3 becomes the pipe's writing end and 0, 1 and 2 go to /dev/null, so
    // the program's only output the parent sees is what it writes to 3.
    if (pid == 0) {
        // The pipe's own descriptors may be 3 themselves: copy the writing end aside first.
        const int writer = dup(fds[1]);
        ::close(fds[0]);
        ::close(fds[1]);
        dup2(writer, 3);
        if (writer != 3)
            ::close(writer);
        const int null = ::open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char *> argv;
        for (const std::string &word : words)
            argv.push_back(const_cast<char *>(word.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // 127 is the status a shell reports for a command that could not be run.
        _exit(127);
    }
    ::close(fds[1]);
    std::string text;
    // The parent waits at most 10 s, polling in 100 ms steps, until a newline arrives. On a
    // timeout or end of file it keeps whatever it read, possibly nothing, and still returns the
    // pid.
    const long long deadline = monotonicNs() + 10'000'000'000LL;
    while (text.find('\n') == std::string::npos && monotonicNs() < deadline) {
        pollfd wait{fds[0], POLLIN, 0};
        if (poll(&wait, 1, 100) <= 0)
            continue;
        char buffer[256];
        const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        text.append(buffer, std::size_t(got));
    }
    ::close(fds[0]);
    // Only the text before the first newline counts; with no newline, substr keeps all of it.
    line = QString::fromStdString(text.substr(0, text.find('\n'))).trimmed();
    return pid;
}

void endChild(pid_t &pid)
{
    // A pid of -1 or 0 means nothing was started or it was already ended, so a second call does
    // nothing.
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    int status = 0;
    // waitpid reaps the child so that it does not linger as a zombie; resetting pid makes
    // endXSession harmless to call twice.
    waitpid(pid, &status, 0);
    pid = -1;
}

} // namespace

XSession startXSession()
{
    XSession session;
    QString number;
    session.server = startAndReadLine({"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                                       "-noreset"},
                                      number);
    // The display number must be non-empty and all digits. Otherwise the server is stopped and the
    // session comes back with an empty display, no bus and no variables set.
    if (session.server <= 0 || number.isEmpty() || number.toInt() < 0 || !std::all_of(number.begin(), number.end(), [](QChar c) { return c.isDigit(); })) {
        endChild(session.server);
        return session;
    }
    session.display = QLatin1Char(':') + number;
    qputenv("DISPLAY", session.display.toLocal8Bit());
    session.bus = startAndReadLine({"dbus-daemon", "--session", "--nofork", "--print-address=3"}, session.busAddress);
    // A bus that fails to start leaves the X server running and DBUS_SESSION_BUS_ADDRESS unset.
    if (session.bus <= 0 || session.busAddress.isEmpty())
        endChild(session.bus);
    else
        qputenv("DBUS_SESSION_BUS_ADDRESS", session.busAddress.toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    return session;
}

void endXSession(XSession &session)
{
    endChild(session.bus);
    endChild(session.server);
}

Machine thisMachine()
{
    Machine machine;
    const QString cpuinfo = readText(QStringLiteral("/proc/cpuinfo"));
    machine.cpu = procField(cpuinfo, QStringLiteral("model name"));
    // Counts the lines that begin with "processor", one for each logical CPU listed.
    machine.cores = int(cpuinfo.count(QRegularExpression(QStringLiteral("(^|\\n)processor\\s*:"))));
    // MemTotal is given in kB, so two divisions by 1024 give GiB; 16318000 kB gives about 15.56.
    machine.memoryGiB = double(procNumber(readText(QStringLiteral("/proc/meminfo")), QStringLiteral("MemTotal")))
                        / 1024.0 / 1024.0;
    utsname name{};
    if (uname(&name) == 0)
        machine.kernel = QStringLiteral("%1 %2 %3").arg(name.sysname, name.release, name.machine);
    return machine;
}
