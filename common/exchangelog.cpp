#include "common/exchangelog.h"

#include "link/escapedtext.h"

#include <cstdio>

#include "link/commevents.h"
#include "common/fileerrortext.h"
#include "protocol/pioprotocol.h"
#include "link/seriallink.h"

#include <QDateTime>
#include <QFileInfo>

#include <cerrno>

#ifdef Q_OS_WIN
#include <QRegularExpression>
#else
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {


QString deviceRefusal(const QString &path)
{
    return QStringLiteral("%1 ist ein Gerät, keine Datei").arg(path);
}

#ifdef Q_OS_WIN

// The names Windows gives its devices, in any folder and with any extension: the console, the
// null device, the serial and parallel ports; and every path into the device namespace.
bool namesADevice(const QString &path)
{
    static const QRegularExpression deviceName(QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])(\\..*)?$"),
                                               QRegularExpression::CaseInsensitiveOption);
    return path.startsWith(QLatin1String("\\\\.\\")) || path.startsWith(QLatin1String("//./"))
           || deviceName.match(QFileInfo(path).fileName()).hasMatch();
}

#else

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
        return deviceRefusal(path);
    if (S_ISSOCK(seen.st_mode))
        return QStringLiteral("%1 ist ein Socket, keine Datei").arg(path);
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
        return {-1, refusal.isEmpty() ? deviceRefusal(path) : refusal};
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

ExchangeLog::ExchangeLog(QObject *parent) : QObject(parent) {}

bool ExchangeLog::open(const QString &path)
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
    else if (namesADevice(path))
        refusal = deviceRefusal(path);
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
    if (!refusal.isEmpty()) {
        m_errorText = QStringLiteral("Das Protokoll %1 kann nicht geöffnet werden: %2").arg(path, refusal);
        return false;
    }
    m_errorText.clear();
    m_stopReason.clear();
    return true;
}

void ExchangeLog::follow(const SerialLink &link)
{
    connect(&link, &SerialLink::opened, this, [this](const QString &device, const QString &settings) {
        note(QStringLiteral("Schnittstelle geöffnet: %1, %2").arg(device, settings));
    });
    connect(&link, &SerialLink::openFailed, this,
            [this](const QString &cause) { note(QStringLiteral("Schnittstelle nicht geöffnet: %1").arg(cause)); });
    connect(&link, &SerialLink::closed, this,
            [this](const QString &reason) { note(QStringLiteral("Schnittstelle geschlossen: %1").arg(reason)); });
    connect(&link, &SerialLink::requestWritten, this, &ExchangeLog::logRequest);
    connect(&link, &SerialLink::replyRead, this, &ExchangeLog::logReply);
    connect(&link, &SerialLink::inputDropped, this,
            [this](qsizetype count) { note(QStringLiteral("verworfen: %1 Bytes").arg(count)); });
    connect(&link, &SerialLink::commEvent, this, &ExchangeLog::logDataLoss);
}

void ExchangeLog::programStarted(const QString &what)
{
    note(QStringLiteral("Start: %1").arg(what));
}

void ExchangeLog::programEnded(const QString &how)
{
    note(QStringLiteral("Ende: %1").arg(how));
}

void ExchangeLog::errorReported(std::int32_t number, const QString &text)
{
    note(QStringLiteral("Fehlermeldung Nr. %1: %2").arg(number).arg(text));
}

void ExchangeLog::logRequest(const QByteArray &bytes)
{
    QString event = QStringLiteral("Anfrage: %1").arg(hexBytes(bytes));
    if (outputsMayBeOn(bytes)) {
        m_sinceSwitchedOn.start();
    } else if (PioRequest::fromBytes(bytes) && m_sinceSwitchedOn.isValid()) {
        event += QStringLiteral(" (schaltet aus, nach %1 ms)").arg(m_sinceSwitchedOn.elapsed());
        m_sinceSwitchedOn.invalidate();
    }
    note(event);
}

void ExchangeLog::logReply(const QByteArray &bytes)
{
    note(bytes.isEmpty() ? QStringLiteral("Antwort (0 Bytes)")
                         : QStringLiteral("Antwort (%1 Bytes): %2").arg(bytes.size()).arg(hexBytes(bytes)));
}

void ExchangeLog::logDataLoss(std::int32_t code)
{
    if (isDataLossEvent(code))
        note(QStringLiteral("Datenverlust (Ereignis %1)").arg(code));
}

void ExchangeLog::note(const QString &event)
{
    if (!m_file.isOpen())
        return;
    const QByteArray line =
        (timestamp(QDateTime::currentDateTime()) + QLatin1Char(' ') + withControlCharactersEscaped(event) + QLatin1Char('\n')).toUtf8();
    QString failure;
    if (writeLine(line, failure))
        return;
    m_stopReason = QStringLiteral("Schreiben in %1 ist fehlgeschlagen (%2)").arg(m_path, failure);
    m_file.close();
    emit stopped(m_stopReason);
}

bool ExchangeLog::writeLine(const QByteArray &line, QString &failure)
{
#ifdef Q_OS_WIN
    if (m_file.write(line) == line.size())
        return true;
    failure = m_file.errorString();
    return false;
#else
    const int error = writeAll(m_file.handle(), line);
    if (error == 0)
        return true;
    failure = fileErrorText(error, m_path);
    return false;
#endif
}

// Formatted by hand: the last lines are written while the process ends, when Qt's locale
// objects (which QDateTime::toString uses) may already be gone.
QString ExchangeLog::timestamp(const QDateTime &localTime)
{
    const QDate date = localTime.date();
    const QTime time = localTime.time();
    const int offsetMinutes = localTime.offsetFromUtc() / 60;
    const int magnitude = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02d:%02d", date.year(), date.month(),
                  date.day(), time.hour(), time.minute(), time.second(), time.msec(), offsetMinutes < 0 ? '-' : '+',
                  magnitude / 60, magnitude % 60);
    return QString::fromLatin1(text);
}
