#include "common/standardoutput.h"

#include "common/exitstatus.h"
#include "common/fileerrortext.h"

#include <cerrno>
#include <cstdio>

#ifndef _WIN32
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#endif

namespace {
int lastFailure = 0;
}

namespace StandardOutput {

void prepare()
{
#ifndef _WIN32
    ::signal(SIGPIPE, SIG_IGN);
    // A file-size limit (ulimit -f) is a full disk to a program that checks its writes: the write
    // fails with EFBIG and is said as any failed write, where the signal would end the program
    // before its verdict, its results and its message.
    ::signal(SIGXFSZ, SIG_IGN);
    for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
        if (::fcntl(stream, F_GETFD) != -1 || errno != EBADF)
            continue;
        // Read-only: a write to the stand-in fails with EBADF, as it did on the closed stream.
        const int standIn = ::open("/dev/null", O_RDONLY);
        if (standIn >= 0 && standIn != stream) {
            ::dup2(standIn, stream);
            ::close(standIn);
        }
    }
#endif
}

bool write(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    errno = 0;
    const bool written = std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout) == std::size_t(bytes.size())
                         && std::fflush(stdout) == 0;
    if (written)
        return true;
    lastFailure = errno != 0 ? errno : EIO;
    std::clearerr(stdout);
    return false;
}

bool readerGone()
{
#ifdef _WIN32
    return false;
#else
    pollfd output{STDOUT_FILENO, 0, 0};
    if (::poll(&output, 1, 0) <= 0 || !(output.revents & POLLERR))
        return false;
    lastFailure = EPIPE;
    return true;
#endif
}

QString failureText()
{
    if (lastFailure == EBADF)
        return QStringLiteral("die Standardausgabe ist geschlossen");
    return fileErrorText(lastFailure, QStringLiteral("die Standardausgabe"));
}

QString failureMessage()
{
    return QStringLiteral("Die Ausgabe ließ sich nicht schreiben: %1").arg(failureText());
}

int printAndEnd(const char *program, const QString &text)
{
    if (write(text))
        return ExitStatus::Done;
    std::fprintf(stderr, "%s: %s\n", program, qPrintable(failureMessage()));
    return ExitStatus::OutputFailed;
}

} // namespace StandardOutput
