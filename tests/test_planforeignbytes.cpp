// Test plans run by the real velunka-cli on a line that carries more than the board's replies:
// bytes nobody asked for before a reading, a flood, the tail of a reply that comes 150 ms late
// (from the board's line and from a raw TCP server), every reply 150 ms late, a reply longer than
// the board sends. A plan takes only the reply to its own request, as `read` does: a good board
// passes, the log says what was dropped, and what is no reading fails the step.
#include "tests/support/planfile.h"
#include "tests/support/boardfixture.h"
#include "tests/support/expectedtexts.h"
#include "tests/support/logreader.h"
#include "tests/support/misbehavingboard.h"
#include "tests/support/programrun.h"

#include <QFile>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <thread>

using namespace std::chrono_literals;

namespace {
const ProgramRun Cli{QStringLiteral(VELUNKA_CLI_BINARY)};

// A board behind a raw TCP port, on a thread of its own: its first reply comes as 21 00 7C and,
// 150 ms later, the other five bytes; every later one whole. The inputs read B=0x21 C=0x00 D=0x7C.
class SplitReplyServer
{
public:
    SplitReplyServer()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), length) != 0 || ::listen(m_listener, 1) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~SplitReplyServer()
    {
        ::shutdown(m_listener, SHUT_RDWR);
        if (m_client >= 0)
            ::shutdown(m_client, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_listener);
        if (m_client >= 0)
            ::close(m_client);
    }
    quint16 port() const { return m_port; }

private:
    void serve()
    {
        m_client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (m_client < 0)
            return;
        const int on = 1;
        ::setsockopt(m_client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        for (int number = 0;; ++number) {
            unsigned char request[7];
            std::size_t got = 0;
            while (got < sizeof request) {
                const ssize_t n = ::read(m_client, request + got, sizeof request - got);
                if (n <= 0)
                    return;
                got += std::size_t(n);
            }
            // Inputs, then the request's data bytes, then two zeros.
            const unsigned char reply[8] = {0x21, 0x00, 0x7C, request[4], request[5], request[6], 0x00, 0x00};
            if (number == 0) {
                if (::write(m_client, reply, 3) != 3)
                    return;
                std::this_thread::sleep_for(150ms);
                if (::write(m_client, reply + 3, 5) != 5)
                    return;
            } else {
                std::this_thread::sleep_for(5ms);
                if (::write(m_client, reply, 8) != 8)
                    return;
            }
        }
    }

    int m_listener = -1;
    int m_client = -1;
    quint16 m_port = 0;
    std::thread m_thread;
};

} // namespace

class PlanForeignBytesTest : public QObject
{
    Q_OBJECT

private slots:
    void planTakesOnlyItsOwnReply_data()
    {
        QTest::addColumn<Misbehaviour>("misbehaviour");
        QTest::addColumn<int>("count");      // of the stray bytes, or of a reply's
        QTest::addColumn<bool>("overTcp");   // the board behind a raw TCP port of its own instead
        QTest::addColumn<QByteArray>("inputs"); // B, C, D as the board reads them
        QTest::addColumn<QByteArray>("plan");
        QTest::addColumn<int>("exitStatus");
        QTest::addColumn<QString>("verdict");  // how the last line of stdout starts
        QTest::addColumn<QString>("logged");   // a line the log must have, or empty
        QTest::addColumn<QString>("warning");  // a line stderr must have, or empty for no warning at all

        const QByteArray waitThenRead = "name: Fremde Bytes\nsteps:\n  - send: [0, 0, 0]\n  - wait: 400\n"
                                        "  - name: Eingänge\n    expect: {B: 0x21, C: 0x00, D: 0x7C}\n";
        QTest::newRow("eight bytes waiting before the reading")
            << Misbehaviour::StrayBytesInWait << 8 << false << QByteArray("\x21\x00\x7C", 3) << waitThenRead << 0
            << Expected::Passed << Expected::logDropped(8) << QString();
        // Read as the reply's first bytes, these would be inputs B=0x55 C=0x55 D=0x55.
        const QByteArray expectQuiet = "name: Ruhe\nsteps:\n  - send: [0, 0, 0]\n  - wait: 400\n  - name: Ruhe\n    expect: {B: 0, C: 0, D: 0}\n";
        QTest::newRow("three stray bytes do not fail a quiet board")
            << Misbehaviour::StrayBytesInWait << 3 << false << QByteArray(3, '\0') << expectQuiet << 0 << Expected::Passed
            << Expected::logDropped(3) << QString();
        const QByteArray expectStray = "name: Falsch\nsteps:\n  - send: [0, 0, 0]\n  - wait: 400\n  - name: B gesetzt\n    expect: {B: 0x55}\n";
        QTest::newRow("stray bytes do not pass what the board does not show")
            << Misbehaviour::StrayBytesInWait << 3 << false << QByteArray(3, '\0') << expectStray << 1 << Expected::NotPassed
            << Expected::logDropped(3) << QString();
        const QByteArray twoReadings = "name: Späte Antwort\nsteps:\n  - name: erste Abfrage\n    expect: {B: 0x21}\n"
                                       "  - name: zweite Abfrage\n    expect: {B: 0x21, C: 0x00, D: 0x7C}\n";
        QTest::newRow("the tail of a reply 150 ms late")
            << Misbehaviour::LateReplyTail << 0 << false << QByteArray("\x21\x00\x7C", 3) << twoReadings << 0 << Expected::Passed
            << Expected::logDropped(5) << QString();
        const QByteArray oneReading = "name: Lang\nsteps:\n  - name: Abfrage\n    expect: {B: 0x21}\n";
        QTest::newRow("a reply longer than the board's is no reading")
            << Misbehaviour::RepliesOfLength << 12 << false << QByteArray("\x21\x00\x7C", 3) << oneReading << 4 << Expected::NotPassed
            << QString() << QString();

        // The flood comes and goes between two exchanges: dropped before the reading, no reading lost.
        QTest::newRow("a flood of 3000 bytes in a wait")
            << Misbehaviour::StrayBytesInWait << 3000 << false << QByteArray("\x21\x00\x7C", 3) << waitThenRead << 0 << Expected::Passed
            << Expected::logDataLoss(1008) << QString();
        // The flood comes with the reply: no reading, whatever the first bytes say.
        QTest::newRow("a flood of 3000 bytes with the reply")
            << Misbehaviour::FloodWithSecondReply << 3000 << false << QByteArray("\x21\x00\x7C", 3) << waitThenRead << 4 << Expected::NotPassed
            << QString() << QString();
        QTest::newRow("the tail of a reply 150 ms late over raw TCP")
            << Misbehaviour::None << 0 << true << QByteArray("\x21\x00\x7C", 3) << twoReadings << 0 << Expected::Passed
            << Expected::logDropped(5) << QString();
        // Every reply comes after its reply wait: B5's reply is dropped before the all-off, whose own
        // reply comes too late as well, so nothing confirms that B5 went off.
        const QByteArray setB5 = "name: Spät\nsteps:\n  - name: B5 an\n    send: [0x20, 0, 0]\n";
        QTest::newRow("every reply 150 ms late")
            << Misbehaviour::EveryReplyLate << 0 << false << QByteArray("\x21\x00\x7C", 3) << setB5 << 4 << Expected::NotPassed
            << Expected::logDropped(8) << Expected::cliMayBeOn("B5").chopped(1); // the line, without its newline
    }

    void planTakesOnlyItsOwnReply()
    {
        QFETCH(Misbehaviour, misbehaviour);
        QFETCH(int, count);
        QFETCH(bool, overTcp);
        QFETCH(QByteArray, inputs);
        QFETCH(QByteArray, plan);
        QFETCH(int, exitStatus);
        QFETCH(QString, verdict);
        QFETCH(QString, logged);
        QFETCH(QString, warning);

        BoardFixture fixture;
        QString port = fixture.linkPath();
        std::unique_ptr<SplitReplyServer> server;
        misbehave(*fixture.board, misbehaviour, {std::uint8_t(inputs[0]), std::uint8_t(inputs[1]), std::uint8_t(inputs[2])}, count);
        if (overTcp) {
            server = std::make_unique<SplitReplyServer>();
            QVERIFY(server->port() != 0);
            port = QStringLiteral("socket://127.0.0.1:%1").arg(server->port());
        }

        const QString planPath = writeFile(fixture.folder, QStringLiteral("plan.yaml"), plan);
        const QString log = fixture.folder.filePath(QStringLiteral("velunka.log"));
        const Finished finished = Cli.run({"test", planPath, "--port", port, "--log", log});

        const QStringList out = finished.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(!out.isEmpty() && out.last().startsWith(verdict + QLatin1Char(':')),
                 qPrintable(finished.out + finished.err));
        QCOMPARE(finished.exitStatus, exitStatus);
        const QStringList events = logEvents(log);
        if (!logged.isEmpty())
            QVERIFY2(events.contains(logged), qPrintable(events.join(QLatin1Char('\n'))));
        const QStringList err = finished.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (warning.isEmpty())
            QVERIFY2(!finished.err.contains(Expected::MaybeStillOn), qPrintable(finished.err));
        else
            QVERIFY2(err.contains(warning), qPrintable(finished.err));
        if (misbehaviour == Misbehaviour::RepliesOfLength)
            QVERIFY2(finished.out.contains(Expected::numberedError(6, Expected::replyTooLongStart(12))),
                     qPrintable(finished.out));
        // No reply was read as more than the board's eight bytes.
        static const QRegularExpression reply = Expected::logReplyPattern();
        for (const QString &event : events) {
            const QRegularExpressionMatch match = reply.match(event);
            QVERIFY2(!match.hasMatch() || match.captured(1).toInt() <= 8 || misbehaviour == Misbehaviour::RepliesOfLength
                         || misbehaviour == Misbehaviour::FloodWithSecondReply,
                     qPrintable(event));
        }
    }
};

QTEST_GUILESS_MAIN(PlanForeignBytesTest)
#include "test_planforeignbytes.moc"
