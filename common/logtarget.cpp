#include "common/logtarget.h"

#include "common/fileerrortext.h"
#include "common/filekinds.h"

#include <cerrno>

#ifdef Q_OS_WIN
#include <QFileInfo>
#else
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifndef Q_OS_WIN

bool sameFile(const struct stat &one, const struct stat &other)
{
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// stdout or stderr where `seen` is the file one of them writes to (/dev/stdout, /dev/stderr and
// what they lead to), else -1.
int standardStreamOf(const struct stat &seen)
{
    for (const int stream : {STDOUT_FILENO, STDERR_FILENO}) {
        struct stat streamFile {};
        if (::fstat(stream, &streamFile) == 0 && sameFile(seen, streamFile))
            return stream;
    }
    return -1;
}

// Why a file of this kind takes no log; empty for a regular file and a FIFO.
QString refusalOf(const struct stat &seen, const QString &path)
{
    if (S_ISDIR(seen.st_mode))
        return fileErrorText(EISDIR, path);
    if (S_ISCHR(seen.st_mode) || S_ISBLK(seen.st_mode))
        return notAFileRefusal(path, NotAFile::Device);
    if (S_ISSOCK(seen.st_mode))
        return notAFileRefusal(path, NotAFile::Socket);
    return {};
}

struct OpenedLog
{
    int fd = -1;
    QString refusal;
};

// A standard stream is shared, not opened again: its own output and the log's lines then keep
// their order in the one file, and a stream that is a socket can be written at all.
OpenedLog openForAppending(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat seen {};
    bool fifo = false;
    if (::stat(native.constData(), &seen) == 0) {
        if (const int stream = standardStreamOf(seen); stream >= 0) {
            const int fd = ::fcntl(stream, F_DUPFD_CLOEXEC, 0);
            return fd >= 0 ? OpenedLog{fd, {}} : OpenedLog{-1, fileErrorText(errno, path)};
        }
        if (const QString refusal = refusalOf(seen, path); !refusal.isEmpty())
            return {-1, refusal};
        fifo = S_ISFIFO(seen.st_mode);
    } else if (errno != ENOENT) {
        return {-1, fileErrorText(errno, path)};
    }
    // Nothing but a FIFO may block the open: it waits for its reader, as a shell's redirection
    // does. A device would be opened, and refused, without waiting for its line.
    const int fd = ::open(native.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_CLOEXEC | (fifo ? 0 : O_NONBLOCK),
                          0666);
    if (fd < 0)
        return {-1, fileErrorText(errno, path)};
    // What was opened need not be what was looked at a moment before.
    if (::fstat(fd, &seen) != 0 || !(S_ISREG(seen.st_mode) || S_ISFIFO(seen.st_mode))) {
        const QString refusal = refusalOf(seen, path);
        ::close(fd);
        return {-1, refusal.isEmpty() ? notAFileRefusal(path, NotAFile::Device) : refusal};
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return {fd, {}};
}

// Every byte of the line, however the file takes them; the errno of a failure.
int writeAll(int fd, const QByteArray &line)
{
    const char *next = line.constData();
    qsizetype left = line.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, next, std::size_t(left));
        if (written >= 0) {
            next += written;
            left -= written;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // A shared stream that another program made non-blocking: wait as a blocking write would.
            pollfd writable{fd, POLLOUT, 0};
            ::poll(&writable, 1, -1);
        } else if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

#endif

} // namespace

QString LogTarget::open(const QString &path)
{
    m_file.close();
    m_path = path;
    QString refusal;
    // Unbuffered: every line reaches the file in one write of its own, before the event's
    // caller goes on.
#ifdef Q_OS_WIN
    m_file.setFileName(path);
    if (QFileInfo(path).isDir())
        refusal = fileErrorText(EISDIR, path);
    else if (namesAWindowsDevice(path))
        refusal = notAFileRefusal(path, NotAFile::Device);
    else if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        refusal = m_file.errorString();
#else
    const OpenedLog opened = openForAppending(path);
    refusal = opened.refusal;
    if (opened.fd >= 0 && !m_file.open(opened.fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        refusal = m_file.errorString();
        ::close(opened.fd);
    }
#endif
    return refusal;
}

QString LogTarget::writeLine(const QByteArray &line)
{
#ifdef Q_OS_WIN
    if (m_file.write(line) == line.size())
        return {};
    return m_file.errorString();
#else
    const int error = writeAll(m_file.handle(), line);
    return error == 0 ? QString() : fileErrorText(error, m_path);
#endif
}
