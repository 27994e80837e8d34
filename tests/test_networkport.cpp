// Boards on another machine: velunka-cli and the real window reach the simulated board through
// Debian's ser2net, as raw TCP (socket://) and as Telnet with RFC 2217 (rfc2217://), and every way
// such a connection fails is named by host and port. A reply through the server is taken as soon
// as it is whole, at the board's pace, as on a local port; one that comes after the reply wait is
// handled as a local port handles it.
#include "tests/support/boardfixture.h"
#include "tests/support/boxanswerer.h"
#include "tests/support/expectedtexts.h"
#include "tests/support/logreader.h"
#include "tests/support/panelfixture.h"
#include "tests/support/planfile.h"
#include "link/portchoice.h"
#include "link/seriallink.h"
#include "protocol/pioprotocol.h"
#include "tests/support/programrun.h"
#include "tests/support/ser2netfixture.h"
#include "panel/wrappingbutton.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>

#include <chrono>
#include <numeric>

#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

using Mode = Ser2NetFixture::Mode;
Q_DECLARE_METATYPE(Ser2NetFixture::Mode)

using namespace std::chrono_literals;

namespace {
const ProgramRun Cli{QStringLiteral(VELUNKA_CLI_BINARY)};

// The board's facts as these tests know them: a full reply is eight bytes, and a reading that is
// not whole is given up 100 ms after its request.
constexpr qsizetype FullReply = 8;
constexpr qint64 ReplyWaitMs = 100;

// The durations a plan's lines report, "ok           Schritt 3: lesen (21 ms)", in order.
QList<qint64> stepDurations(const QString &out)
{
    static const QRegularExpression step(QStringLiteral(R"(^ok +Schritt \d+.* \((\d+) ms\)$)"),
                                         QRegularExpression::MultilineOption);
    QList<qint64> durations;
    for (auto match = step.globalMatch(out); match.hasNext();)
        durations << match.next().captured(1).toLongLong();
    return durations;
}

qint64 sum(const QList<qint64> &values)
{
    return std::accumulate(values.begin(), values.end(), qint64(0));
}

// On the board's own clock: from the first request it took in to the one `count - 1` after it.
qint64 boardSpanMs(const SimulatedBoard &board, qsizetype count)
{
    const std::vector<BoardRequest> seen = board.requests();
    if (qsizetype(seen.size()) < count)
        return -1;
    return std::chrono::duration_cast<std::chrono::milliseconds>(seen.at(std::size_t(count - 1)).receivedAt - seen.front().receivedAt)
        .count();
}

// The exchanges in a log, without their time stamps: requests, replies and what was dropped.
QStringList exchangeEvents(const QString &logPath)
{
    QStringList exchanges;
    for (const QString &event : logEvents(logPath))
        if (event.startsWith(QLatin1String("Anfrage")) || event.startsWith(QLatin1String("Antwort"))
            || event.startsWith(QLatin1String("verworfen")))
            exchanges << event;
    return exchanges;
}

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

    // The link's wait for a whole reply ends once the board's eight bytes are in, however long the
    // wait would be: here 5 s, against a board that answers within tens of milliseconds. Three
    // exchanges on one connection; a reply in two parts is whole only with its second; a board that
    // says nothing lets the wait run out.
    void waitForAWholeReplyEndsWithTheReply_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QString>("shape"); // "whole", "two parts" or "silent"
        for (const Mode mode : {Mode::Raw, Mode::Rfc2217}) {
            const char *name = mode == Mode::Raw ? "raw" : "rfc2217";
            QTest::addRow("%s, whole after 20 ms", name) << mode << "whole";
            QTest::addRow("%s, five bytes and three 30 ms later", name) << mode << "two parts";
            QTest::addRow("%s, silent", name) << mode << "silent";
        }
    }
    void waitForAWholeReplyEndsWithTheReply()
    {
        QFETCH(Mode, mode);
        QFETCH(QString, shape);
        SimulatedBoard &sim = *board->board;
        const BoardInputs inputs{0x21, 0x00, 0x7C};
        sim.setInputs(inputs);
        const QByteArray whole = QByteArray::fromHex("21007C0000000000");
        if (shape == QLatin1String("whole")) {
            sim.setReplyDelay(20ms);
        } else if (shape == QLatin1String("two parts")) {
            sim.setReplyScript([&sim, inputs](int, const QByteArray &request) -> std::optional<QByteArray> {
                const QByteArray full = SimulatedBoard::reply(inputs, request.mid(4, 3), 8);
                sim.sendUnsolicited(full.mid(5), 35ms);
                return full.left(5);
            });
        } else {
            sim.setSilent(true);
        }
        const bool silent = shape == QLatin1String("silent");
        // A silent board would hold every exchange for the whole wait: a shorter one will do.
        const std::chrono::milliseconds wait = silent ? 300ms : 5000ms;
        serve(mode);
        SerialLink link;
        link.setPort(parsePortChoice(server->url()));
        link.setOpen(true);
        for (int exchange = 0; exchange < 3; ++exchange) {
            // Started before the request, so that it never counts less than the link's wait.
            QElapsedTimer waited;
            waited.start();
            link.writeOutput(PioRequest::allOff().bytes());
            link.waitSinceRequestFor(FullReply, wait);
            const qint64 waitedMs = waited.elapsed();
            const QByteArray reply = link.readInput();
            if (silent) {
                QCOMPARE(reply, QByteArray());
                QVERIFY2(waitedMs >= wait.count(), qPrintable(QStringLiteral("the wait ended after %1 ms").arg(waitedMs)));
            } else {
                QCOMPARE(reply.toHex(' '), whole.toHex(' '));
                // Half the wait is far more than a loaded machine takes for a reply of 20 or 35 ms.
                QVERIFY2(waitedMs < wait.count() / 2,
                         qPrintable(QStringLiteral("exchange %1 waited %2 ms of %3 for a whole reply")
                                        .arg(exchange)
                                        .arg(waitedMs)
                                        .arg(wait.count())));
            }
        }
        QCOMPARE(sim.requestCount(), 3);
    }

    // A plan through the server goes at the board's pace, as on a local port: ten readings of a
    // board that answers after 20 ms, then a pulse held 50 ms. Each reading that waited for its
    // reply wait would take 100 ms at least, and the pulse 200 ms (its on- and its off-request's
    // waits); read when whole, they take far less, on the board's clock and by the plan's own
    // reckoning. With the fixed wait, each reading takes the whole reply wait, as the panel's, on
    // any port alike.
    void planGoesAtTheBoardsPace_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<bool>("fixedWait");
        QTest::newRow("raw") << Mode::Raw << false;
        QTest::newRow("rfc2217") << Mode::Rfc2217 << false;
        QTest::newRow("rfc2217, --fixed-wait") << Mode::Rfc2217 << true;
    }
    void planGoesAtTheBoardsPace()
    {
        QFETCH(Mode, mode);
        QFETCH(bool, fixedWait);
        constexpr int Readings = 10;
        constexpr qint64 HoldMs = 50;
        board->board->setInputs({0x21, 0x00, 0x7C});
        board->board->setReplyDelay(20ms);
        serve(mode);
        QByteArray plan = "name: Takt\nsteps:\n";
        for (int k = 1; k <= Readings; ++k)
            plan += "  - name: lesen " + QByteArray::number(k) + "\n    expect: {B: 0x21, C: 0x00, D: 0x7C}\n";
        plan += "  - name: Puls\n    pulse: D3\n    hold: " + QByteArray::number(HoldMs) + "\n";
        QStringList arguments{"test", writeFile(board->folder, "takt.yaml", plan), "--port", server->url()};
        if (fixedWait)
            arguments << "--fixed-wait";
        const Finished finished = Cli.run(arguments);
        QVERIFY2(finished.exitStatus == 0, qPrintable(finished.out + finished.err));

        const QList<qint64> durations = stepDurations(finished.out);
        QCOMPARE(durations.size(), Readings + 1);
        const QList<qint64> readings = durations.first(Readings);
        const qint64 pulse = durations.last();
        // The board took the ten readings' requests in one after another; the pulse's follow.
        const QStringList expectedRequests = QStringList(Readings, QStringLiteral("00 00 00")) + QStringList{"00 00 88", "00 00 00"};
        QCOMPARE(dataBytesReceived(*board->board).mid(0, Readings + 2), expectedRequests);
        const qint64 boardSpan = boardSpanMs(*board->board, Readings);
        const auto said = [&] {
            return QStringLiteral("readings %1 ms, on the board's clock %2 ms from the first request to the last; "
                                  "pulse %3 ms\n%4")
                .arg(sum(readings))
                .arg(boardSpan)
                .arg(pulse)
                .arg(finished.out);
        };
        QVERIFY2(pulse >= HoldMs, qPrintable(said()));
        if (fixedWait) {
            for (const qint64 reading : readings)
                QVERIFY2(reading >= ReplyWaitMs, qPrintable(said()));
            QVERIFY2(boardSpan >= (Readings - 1) * ReplyWaitMs, qPrintable(said()));
            QVERIFY2(pulse >= 2 * ReplyWaitMs, qPrintable(said()));
        } else {
            // Less than what reading at the reply wait gives by construction, with a margin of
            // hundreds of milliseconds for a loaded machine.
            QVERIFY2(boardSpan >= 0 && boardSpan < (Readings - 1) * ReplyWaitMs, qPrintable(said()));
            QVERIFY2(sum(readings) < Readings * ReplyWaitMs, qPrintable(said()));
            QVERIFY2(pulse < 2 * ReplyWaitMs, qPrintable(said()));
        }
    }

    // A reply that comes 130 ms after its request, after the reply wait but within one more: the
    // reading fails as too short, the late reply is dropped before the next request and never
    // taken for its reply, the same through the server as on the board's own line. Each reply
    // carries the number of its request in its first byte.
    void lateReplyAsOnALocalPort_data()
    {
        QTest::addColumn<QString>("port"); // "local", "socket" or "rfc2217"
        QTest::newRow("local") << "local";
        QTest::newRow("socket") << "socket";
        QTest::newRow("rfc2217") << "rfc2217";
    }
    void lateReplyAsOnALocalPort()
    {
        QFETCH(QString, port);
        SimulatedBoard &sim = *board->board;
        sim.setReplyScript([&sim](int number, const QByteArray &) -> std::optional<QByteArray> {
            QByteArray reply(8, '\0');
            reply[0] = char(number + 1);
            if (number != 0)
                return reply;
            sim.sendUnsolicited(reply, 130ms);
            return QByteArray();
        });
        QString portText = board->linkPath();
        if (port != QLatin1String("local")) {
            serve(port == QLatin1String("socket") ? Mode::Raw : Mode::Rfc2217);
            portText = server->url();
        }
        const QString plan = writeFile(board->folder, "spaet.yaml", "name: Spät\nsteps:\n  - name: lesen\n    expect: {B: 0x01}\n");
        const QString logPath = board->folder.filePath(QStringLiteral("velunka.log"));
        const Finished finished = Cli.run({"test", plan, "--port", portText, "--log", logPath});

        QCOMPARE(finished.out.section(QStringLiteral(" ("), 0, 0), QStringLiteral("FEHLER       Schritt 1: lesen"));
        // Nothing but the reading failed: the all-off at the end had its own reply.
        QCOMPARE(finished.err, Expected::cliReplyTooShort(0, 3, Expected::NoBytes));
        QCOMPARE(finished.exitStatus, 4);
        const QString request = QStringLiteral("01 3F 3F FC 00 00 00");
        QCOMPARE(exchangeEvents(logPath), (QStringList{Expected::logRequest(request), QStringLiteral("Antwort (0 Bytes)"),
                                                       Expected::logDropped(8), Expected::logRequest(request),
                                                       Expected::logReply(8, QStringLiteral("02 00 00 00 00 00 00 00"))}));
        QCOMPARE(sim.requestCount(), 2);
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
