// Boards on another machine: velunka-cli and the real window reach the simulated board through
// Debian's ser2net, as raw TCP (socket://) and as Telnet with RFC 2217 (rfc2217://), and every way
// such a connection fails is named by host and port.
#include "tests/support/logreader.h"
#include "tests/support/boardfixture.h"
#include "tests/support/boxanswerer.h"
#include "tests/support/expectedtexts.h"
#include "tests/support/panelfixture.h"
#include "link/portchoice.h"
#include "tests/support/programrun.h"
#include "tests/support/ser2netfixture.h"
#include "panel/wrappingbutton.h"

#include <QTcpServer>
#include <QTest>

#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

using Mode = Ser2NetFixture::Mode;
Q_DECLARE_METATYPE(Ser2NetFixture::Mode)

namespace {
const ProgramRun Cli{QStringLiteral(VELUNKA_CLI_BINARY)};

// A listening socket whose queue of connections is full, so that the next client's connection
// is never answered.
class SilentListener
{
public:
    SilentListener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(m_fd, 0);
        socklen_t length = sizeof address;
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        for (auto &filler : m_fillers) {
            filler.connectToHost(QHostAddress::LocalHost, m_port);
            filler.waitForConnected(200);
        }
    }
    ~SilentListener() { ::close(m_fd); }
    quint16 port() const { return m_port; }

private:
    int m_fd = -1;
    quint16 m_port = 0;
    std::array<QTcpSocket, 3> m_fillers;
};
} // namespace

class NetworkPortTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<BoardFixture> board;
    std::unique_ptr<Ser2NetFixture> server;

    void serve(Mode mode)
    {
        server = std::make_unique<Ser2NetFixture>(board->board->devicePath(), mode);
        QVERIFY2(server->start(), qPrintable(server->log()));
    }

private slots:
    void initTestCase()
    {
        if (!Ser2NetFixture::available())
            QSKIP("ser2net is not installed (scripts/install-deps installs it)");
    }
    void init() { board = std::make_unique<BoardFixture>(); }
    void cleanup()
    {
        server.reset();
        board.reset();
    }

    void commandsReachTheBoard_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("inputs"); // B, C and D alike
        QTest::addColumn<QString>("out");
        QTest::addColumn<QStringList>("requests");
        for (const Mode mode : {Mode::Raw, Mode::Rfc2217}) {
            const char *name = mode == Mode::Raw ? "raw" : "rfc2217";
            QTest::addRow("%s read", name) << mode << QStringList{"read"} << 0x21 << Expected::cliInputs("21", "21", "21", "B0 B5 C0 C5 D5") + "\n"
                                           << QStringList{"00 00 00"};
            QTest::addRow("%s pulse", name) << mode << QStringList{"pulse", "C4", "--hold", "50"} << 0
                                            << Expected::cliPulseReplies("C4", "00 00 00 00 10 80 00 00", "00 00 00 00 00 00 00 00")
                                            << QStringList{"00 10 80", "00 00 00"};
            // 0xFF is Telnet's IAC: it must cross doubled, both ways, and arrive as one byte.
            QTest::addRow("%s send FF with inputs FF", name)
                << mode << QStringList{"send", "255", "255", "255"} << 0xFF << Expected::cliReply("FF FF FF FF FF FF 00 00")
                << QStringList{"FF FF FF"};
        }
    }
    void commandsReachTheBoard()
    {
        QFETCH(Mode, mode);
        QFETCH(QStringList, arguments);
        QFETCH(int, inputs);
        QFETCH(QString, out);
        QFETCH(QStringList, requests);
        board->board->setInputs({std::uint8_t(inputs), std::uint8_t(inputs), std::uint8_t(inputs)});
        serve(mode);
        const Finished finished = Cli.run(arguments + QStringList{QStringLiteral("--port"), server->url()});
        QCOMPARE(finished.err, QString());
        QCOMPARE(finished.out, out);
        QCOMPARE(finished.exitStatus, 0);
        QCOMPARE(dataBytesReceived(*board->board), requests);
    }

    // ser2net's connector starts at 9600n81: only the client's RFC 2217 requests bring the board's
    // line to the panel's settings; raw TCP leaves it as the server has it.
    void rfc2217SetsTheFarLine_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QString>("line");
        QTest::newRow("raw") << Mode::Raw << "9600 8N1";
        QTest::newRow("rfc2217") << Mode::Rfc2217 << "57600 8N1";
    }
    void rfc2217SetsTheFarLine()
    {
        QFETCH(Mode, mode);
        QFETCH(QString, line);
        serve(mode);
        QCOMPARE(Cli.run({QStringLiteral("read"), QStringLiteral("--port"), server->url()}).exitStatus, 0);
        const std::vector<BoardRequest> seen = board->board->requests();
        QCOMPARE(seen.size(), std::size_t(1));
        QCOMPARE(seen.front().lineSettings, line);
    }

    void failuresAreNamed_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<int>("exitStatus");
        QTest::addColumn<QString>("cause"); // after "HOST:PORT: "
        QTest::newRow("nothing listens") << "refused" << "socket" << 3 << "Verbindung abgelehnt.";
        QTest::newRow("unknown host") << "unknown host" << "rfc2217" << 3 << "Rechner nicht gefunden.";
        QTest::newRow("no answer to connecting") << "silent" << "socket" << 3 << "keine Antwort in 3 s.";
        // A plain TCP server that never says a word, to the negotiation nor to the line settings.
        QTest::newRow("plain TCP server, no Telnet") << "plain" << "rfc2217" << 3 << "keine Antwort in 1 s.";
        QTest::newRow("second client while the first holds it")
            << "busy" << "socket" << 3 << "Gegenstelle schließt die Verbindung sofort wieder (besetzt oder abgewiesen).";
    }
    void failuresAreNamed()
    {
        QFETCH(QString, situation);
        QFETCH(QString, scheme);
        QFETCH(int, exitStatus);
        QFETCH(QString, cause);
        QString host = QStringLiteral("127.0.0.1");
        quint16 port = Ser2NetFixture::freePort();
        std::unique_ptr<SilentListener> silent;
        QTcpServer plain;
        QProcess holder;
        if (situation == QLatin1String("unknown host")) {
            host = QStringLiteral("no-such-host.invalid");
        } else if (situation == QLatin1String("silent")) {
            silent = std::make_unique<SilentListener>();
            port = silent->port();
        } else if (situation == QLatin1String("plain")) {
            QVERIFY(plain.listen(QHostAddress::LocalHost));
            port = plain.serverPort();
        } else if (situation == QLatin1String("busy")) {
            serve(Mode::Raw);
            port = server->port();
            Cli.start(holder, {QStringLiteral("watch"), QStringLiteral("--port"), server->url()});
            QVERIFY(board->board->waitForRequests(1, std::chrono::seconds(10)));
        }
        const Finished finished =
            Cli.run({QStringLiteral("read"), QStringLiteral("--port"), QStringLiteral("%1://%2:%3").arg(scheme, host).arg(port)});
        QCOMPARE(finished.exitStatus, exitStatus);
        QCOMPARE(finished.out, QString());
        QCOMPARE(finished.err, Expected::cliUnreachable(QStringLiteral("%1:%2: %3").arg(host).arg(port).arg(cause)) + "\n");
        if (holder.state() != QProcess::NotRunning) {
            holder.terminate();
            QVERIFY(holder.waitForFinished(5000));
        }
    }

    // The server goes away in the middle of a watch and comes back: watch says so and goes on.
    void watchOutlivesAServerRestart()
    {
        serve(Mode::Rfc2217);
        QProcess watch;
        Cli.start(watch, {QStringLiteral("watch"), QStringLiteral("--interval"), QStringLiteral("100"), QStringLiteral("--port"), server->url()});
        QVERIFY(board->board->waitForRequests(2, std::chrono::seconds(10)));
        server->stop();
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += watch.readAllStandardError()).contains(Expected::CliWatchRetries.toUtf8()), 5000);
        QVERIFY(server->start());
        const int before = board->board->requestCount();
        QVERIFY(board->board->waitForRequests(before + 2, std::chrono::seconds(6)));
        watch.terminate();
        const Finished finished = ProgramRun::finish(watch);
        QCOMPARE(finished.exitStatus, 143);
        QVERIFY2(finished.err.contains(Expected::cliConnectionBack(server->url())), qPrintable(finished.err));
    }

    // ser2net stops during a pulse's hold and starts again, before the off-request is due or only
    // after: the off-request reaches the board once the server is back (within 5 s), as the
    // panel's next command would, and the pulse ends as a pulse that went well.
    void pulseSwitchesOffAcrossAServerRestart_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<int>("holdMs");
        QTest::addColumn<int>("downMs");
        QTest::newRow("raw, back within the hold") << Mode::Raw << 3000 << 0;
        QTest::newRow("raw, back after the hold") << Mode::Raw << 1200 << 2000;
        QTest::newRow("rfc2217, back within the hold") << Mode::Rfc2217 << 3000 << 0;
    }
    void pulseSwitchesOffAcrossAServerRestart()
    {
        QFETCH(Mode, mode);
        QFETCH(int, holdMs);
        QFETCH(int, downMs);
        serve(mode);
        QProcess pulse;
        const QString logPath = board->folder.filePath(QStringLiteral("pulse.log"));
        Cli.start(pulse, {QStringLiteral("pulse"), QStringLiteral("B5"), QStringLiteral("--hold"), QString::number(holdMs),
                          QStringLiteral("--port"), server->url(), QStringLiteral("--log"), logPath});
        // The on-request's reply is read; the server goes only after that.
        QTRY_COMPARE_WITH_TIMEOUT(fullRepliesLogged(logPath), 1, 10000);
        server->stop();
        QTest::qWait(downMs); // the server is away that long
        QVERIFY2(server->start(), qPrintable(server->log()));
        const Finished finished = ProgramRun::finish(pulse);
        QCOMPARE(finished.err, QString());
        QCOMPARE(finished.out, QStringLiteral("B5 ein: 00 00 00 20 00 80 00 00\nB5 aus: 00 00 00 00 00 00 00 00\n"));
        QCOMPARE(finished.exitStatus, 0);
        QCOMPARE(dataBytesReceived(*board->board), (QStringList{"20 00 80", "00 00 00"}));
    }

    // The real window on a board behind ser2net: the refresh paints the board's inputs, and the
    // status area names the port as written and the address connected to.
    void windowRefreshesOverTheNetwork_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::newRow("raw") << Mode::Raw;
        QTest::newRow("rfc2217") << Mode::Rfc2217;
    }
    void windowRefreshesOverTheNetwork()
    {
        QFETCH(Mode, mode);
        board->board->setInputs({0x21, 0x00, 0x7c});
        serve(mode);
        PanelFixture panel;
        BoxAnswerer answerer;
        Form1 &form = panel.make();
        form.setCommandLinePort(parsePortChoice(server->url()));
        form.start();
        QVERIFY(panel.link->isOpen());
        const QString address = QStringLiteral("127.0.0.1:%1").arg(server->port());
        QCOMPARE(form.statusArea()->statusText().section(u'\n', 0, 0),
                 QStringLiteral("Schnittstelle %1 (verbunden mit %2)").arg(server->url(), address));
        QTest::mouseClick(form.refreshButton(), Qt::LeftButton);
        QTRY_COMPARE(answerer.texts(), QStringList{Expected::RefreshDone});
        QCOMPARE(darkChannels(form), (QStringList{"B0", "B5", "D2", "D3", "D4", "D5", "D6"}));
        // ser2net stopped: the port is closed at once and the status area says so.
        server->stop();
        QTRY_VERIFY(!panel.link->isOpen());
        QCOMPARE(form.statusArea()->statusText().section(u'\n', 1, 1), Expected::StatusDeviceLost);
    }
};

QTEST_MAIN(NetworkPortTest)
#include "test_networkport.moc"
