// The serial link against a simulated board on a real pseudo-terminal.
#include "tests/support/boardfixture.h"
#include "tests/support/cputime.h"
#include "tests/support/expectedtexts.h"
#include "link/pioexchange.h"
#include "link/seriallink.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {
// Waits until the link has taken in `count` bytes in all, without running the event loop, as
// inside one of the panel's operations: a link takes in what has arrived whenever it waits for a
// reply, and a wait whose time is already up does only that.
bool takenInWithoutEvents(SerialLink &link, qint64 count)
{
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (link.bytesReceived() < count && std::chrono::steady_clock::now() < until) {
        link.waitSinceRequestFor(count, 0ms);
        if (link.bytesReceived() < count)
            std::this_thread::sleep_for(1ms);
    }
    return link.bytesReceived() >= count;
}

VelunkaError raisedBy(const std::function<void()> &operation)
{
    try {
        operation();
    } catch (const VelunkaError &error) {
        return error;
    }
    return VelunkaError(ErrorKind::Internal, 0, QStringLiteral("nothing raised"));
}
} // namespace

class SerialLinkTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<BoardFixture> fixture;
    std::unique_ptr<SerialLink> link;

    void openOnBoard()
    {
        link->setPort(PortChoice::number(BoardFixture::BoardPort));
        link->setLineSettings(Expected::LineSettings);
        link->setOpen(true);
    }

private slots:
    void init()
    {
        fixture = std::make_unique<BoardFixture>();
        link = std::make_unique<SerialLink>(fixture->portNamer());
    }
    void cleanup()
    {
        link.reset();
        fixture.reset();
    }

    void opensClosesAndOpensAgain()
    {
        QVERIFY(!link->isOpen());
        openOnBoard();
        QVERIFY(link->isOpen());
        QCOMPARE(link->deviceName(), fixture->linkPath());
        link->setOpen(false);
        QVERIFY(!link->isOpen());
        link->setOpen(true);
        QVERIFY(link->isOpen());
        link->setOpen(true); // already open: nothing changes
        QVERIFY(link->isOpen());
    }

    void storedSettingsHoldUntilChanged()
    {
        QCOMPARE(link->portNumber(), 5);
        QCOMPARE(link->lineSettingsText(), Expected::LineSettings);
        const VelunkaError bad = raisedBy([&] { link->setLineSettings(QStringLiteral("57600, N, 9, 1")); });
        QCOMPARE(bad.number(), 380);
        QCOMPARE(link->lineSettingsText(), Expected::LineSettings);
        QCOMPARE(raisedBy([&] { link->setPort(PortChoice::number(0)); }).number(), 380);
        QCOMPARE(link->portNumber(), 5);
    }

    void unopenableDeviceRaises8002_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("cause");
        QTest::addColumn<QString>("says"); // %1 stands for the device
        QTest::newRow("missing") << "ttyMissing" << int(OpenFailure::NotFound) << Expected::deviceNotFound("%1");
        QTest::newRow("not a terminal") << "plain-file" << int(OpenFailure::NotSerial) << Expected::deviceNotSerial("%1");
    }
    void unopenableDeviceRaises8002()
    {
        QFETCH(QString, file);
        QFETCH(int, cause);
        QFETCH(QString, says);
        const QString path = fixture->folder.filePath(file);
        if (file == QLatin1String("plain-file")) {
            QFile plain(path);
            QVERIFY(plain.open(QIODevice::WriteOnly));
        }
        SerialLink unopenable([path](int) { return path; });
        unopenable.setPort(PortChoice::number(3));
        const VelunkaError error = raisedBy([&] { unopenable.setOpen(true); });
        QCOMPARE(error.number(), 8002);
        QCOMPARE(error.description(), says.arg(path));
        QVERIFY(!unopenable.isOpen());
        QCOMPARE(int(unopenable.lastOpenFailure()), cause);
    }

    void portHeldByAnotherLinkRaises8002()
    {
        openOnBoard();
        SerialLink second(fixture->portNamer());
        second.setPort(PortChoice::number(BoardFixture::BoardPort));
        const VelunkaError error = raisedBy([&] { second.setOpen(true); });
        QCOMPARE(error.number(), 8002);
        QVERIFY2(error.description().startsWith(Expected::deviceInUse(fixture->linkPath())), qPrintable(error.description()));
        QVERIFY(!second.isOpen());
        QVERIFY(link->isOpen());
        // once the first lets go, the second gets it
        link->setOpen(false);
        second.setOpen(true);
        QVERIFY(second.isOpen());
    }

    void operationsOnAClosedLinkRaise()
    {
        QCOMPARE(raisedBy([&] { link->writeOutput(PioRequest(0, 0, 0).bytes()); }).number(),
                 8018);
        QCOMPARE(raisedBy([&] { link->readInput(); }).number(), 8018);
    }

    void requestLeavesBeforeTheWaitEnds()
    {
        openOnBoard();
        const auto before = std::chrono::system_clock::now();
        link->writeOutput(PioRequest(0x20, 0, 0x80).bytes());
        // the event loop stays blocked, as during the panel's wait
        QVERIFY(fixture->board->waitForRequests(1, 90ms));
        const auto requests = fixture->board->requests();
        QCOMPARE(requests.at(0).bytes, QByteArray::fromHex("013F3FFC200080"));
        QVERIFY(requests.at(0).receivedAt - before < 100ms);
    }

    void replyIsReadAfterABlockingWait()
    {
        openOnBoard();
        fixture->board->setInputs({0x21, 0x00, 0x7c});
        link->writeOutput(PioRequest(0x20, 0, 0x80).bytes());
        link->waitSinceRequestFor(8, 10s); // blocking: no event is processed meanwhile
        QCOMPARE(link->readInput(), QByteArray::fromHex("21007C2000800000"));
    }

    void exchangeOpensAClosedLinkAndGivesTheReplyInTextMode()
    {
        link->setPort(PortChoice::number(BoardFixture::BoardPort));
        fixture->board->setInputs({0x21, 0x00, 0x7c});
        const PioReply reply = exchange(*link, PioRequest(0x20, 0, 0x80));
        QVERIFY(link->isOpen());
        QCOMPARE(reply.elements(), QByteArray::fromHex("21 00 00 00 7C 00 20 00 00 00 80 00 00 00 00 00"));
    }

    // Each port is reached by its kind: a port on another machine at its own address, the next
    // one at the next address, and the board's local port after them.
    void eachPortIsReachedByItsKind()
    {
        QTcpServer first;
        QTcpServer second;
        QVERIFY(first.listen(QHostAddress::LocalHost));
        QVERIFY(second.listen(QHostAddress::LocalHost));
        for (QTcpServer *server : {&first, &second}) {
            const QString address = QStringLiteral("127.0.0.1:%1").arg(server->serverPort());
            link->setPort(parsePortChoice(QStringLiteral("socket://") + address));
            link->setOpen(true);
            QVERIFY(server->waitForNewConnection(5000));
            delete server->nextPendingConnection();
            QCOMPARE(link->connectedTo(), address);
            link->setOpen(false);
        }
        // The second address took the second connection: none came to the first again.
        QVERIFY(!first.waitForNewConnection(100));
        link->setPort(PortChoice::number(BoardFixture::BoardPort));
        fixture->board->setInputs({0x21, 0x00, 0x7c});
        const PioReply reply = exchange(*link, PioRequest(0x20, 0, 0x80));
        QCOMPARE(reply.elements(), QByteArray::fromHex("21 00 00 00 7C 00 20 00 00 00 80 00 00 00 00 00"));
        QCOMPARE(link->connectedTo(), QString());
    }

    void lateBytesLeadTheNextRead()
    {
        openOnBoard();
        fixture->board->setReplyDelay(150ms);
        fixture->board->setInputs({0x11, 0x22, 0x33});
        const PioReply first = exchange(*link, PioRequest(1, 2, 3));
        QCOMPARE(first.size(), 0);
        fixture->board->setReplyDelay(5ms);
        fixture->board->setInputs({0x44, 0x55, 0x66});
        QVERIFY(takenInWithoutEvents(*link, 8)); // the late reply arrives while nobody reads
        const PioReply second = exchange(*link, PioRequest(4, 5, 6));
        // each received byte is followed by the zero high byte of its character
        QCOMPARE(second.elements(), QByteArray::fromHex("11002200330001000200030000000000"
                                                     "44005500660004000500060000000000"));
    }

    void highBytesComeThroughUntranslated()
    {
        openOnBoard();
        fixture->board->sendUnsolicited(QByteArray::fromHex("007F80FF"));
        QTRY_COMPARE(link->bytesReceived(), 4);
        const QByteArray received = link->readInput();
        QCOMPARE(received, QByteArray::fromHex("007F80FF"));
        QCOMPARE(PioReply::fromReceivedBytes(received).elements(), QByteArray::fromHex("00007F008000FF00"));
    }

    void floodRaisesOneDataLossEvent()
    {
        openOnBoard();
        QSignalSpy events(link.get(), &SerialLink::commEvent);
        fixture->board->sendUnsolicited(QByteArray(2000, '\x5A'));
        QTRY_COMPARE_WITH_TIMEOUT(link->bytesReceived(), 2000, 2000);
        QTRY_COMPARE(events.size(), 1);
        QTest::qWait(100); // time for a second event, which must not come
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().first().value<std::int32_t>(), 1008);
        QCOMPARE(link->readInput().size(), 1024);

        // read again: a new overflow is a new event
        fixture->board->sendUnsolicited(QByteArray(1500, '\x5A'));
        QTRY_COMPARE(events.size(), 2);
        QCOMPARE(events.at(1).first().value<std::int32_t>(), 1008);
    }

    void dataLossEventIsNeverDeliveredInsideAnOperation()
    {
        openOnBoard();
        QSignalSpy events(link.get(), &SerialLink::commEvent);
        fixture->board->sendUnsolicited(QByteArray(1500, '\x5A'));
        QVERIFY(takenInWithoutEvents(*link, 1500));
        QCOMPARE(link->readInput().size(), 1024);
        QCOMPARE(events.size(), 0);
        QTRY_COMPARE(events.size(), 1);
    }

    void vanishedDeviceClosesTheLinkWithoutSpinning()
    {
        openOnBoard();
        fixture->board->unplug();
        QTRY_VERIFY(!link->isOpen());
        QVERIFY(link->lostDevice());
        const double cpuBefore = processCpuSeconds();
        QTest::qWait(500); // idle time, in which a spinning link would use CPU
        QVERIFY2(processCpuSeconds() - cpuBefore < 0.1, "the idle link used CPU after the device vanished");

        const VelunkaError error = raisedBy([&] { link->setOpen(true); });
        QCOMPARE(error.number(), 8002);
        QCOMPARE(link->lastOpenFailure(), OpenFailure::NotFound);

        fixture->board->plugIn();
        link->setOpen(true);
        QVERIFY(link->isOpen());
        QCOMPARE(exchange(*link, PioRequest(0, 0, 0)).size(), 16);
    }

    // The last request before a close (the panel's off-request on SIGTERM, velunka-cli's, a plan's
    // all-off) is read by the far end after the close, under the line settings it finds then: they
    // must still be the link's, not those the terminal had before the link opened it. The far end
    // here is the test itself, on a pseudo-terminal that starts at 38400 baud.
    void lastRequestIsReadUnderTheLinksSettings_data()
    {
        QTest::addColumn<QString>("lineSettings");
        QTest::addColumn<int>("baud");
        QTest::addColumn<bool>("twoStopBits");
        QTest::newRow("9600 8N1") << "9600, N, 8, 1" << 9600 << false;
        QTest::newRow("57600 8N2") << "57600, N, 8, 2" << 57600 << true;
    }
    void lastRequestIsReadUnderTheLinksSettings()
    {
        QFETCH(QString, lineSettings);
        QFETCH(int, baud);
        QFETCH(bool, twoStopBits);
        const int farEnd = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        QVERIFY(farEnd >= 0 && ::grantpt(farEnd) == 0 && ::unlockpt(farEnd) == 0);
        const QString device = QString::fromLocal8Bit(::ptsname(farEnd));
        termios before{};
        QCOMPARE(::tcgetattr(farEnd, &before), 0);
        ::cfmakeraw(&before);
        ::cfsetspeed(&before, B38400);
        before.c_cflag &= ~CSTOPB;
        QCOMPARE(::tcsetattr(farEnd, TCSANOW, &before), 0);

        SerialLink closing([device](int) { return device; });
        closing.setPort(PortChoice::number(BoardFixture::BoardPort));
        closing.setLineSettings(lineSettings);
        closing.setOpen(true);
        const QByteArray lastRequest("\x01\x3F\x3F\xFC\x00\x00\x00", 7);
        closing.writeOutput(lastRequest);
        closing.closeBecause(QStringLiteral("Programmende"));

        pollfd ready{farEnd, POLLIN, 0};
        QCOMPARE(::poll(&ready, 1, 2000), 1);
        termios seen{};
        QCOMPARE(::tcgetattr(farEnd, &seen), 0);
        char bytes[16];
        const ssize_t count = ::read(farEnd, bytes, sizeof bytes);
        ::close(farEnd);
        QCOMPARE(QByteArray(bytes, int(std::max<ssize_t>(count, 0))).toHex(' '), lastRequest.toHex(' '));
        const speed_t expectedSpeed = baud == 9600 ? B9600 : B57600;
        QCOMPARE(::cfgetospeed(&seen), expectedSpeed);
        QCOMPARE(::cfgetispeed(&seen), expectedSpeed);
        QCOMPARE(bool(seen.c_cflag & CSTOPB), twoStopBits);
        QCOMPARE(int(seen.c_cflag & CSIZE), int(CS8));
        QVERIFY(!(seen.c_cflag & PARENB));
    }

    // Reached by its link in a private folder and by its own /dev/pts path: the text names the
    // device as the link was given it, never QSerialPort's short name ("pts/3").
    void deviceVanishingDuringAnExchangeFailsTheRead_data()
    {
        QTest::addColumn<bool>("byDevicePath");
        QTest::newRow("by its link") << false;
        QTest::newRow("by its /dev path") << true;
    }
    void deviceVanishingDuringAnExchangeFailsTheRead()
    {
        QFETCH(bool, byDevicePath);
        const QString device = byDevicePath ? fixture->board->devicePath() : fixture->linkPath();
        SerialLink vanishing([device](int) { return device; });
        vanishing.setOpen(true);
        fixture->board->setSilent(true);
        vanishing.writeOutput(PioRequest(0, 0, 0).bytes());
        fixture->board->unplug();
        vanishing.waitSinceRequest(100ms); // the panel's wait for the reply, in which the device went
        const VelunkaError error = raisedBy([&] { vanishing.readInput(); });
        QCOMPARE(error.number(), 8020);
        QCOMPARE(error.description(), Expected::readFailed(device));
    }
};

QTEST_GUILESS_MAIN(SerialLinkTest)
#include "test_seriallink.moc"
