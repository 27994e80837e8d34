// A port server on the network that answers the panel's Telnet negotiation and line settings as
// each row says: a real TCP server in the test, on its own thread, and the link that opens
// rfc2217:// ports for the panel and velunka-cli. The link opens only where the server carries the
// line's bytes unchanged and has set the line as asked, and names the cause where it does not.
#include "link/portchoice.h"
#include "link/seriallink.h"
#include "errors/velunkaerror.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <atomic>
#include <future>
#include <initializer_list>
#include <thread>

namespace {
// Telnet's bytes (RFC 854, 856, 858, 2217), written out here as the wire has them.
constexpr char IAC = char(0xFF);
constexpr char DONT = char(0xFE);
constexpr char DO = char(0xFD);
constexpr char WONT = char(0xFC);
constexpr char WILL = char(0xFB);
constexpr char SB = char(0xFA);
constexpr char SE = char(0xF0);
constexpr char Binary = 0;
constexpr char SuppressGoAhead = 3;
constexpr char ComPort = 44;

QByteArray bytes(std::initializer_list<char> list)
{
    return QByteArray(list.begin(), qsizetype(list.size()));
}

QByteArray verb(char what, char option)
{
    return bytes({IAC, what, option});
}

// The server's answer to a COM port request: the request's number plus 100, then the value.
QByteArray answer(char command, const QByteArray &value)
{
    return bytes({IAC, SB, ComPort, char(command + 100)}) + value + bytes({IAC, SE});
}

const QByteArray AgreesToEverything = verb(DO, ComPort) + verb(DO, Binary) + verb(DO, SuppressGoAhead)
                                    + verb(WILL, Binary) + verb(WILL, SuppressGoAhead);
// 57600 baud (four bytes, most significant first), 8 data bits, no parity (1), one stop bit (1).
const QByteArray SetsTheLine = answer(1, QByteArray("\x00\x00\xE1\x00", 4)) + answer(2, "\x08") + answer(3, "\x01")
                             + answer(4, "\x01");
// The end of the last request the link sends while opening: SET-CONTROL (5) with RTS off (12).
const QByteArray LastSetupRequest = bytes({IAC, SB, ComPort, 5, 12, IAC, SE});

// Takes one client, waits for its setup, answers it with `answers` (nothing for a silent server),
// and after that answers each request of 7 data bytes with `reply`, until stopped.
class ScriptedServer
{
public:
    ScriptedServer(QByteArray answers, QByteArray reply) : m_answers(std::move(answers)), m_reply(std::move(reply))
    {
        std::promise<quint16> listening;
        std::future<quint16> port = listening.get_future();
        m_thread = std::thread([this, &listening] { serve(listening); });
        m_port = port.get();
    }
    ~ScriptedServer()
    {
        m_stop = true;
        m_thread.join();
    }
    quint16 port() const { return m_port; }

private:
    void serve(std::promise<quint16> &listening)
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost);
        listening.set_value(server.serverPort());
        while (!m_stop && !server.waitForNewConnection(20)) {
        }
        if (m_stop)
            return;
        std::unique_ptr<QTcpSocket> client(server.nextPendingConnection());
        QByteArray received;
        while (!m_stop && !received.contains(LastSetupRequest)) {
            if (client->waitForReadyRead(20))
                received += client->readAll();
        }
        client->write(m_answers);
        client->flush();
        QByteArray data;
        while (!m_stop && client->state() == QAbstractSocket::ConnectedState) {
            if (!client->waitForReadyRead(20))
                continue;
            data += client->readAll();
            if (data.size() >= 7) {
                data.clear();
                client->write(m_reply);
                client->flush();
            }
        }
    }

    QByteArray m_answers;
    QByteArray m_reply;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    quint16 m_port = 0;
};
} // namespace

class Rfc2217AnswersTest : public QObject
{
    Q_OBJECT

private slots:
    void opensOnlyOnALineThatCarriesTheBytes_data()
    {
        QTest::addColumn<QByteArray>("answers");
        QTest::addColumn<QString>("cause"); // after "HOST:PORT: "; empty where the port opens

        QTest::newRow("agrees and sets the line") << AgreesToEverything + SetsTheLine << QString();
        QTest::newRow("baud rate answered with eight bytes")
            << AgreesToEverything + answer(1, QByteArray("\x00\x00\x00\x00\x00\x00\xE1\x00", 8)) + answer(2, "\x08")
                   + answer(3, "\x01") + answer(4, "\x01")
            << "Gegenstelle übernimmt die Leitungseinstellung nicht. Ihre Antwort auf die Baudrate hat 8 Bytes statt 4.";
        QTest::newRow("baud rate answered with two bytes")
            << AgreesToEverything + answer(1, QByteArray("\xE1\x00", 2)) + answer(2, "\x08") + answer(3, "\x01") + answer(4, "\x01")
            << "Gegenstelle übernimmt die Leitungseinstellung nicht. Ihre Antwort auf die Baudrate hat 2 Bytes statt 4.";
        QTest::newRow("never answers") << QByteArray() << "keine Antwort in 1 s.";
        QTest::newRow("answers, but no Telnet") << QByteArray("ser2net port 2013\r\n") << "Gegenstelle unterstützt RFC 2217 nicht.";
        QTest::newRow("refuses the COM port option")
            << verb(DONT, ComPort) + verb(DO, Binary) + verb(WILL, Binary) << "Gegenstelle unterstützt RFC 2217 nicht.";
        QTest::newRow("refuses binary both ways")
            << verb(DO, ComPort) + verb(DONT, Binary) + verb(DO, SuppressGoAhead) + verb(WONT, Binary) + verb(WILL, SuppressGoAhead)
                   + SetsTheLine
            << "Gegenstelle überträgt keine Binärdaten.";
        QTest::newRow("sends binary, but takes none")
            << verb(DO, ComPort) + verb(DONT, Binary) + verb(DO, SuppressGoAhead) + verb(WILL, Binary) + verb(WILL, SuppressGoAhead)
                   + SetsTheLine
            << "Gegenstelle überträgt keine Binärdaten.";
        QTest::newRow("takes binary, but sends none")
            << verb(DO, ComPort) + verb(DO, Binary) + verb(DO, SuppressGoAhead) + verb(WONT, Binary) + verb(WILL, SuppressGoAhead)
                   + SetsTheLine
            << "Gegenstelle überträgt keine Binärdaten.";
    }
    void opensOnlyOnALineThatCarriesTheBytes()
    {
        QFETCH(QByteArray, answers);
        QFETCH(QString, cause);
        // A reply with carriage returns followed by zero bytes, as a board may well send.
        const QByteArray reply("\x0D\x00\x0D\x00\x00\x00\x00\x00", 8);
        ScriptedServer server(answers, reply);
        const QString hostAndPort = QStringLiteral("127.0.0.1:%1").arg(server.port());
        SerialLink link;
        link.setPort(parsePortChoice(QStringLiteral("rfc2217://") + hostAndPort));
        try {
            link.setOpen(true);
        } catch (const VelunkaError &) {
        }
        if (!cause.isEmpty()) {
            QVERIFY(!link.isOpen());
            QCOMPARE(link.lastOpenFailureText(), QStringLiteral("%1: %2").arg(hostAndPort, cause));
            return;
        }
        QVERIFY2(link.isOpen(), qPrintable(link.lastOpenFailureText()));
        link.writeOutput(QByteArray("\x01\x3F\x3F\xFC\x00\x00\x00", 7));
        QByteArray received;
        QTRY_COMPARE_WITH_TIMEOUT((received += link.readInput()).size(), qsizetype(8), 2000);
        QCOMPARE(received.toHex(' '), reply.toHex(' '));
    }
};

QTEST_MAIN(Rfc2217AnswersTest)
#include "test_rfc2217answers.moc"
