/*
 * Simulates a PIO board on a pseudo-terminal. The constructor opens the terminal, optionally links
 * it, and starts a thread running serve. serve polls the master side and an eventfd. Bytes it
 * reads go through takeRequestBytes, which cuts out seven-byte requests after a header.
 * handleRequest then records each request, updates the latches and schedules a reply on a
 * due-ordered list, which serve writes out when due. State is shared under m_mutex between that
 * thread and callers of the setters and queries; sendUnsolicited, unplug and plugIn call wake
 * afterwards so a waiting poll sees the change.
 */
#include "sim/simulatedboard.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

namespace {

const QByteArray requestHeader("\x01\x3F\x3F\xFC", 4);
// A request is the header followed by three latch bytes, which handleRequest takes as the outputs.
constexpr qsizetype requestSize = 7;
// Status bytes of every reply: no fault, nothing pending.
constexpr char statusByte1 = 0x00;
constexpr char statusByte2 = 0x00;

QString hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

QString timeStamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz"));
}

// "57600 8N1": the line as whoever opened the terminal's other end has set it, which for a board
// behind a serial port server is what the far side really did.
QString lineSettingsOf(int terminalFd)
{
    termios settings{};
    // Returns "?" while unplugged (fd -1) or when tcgetattr fails.
    if (terminalFd < 0 || tcgetattr(terminalFd, &settings) != 0)
        return QStringLiteral("?");
    struct Speed
    {
        speed_t code;
        int baud;
    };
    static constexpr Speed speeds[] = {{B1200, 1200},   {B2400, 2400},   {B4800, 4800},     {B9600, 9600},
                                       {B19200, 19200}, {B38400, 38400}, {B57600, 57600},   {B115200, 115200},
                                       {B230400, 230400}};
    // A speed outside the table shows as 0 baud.
    int baud = 0;
    for (const Speed &speed : speeds)
        if (cfgetospeed(&settings) == speed.code)
            baud = speed.baud;
    // Any size other than CS5, CS6 or CS7 reads as 8 bits.
    const int dataBits = (settings.c_cflag & CSIZE) == CS5 ? 5 : (settings.c_cflag & CSIZE) == CS6 ? 6
                       : (settings.c_cflag & CSIZE) == CS7 ? 7 : 8;
    const char parity = !(settings.c_cflag & PARENB) ? 'N' : (settings.c_cflag & PARODD) ? 'O' : 'E';
    const int stopBits = (settings.c_cflag & CSTOPB) ? 2 : 1;
    return QStringLiteral("%1 %2%3%4").arg(baud).arg(dataBits).arg(QLatin1Char(parity)).arg(stopBits);
}

int portOffset(char port)
{
    // Any letter but B or C maps to offset 2; parseBoardWiring admits only B, C and D.
    return port == 'B' ? 0 : port == 'C' ? 1 : 2;
}

} // namespace

std::optional<std::vector<BoardWire>> parseBoardWiring(const QString &text)
{
    // Every comma-separated part must match whole after trimming, or the whole text is refused; an
    // empty text is one empty part and so is refused. Example: "B5=C0, B4=C1" gives two wires,
    // output B bit 5 to input C bit 0 and output B bit 4 to input C bit 1.
    static const QRegularExpression item(QStringLiteral("^([BCD])([0-7])=([BCD])([0-7])$"));
    std::vector<BoardWire> wiring;
    for (const QString &part : text.split(QLatin1Char(','))) {
        const QRegularExpressionMatch match = item.match(part.trimmed());
        if (!match.hasMatch())
            return std::nullopt;
        wiring.push_back({match.captured(1).at(0).toLatin1(), match.captured(2).toInt(),
                          match.captured(3).at(0).toLatin1(), match.captured(4).toInt()});
    }
    return wiring;
}

SimulatedBoard::SimulatedBoard(QString linkPath) : m_linkPath(std::move(linkPath))
{
    // The eventfd lets other threads interrupt serve's poll; being nonblocking, it never makes
    // wake wait.
    m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_wakeFd < 0)
        throw std::runtime_error("eventfd failed");
    try {
        openTerminal();
    } catch (...) {
        // closeTerminal closes whatever descriptors openTerminal opened before it threw.
        closeTerminal();
        ::close(m_wakeFd);
        throw;
    }
    // The thread starts only once the terminal is open, so serve never sees a half-built board.
    m_thread = std::thread([this] { serve(); });
}

SimulatedBoard::~SimulatedBoard()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the lock that serve checks its loop condition under. wake then gets serve out
        // of poll, and join comes before closeTerminal so the thread never uses a closed
        // descriptor.
        m_stopping = true;
    }
    wake();
    m_thread.join();
    closeTerminal();
    ::close(m_wakeFd);
}

void SimulatedBoard::openTerminal()
{
    // Nonblocking, so reads and writes on the master return rather than wait; poll does the
    // waiting.
    m_masterFd = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_masterFd < 0 || ::grantpt(m_masterFd) != 0 || ::unlockpt(m_masterFd) != 0)
        throw std::runtime_error("no pseudo-terminal");
    m_devicePath = QString::fromLocal8Bit(::ptsname(m_masterFd));
    // The slave side is held open as well; lineSettingsOf reads the line settings through it.
    m_slaveFd = ::open(::ptsname(m_masterFd), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slaveFd < 0)
        throw std::runtime_error("cannot open the pseudo-terminal's device");
    // A serial line carries bytes untouched: no echo, no line editing, no newline mapping,
    // from the first byte on, before the panel sets its own mode.
    termios mode{};
    ::tcgetattr(m_slaveFd, &mode);
    ::cfmakeraw(&mode);
    ::tcsetattr(m_slaveFd, TCSANOW, &mode);

    if (!m_linkPath.isEmpty()) {
        // Only an earlier link is replaced: a file, a folder or a device at the path is someone
        // else's.
        if (const QFileInfo existing(m_linkPath); existing.exists() || existing.isSymLink()) {
            if (!existing.isSymLink())
                throw std::runtime_error("there is something else than a symbolic link at " + m_linkPath.toStdString());
            QFile::remove(m_linkPath);
        }
        if (!QFile::link(m_devicePath, m_linkPath))
            throw std::runtime_error("cannot make the link " + m_linkPath.toStdString() + " (is its folder there?)");
    }
}

void SimulatedBoard::closeTerminal()
{
    if (m_masterFd >= 0)
        ::close(m_masterFd);
    if (m_slaveFd >= 0)
        ::close(m_slaveFd);
    m_masterFd = m_slaveFd = -1;
    // The link goes with the terminal, unless something else has taken its place meanwhile.
    if (!m_linkPath.isEmpty() && QFileInfo(m_linkPath).isSymLink())
        QFile::remove(m_linkPath);
}

QString SimulatedBoard::devicePath() const
{
    // Locked because plugIn rewrites the device path.
    std::lock_guard lock(m_mutex);
    return m_devicePath;
}

QString SimulatedBoard::portPath() const
{
    std::lock_guard lock(m_mutex);
    // The link when one was asked for, otherwise the device itself.
    return m_linkPath.isEmpty() ? m_devicePath : m_linkPath;
}

void SimulatedBoard::wake() const
{
    // Adds one to the eventfd counter; serve reads it back to reset it, so several wakes before
    // one poll count as one.
    const std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(m_wakeFd, &one, sizeof one);
}

void SimulatedBoard::setInputs(BoardInputs inputs)
{
    std::lock_guard lock(m_mutex);
    m_inputs = inputs;
}

void SimulatedBoard::setInputSequence(std::vector<BoardInputs> sequence)
{
    std::lock_guard lock(m_mutex);
    m_inputSequence = std::move(sequence);
}

void SimulatedBoard::setReplyLength(int length)
{
    std::lock_guard lock(m_mutex);
    // A negative length becomes 0, an empty reply.
    m_replyLength = std::max(0, length);
}

void SimulatedBoard::setReplyDelay(std::chrono::milliseconds delay)
{
    std::lock_guard lock(m_mutex);
    m_replyDelay = delay;
}

void SimulatedBoard::setSilent(bool silent)
{
    std::lock_guard lock(m_mutex);
    m_silent = silent;
}

void SimulatedBoard::setWiring(std::vector<BoardWire> wiring, std::chrono::milliseconds settle)
{
    std::lock_guard lock(m_mutex);
    m_wiring = std::move(wiring);
    m_wireSettle = settle;
}

void SimulatedBoard::setReplyScript(ReplyScript script)
{
    std::lock_guard lock(m_mutex);
    m_script = std::move(script);
}

void SimulatedBoard::sendUnsolicited(const QByteArray &bytes, std::chrono::milliseconds after)
{
    {
        std::lock_guard lock(m_mutex);
        // While unplugged the bytes are dropped, not kept for later.
        if (m_masterFd < 0)
            return;
        schedule(bytes, after);
    }
    wake();
}

void SimulatedBoard::unplug()
{
    {
        std::lock_guard lock(m_mutex);
        // Clearing the buffers and pending replies here means nothing from before the unplug goes
        // out on the terminal that plugIn opens.
        closeTerminal();
        m_incoming.clear();
        m_outgoing.clear();
        m_pendingReplies.clear();
    }
    wake();
}

void SimulatedBoard::plugIn()
{
    {
        std::lock_guard lock(m_mutex);
        // A second plugIn does nothing. openTerminal may give a new device path and makes the link
        // again; if it throws, no wake follows.
        if (m_masterFd >= 0)
            return;
        openTerminal();
    }
    wake();
}

std::vector<BoardRequest> SimulatedBoard::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

int SimulatedBoard::requestCount() const
{
    std::lock_guard lock(m_mutex);
    return int(m_requests.size());
}

bool SimulatedBoard::waitForRequests(int count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    // Counts all requests since the board was made, not since this call; returns true once there
    // are `count` of them, false on timeout.
    return m_requestArrived.wait_for(lock, timeout, [&] { return int(m_requests.size()) >= count; });
}

QByteArray SimulatedBoard::latches() const
{
    std::lock_guard lock(m_mutex);
    return m_latches;
}

void SimulatedBoard::setLogSink(std::function<void(const QString &)> sink)
{
    std::lock_guard lock(m_mutex);
    m_logSink = std::move(sink);
}

// Lays out inputs B, C and D, the latch bytes and two status bytes, eight in all for a request's
// three latches, then cuts or zero-pads to `length`. Example: length 5 gives the inputs and the
// first two latch bytes; length 10 adds two zero bytes.
QByteArray SimulatedBoard::reply(BoardInputs inputs, const QByteArray &latches, int length)
{
    QByteArray full;
    full.append(char(inputs.b)).append(char(inputs.c)).append(char(inputs.d));
    full.append(latches);
    full.append(statusByte1).append(statusByte2);
    if (length <= full.size())
        return full.left(length);
    return full + QByteArray(length - full.size(), '\0');
}

void SimulatedBoard::log(const QString &line, std::unique_lock<std::mutex> &lock)
{
    // The sink is copied and called unlocked, so it may call back into the board; the caller's
    // state may change while it runs.
    const auto sink = m_logSink;
    if (!sink)
        return;
    lock.unlock();
    sink(timeStamp() + QLatin1Char(' ') + line);
    lock.lock();
}

BoardInputs SimulatedBoard::currentInputs()
{
    if (m_inputSequence.empty())
        return m_inputs;
    // Indexed by the number of requests recorded so far, and called before the current request is
    // recorded: request 0 gets entry 0, and the sequence repeats.
    return m_inputSequence[m_requests.size() % m_inputSequence.size()];
}

BoardInputs SimulatedBoard::wiredInputs(BoardInputs inputs) const
{
    // Until m_wireSettle has passed since the last latch change, the wires follow the latches from
    // before that change. A later wire to the same input bit overrides an earlier one.
    const bool settled = std::chrono::steady_clock::now() - m_latchedAt >= m_wireSettle;
    const QByteArray &latches = settled ? m_latches : m_settledLatches;
    for (const BoardWire &wire : m_wiring) {
        // Example: with wire B5=C0, a B latch of 0x20 sets bit 0 of input C, and 0x00 clears it.
        const bool on = (std::uint8_t(latches.at(portOffset(wire.outPort))) >> wire.outBit) & 1;
        std::uint8_t &input = wire.inPort == 'B' ? inputs.b : wire.inPort == 'C' ? inputs.c : inputs.d;
        input = std::uint8_t(on ? input | (1u << wire.inBit) : input & ~(1u << wire.inBit));
    }
    return inputs;
}

void SimulatedBoard::takeRequestBytes(const QByteArray &bytes, std::unique_lock<std::mutex> &lock)
{
    m_incoming.append(bytes);
    for (;;) {
        const qsizetype start = m_incoming.indexOf(requestHeader);
        // Bytes before a header are no request; without a header, keep only a tail that could
        // still become one.
        qsizetype skip = start;
        // Example: with no header found but the header's first two bytes at the end, the loop
        // finds them as a possible start and skips only what comes before. With no such tail,
        // everything is skipped.
        if (start < 0) {
            skip = m_incoming.size();
            for (qsizetype from = std::max<qsizetype>(0, skip - (requestHeader.size() - 1));
                 from < m_incoming.size(); ++from) {
                if (requestHeader.startsWith(m_incoming.mid(from))) {
                    skip = from;
                    break;
                }
            }
        }
        if (skip > 0) {
            const QByteArray skipped = m_incoming.left(skip);
            m_incoming.remove(0, skip);
            log(QStringLiteral("skipped %1").arg(hex(skipped)), lock);
        }
        // If a header was found but fewer than seven bytes stand from it on, they are kept to wait
        // for more.
        if (start < 0 || m_incoming.size() < requestSize)
            return;
        const QByteArray request = m_incoming.left(requestSize);
        m_incoming.remove(0, requestSize);
        // Loops because one read can carry several requests.
        handleRequest(request, lock);
    }
}

void SimulatedBoard::handleRequest(const QByteArray &request, std::unique_lock<std::mutex> &lock)
{
    const int number = int(m_requests.size());
    // A wired input settles from the request that changed its latch; the same outputs sent again
    // change nothing on the wire.
    if (const QByteArray latches = request.mid(4, 3); latches != m_latches) {
        const auto now = std::chrono::steady_clock::now();
        // m_settledLatches moves on only if the previous change had settled, so changes that come
        // faster than the settle time keep the wires on the last settled outputs. Example: with
        // settle 100 ms and changes at 0 and 50 ms, replies until 150 ms use the latches from
        // before the change at 0.
        if (now - m_latchedAt >= m_wireSettle)
            m_settledLatches = m_latches;
        m_latches = latches;
        m_latchedAt = now;
    }
    // Inputs are taken before the request is recorded, which the indexing in currentInputs relies
    // on.
    const BoardInputs inputs = wiredInputs(currentInputs());
    const QString line = lineSettingsOf(m_slaveFd);
    m_requests.push_back({std::chrono::system_clock::now(), request, line});
    m_requestArrived.notify_all();
    log(hex(request) + QLatin1Char(' ') + line, lock);

    std::optional<QByteArray> answer;
    // The script runs unlocked and may return nothing to fall back to the normal reply; a scripted
    // answer goes out even when silent.
    if (const auto script = m_script) {
        lock.unlock();
        answer = script(number, request);
        lock.lock();
    }
    if (!answer) {
        if (m_silent)
            return;
        answer = reply(inputs, m_latches, m_replyLength);
    }
    // Replies and unsolicited bytes share the same due-ordered list.
    schedule(*answer, m_replyDelay);
}

void SimulatedBoard::schedule(const QByteArray &bytes, std::chrono::milliseconds after)
{
    const auto due = std::chrono::steady_clock::now() + after;
    const auto later = std::find_if(m_pendingReplies.begin(), m_pendingReplies.end(),
                                    [due](const PendingReply &pending) { return pending.due > due; });
    m_pendingReplies.insert(later, {due, bytes});
}

void SimulatedBoard::serve()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        const auto now = std::chrono::steady_clock::now();
        while (!m_pendingReplies.empty() && m_pendingReplies.front().due <= now) {
            m_outgoing.append(m_pendingReplies.front().bytes);
            m_pendingReplies.pop_front();
        }
        if (m_masterFd >= 0 && !m_outgoing.isEmpty()) {
            // A partial write keeps the rest for the next round.
            const ssize_t written = ::write(m_masterFd, m_outgoing.constData(), m_outgoing.size());
            if (written > 0)
                m_outgoing.remove(0, written);
        }

        int timeoutMs = -1;
        if (!m_pendingReplies.empty()) {
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
                m_pendingReplies.front().due - now);
            // duration_cast truncates, so one ms is added to wake at or after the due time rather
            // than just before it; a due time already past gives 0.
            timeoutMs = int(std::max<std::int64_t>(0, wait.count() + 1));
        }
        pollfd watched[2] = {{m_wakeFd, POLLIN, 0}, {m_masterFd, POLLIN, 0}};
        // POLLOUT is asked for only while something waits to be written; otherwise poll would
        // return at once on every round.
        if (!m_outgoing.isEmpty())
            watched[1].events |= POLLOUT;
        // While unplugged, only the eventfd is watched.
        const nfds_t count = m_masterFd >= 0 ? 2 : 1;

        // Unlocked during poll so setters and queries can run meanwhile.
        lock.unlock();
        const int ready = ::poll(watched, count, timeoutMs);
        lock.lock();
        // EINTR just loops again; any other poll failure ends the thread.
        if (ready < 0 && errno != EINTR)
            break;

        if (watched[0].revents & POLLIN) {
            std::uint64_t ignored;
            [[maybe_unused]] auto got = ::read(m_wakeFd, &ignored, sizeof ignored);
        }
        // The terminal may have been unplugged while this thread waited.
        if (count == 2 && watched[1].fd == m_masterFd && (watched[1].revents & POLLIN)) {
            char buffer[4096];
            const ssize_t got = ::read(m_masterFd, buffer, sizeof buffer);
            // A read of nothing (0 or an error) is passed over.
            if (got > 0)
                takeRequestBytes(QByteArray(buffer, got), lock);
        }
    }
}
