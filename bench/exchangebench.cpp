#include "bench/exchangebench.h"

#include "tests/support/boardfixture.h"
#include "common/exchangelog.h"
#include "panel/linkstatusarea.h"
#include "tests/support/monotonicclock.h"
#include "errors/velunkaerror.h"
#include "link/pioexchange.h"
#include "link/portchoice.h"
#include "tests/support/ser2netfixture.h"
#include "link/seriallink.h"
#include "panel/windowlayout.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QWidget>

#include <fcntl.h>
#include <functional>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Makes one exchange with the request; true if the whole reply came.
using OneExchange = std::function<bool(const PioRequest &)>;

// ExchangeCount exchanges after one unmeasured, each with the event loop's turn after it.
ExchangeSeries timedSeries(const OneExchange &once)
{
    ExchangeSeries series;
    for (int i = -1; i < ExchangeCount; ++i) {
        const PioRequest request(std::uint8_t(std::max(i, 0) & 0x3f), 0, 0);
        const long long start = monotonicNs();
        const bool whole = once(request);
        // Between two presses the panel's event loop runs: the status area repaints here.
        QCoreApplication::processEvents();
        const long long took = monotonicNs() - start;
        if (i < 0)
            continue;
        series.overheadMs.push_back(double(took) / 1e6 - PioProtocol::ReplyWaitMs);
        if (!whole)
            ++series.shortReplies;
    }
    return series;
}

ExchangeSeries failedSeries()
{
    ExchangeSeries series;
    series.shortReplies = ExchangeCount;
    return series;
}

// The raw floor: what any program pays to write the request, wait the same reply wait and read
// the reply; `receive` reads once what has arrived.
ExchangeSeries rawSeries(int fd, const std::function<ssize_t(int, const QByteArray &)> &send,
                         const std::function<ssize_t(int, char *, std::size_t)> &receive)
{
    return timedSeries([&](const PioRequest &request) {
        char reply[256];
        const bool written = send(fd, request.bytes()) == request.bytes().size();
        QThread::msleep(PioProtocol::ReplyWaitMs);
        return receive(fd, reply, sizeof reply) == PioProtocol::FullReplyBytes && written;
    });
}

ExchangeSeries rawExchanges(const QString &device)
{
    const int fd = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return failedSeries();
    termios settings{};
    tcgetattr(fd, &settings);
    cfmakeraw(&settings);
    cfsetspeed(&settings, B57600);
    tcsetattr(fd, TCSANOW, &settings);
    const ExchangeSeries series = rawSeries(
        fd, [](int to, const QByteArray &bytes) { return ::write(to, bytes.constData(), std::size_t(bytes.size())); },
        [](int from, char *buffer, std::size_t size) { return ::read(from, buffer, size); });
    ::close(fd);
    return series;
}

// Over the network: a TCP socket (no Nagle delay) to the ser2net that serves the board.
ExchangeSeries rawSocketExchanges(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const int noDelay = 1;
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay) != 0) {
        if (fd >= 0)
            ::close(fd);
        return failedSeries();
    }
    const ExchangeSeries series = rawSeries(
        fd, [](int to, const QByteArray &bytes) { return ::send(to, bytes.constData(), std::size_t(bytes.size()), 0); },
        [](int from, char *buffer, std::size_t size) { return ::recv(from, buffer, size, MSG_DONTWAIT); });
    ::close(fd);
    return series;
}

ExchangeSeries linkExchanges(SerialLink &link)
{
    return timedSeries([&link](const PioRequest &request) {
        return exchange(link, request).size() == PioProtocol::elementOf(PioProtocol::FullReplyBytes);
    });
}

} // namespace

ExchangeFigures benchExchange()
{
    ExchangeFigures figures;
    BoardFixture fixture;
    fixture.board->setInputs({0x21, 0x00, 0x7c});
    figures.raw = rawExchanges(fixture.linkPath());
    {
        SerialLink link(fixture.portNamer());
        link.setPort(PortChoice::number(BoardFixture::BoardPort));
        link.setLineSettings(QStringLiteral("57600, N, 8, 1"));
        link.setOpen(true);
        figures.bare = linkExchanges(link);

        QWidget window;
        window.setFixedSize(400, 220);
        auto *area = new LinkStatusArea(link, &window);
        area->setGeometry(WindowLayout::pixelRect(WindowLayout::statusArea).translated(-200, -420));
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            figures.withStatus = failedSeries(); // no status area on screen: no figure
        else
            figures.withStatus = linkExchanges(link);

        QTemporaryDir logFolder;
        ExchangeLog log;
        log.open(logFolder.filePath(QStringLiteral("exchanges.log")));
        log.follow(link);
        figures.withLog = linkExchanges(link);
    }
    // The same board behind ser2net, as raw TCP: the floor through a plain socket, then the link.
    Ser2NetFixture server(fixture.board->devicePath(), Ser2NetFixture::Mode::Raw);
    if (server.start()) {
        figures.socketRaw = rawSocketExchanges(server.port());
        QThread::msleep(200); // ser2net takes one client at a time: the socket's end must be through
        SerialLink link;
        link.setPort(parsePortChoice(server.url()));
        link.setLineSettings(QStringLiteral("57600, N, 8, 1"));
        try {
            link.setOpen(true);
            figures.socketLink = linkExchanges(link);
        } catch (const VelunkaError &) {
            figures.socketLink = failedSeries();
        }
    } else {
        figures.socketRaw = figures.socketLink = failedSeries();
    }
    for (int i = 0; i < SleepCount; ++i) {
        const long long start = monotonicNs();
        QThread::msleep(PioProtocol::ReplyWaitMs);
        figures.sleepOvershootMs.push_back(double(monotonicNs() - start) / 1e6 - PioProtocol::ReplyWaitMs);
    }
    return figures;
}
