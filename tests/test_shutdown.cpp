// Ending the panel from outside: SIGTERM, SIGINT and SIGHUP, and a lost display connection, in the
// middle of a pulse and while idle. The panel runs as a process of its own (panel-driver) on a
// simulated board; the board tells what reached it.
#include "tests/support/boardfixture.h"
#include "tests/support/expectedtexts.h"
#include "tests/support/logreader.h"
#include "tests/support/programrun.h"
#include "tests/support/shellstarted.h"
#include "common/velunkaversion.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <xcb/xcb.h>

using namespace std::chrono_literals;

namespace {

const QByteArray OnRequestB5 = QByteArray::fromHex("013F3FFC200080");
const QByteArray OffRequest = QByteArray::fromHex("013F3FFC000000");

// Where Qt's serial port keeps the lock file of a device outside /dev.
QString lockFileOf(const QString &device)
{
    return QStringLiteral("/var/lock/LCK..") + QString(device).replace(QLatin1Char('/'), QLatin1Char('_'));
}


// The driver run directly, its operator's commands on stdin; it ends on its own when its window
// closes.
class OperatedPanel
{
public:
    OperatedPanel(const QString &device, const QString &channel, const QProcessEnvironment &environment)
    {
        m_process.setProcessEnvironment(environment);
        QStringList arguments{device};
        if (!channel.isEmpty())
            arguments << channel;
        m_process.start(QStringLiteral(PANEL_DRIVER), arguments);
    }
    ~OperatedPanel()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }

    // The next line the panel printed, or an empty one if none came within the time.
    QByteArray nextLine(int milliseconds = 10000)
    {
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(milliseconds))
                return {};
        }
        return m_process.readLine().trimmed();
    }
    // Presses OK on the next box; gives "<title>|<text>" of the box.
    QString pressOk()
    {
        m_process.write("ok\n");
        QByteArray line = nextLine();
        while (line.startsWith("open ")) // the box coming up, before it is answered
            line = nextLine();
        return line.startsWith("box ") ? QString::fromUtf8(line.mid(4)) : QStringLiteral("(no box: %1)").arg(QString::fromUtf8(line));
    }
    void closeWindow() { m_process.write("close\n"); }
    // Presses the button of that object name.
    void press(const QString &button)
    {
        m_process.write("press " + button.toLatin1() + "\n");
        m_process.waitForBytesWritten(1000); // the test waits for the board next, not for the panel
    }
    // Chooses the port as the port chooser does.
    void choosePort(const QString &port) { m_process.write("port " + port.toLocal8Bit() + "\n"); }
    // The status area's lines.
    QStringList statusLines()
    {
        m_process.write("status\n");
        QStringList lines;
        for (QByteArray line = nextLine(); line.startsWith("status ") && line != "status end"; line = nextLine())
            lines << QString::fromUtf8(line.mid(7));
        return lines;
    }
    // The window's id on the window system.
    std::uint32_t windowId()
    {
        m_process.write("window\n");
        const QByteArray line = nextLine();
        return line.startsWith("window ") ? std::uint32_t(line.mid(7).toULongLong()) : 0;
    }
    // The exit status, -1 if the panel did not end within the time, -2 if a signal ended it.
    int exitStatus(int milliseconds)
    {
        if (!m_process.waitForFinished(milliseconds))
            return -1;
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -2;
    }
    QByteArray errors() { return m_process.readAllStandardError(); }

private:
    QProcess m_process;
};

QProcessEnvironment offscreen()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

// An X server of its own and a simulated board for a panel that runs on that display; the
// display can be taken away from under the panel.
class DisplayFixture
{
public:
    DisplayFixture() : board(device()) {}
    ~DisplayFixture() { loseDisplay(); }

    // Starts Xvfb on a free display; false without Xvfb.
    bool startXServer()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return false;
        m_server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                              QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                              QStringLiteral("1280x800x24")});
        if (!m_server.waitForReadyRead(10000))
            return false;
        m_display = QStringLiteral(":") + QString::fromLatin1(m_server.readAllStandardOutput()).trimmed();
        return true;
    }

    // For a panel on this display, with a configuration folder of its own.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), m_display);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.path());
        // In the sanitizer build: libdbus, which Qt's desktop platform loads, keeps a buffer to the
        // end on purpose; the panel's own leaks are still reported.
        const QString suppressions = folder.filePath(QStringLiteral("leaks-of-the-desktop.supp"));
        QFile file(suppressions);
        if (file.open(QIODevice::WriteOnly))
            file.write("leak:libdbus-1.so\n");
        const QString sanitizer = environment.value(QStringLiteral("LSAN_OPTIONS"));
        environment.insert(QStringLiteral("LSAN_OPTIONS"), (sanitizer.isEmpty() ? QString() : sanitizer + QLatin1Char(':'))
                                                               + QStringLiteral("suppressions=") + suppressions);
        return environment;
    }

    void loseDisplay()
    {
        if (m_server.state() == QProcess::NotRunning)
            return;
        m_server.kill();
        m_server.waitForFinished(5000);
    }

    QString device() const { return folder.filePath(QStringLiteral("ttyPIO")); }

    // Asks for the window to close as a window manager does, through the X server: the
    // WM_DELETE_WINDOW message of the window manager's protocol. False where it was not sent.
    bool askToClose(std::uint32_t window) const
    {
        xcb_connection_t *connection = xcb_connect(qPrintable(m_display), nullptr);
        if (!connection || xcb_connection_has_error(connection))
            return false;
        const auto atom = [connection](const char *name) {
            xcb_intern_atom_reply_t *reply =
                xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::uint16_t(qstrlen(name)), name), nullptr);
            const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
            free(reply);
            return value;
        };
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom("WM_PROTOCOLS");
        event.data.data32[0] = atom("WM_DELETE_WINDOW");
        event.data.data32[1] = XCB_CURRENT_TIME;
        // Checked: the X server has taken the message in before the connection ends.
        xcb_generic_error_t *error = xcb_request_check(
            connection, xcb_send_event_checked(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event)));
        const bool sent = !error && event.type != XCB_ATOM_NONE && event.data.data32[0] != XCB_ATOM_NONE;
        free(error);
        xcb_disconnect(connection);
        return sent;
    }

    QTemporaryDir folder;
    SimulatedBoard board;

private:
    QProcess m_server;
    QString m_display;
};

} // namespace

class ShutdownTest : public QObject
{
    Q_OBJECT

private slots:
    void signalEndsThePanelCleanly_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QList<QByteArray>>("requests");
        for (const auto &[name, number] : {std::pair{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}}) {
            QTest::addRow("%s during a pulse", name) << number << "pulse" << QList<QByteArray>{OnRequestB5, OffRequest};
            QTest::addRow("%s while idle", name) << number << "idle" << QList<QByteArray>{};
            QTest::addRow("%s during a pulse, board gone", name) << number << "gone" << QList<QByteArray>{OnRequestB5};
        }
    }
    void signalEndsThePanelCleanly()
    {
        QFETCH(int, signalNumber);
        QFETCH(QString, situation);
        QFETCH(QList<QByteArray>, requests);
        QTemporaryDir folder;
        const QString device = folder.filePath(QStringLiteral("ttyPIO"));
        SimulatedBoard board(device);

        // The driver presses B5 unless it is to stay idle.
        ShellStarted panel(QStringLiteral(PANEL_DRIVER),
                           situation == QLatin1String("idle") ? QStringList{device} : QStringList{device, QStringLiteral("B5")},
                           offscreen());
        QVERIFY2(panel.readPid("started\n"), panel.errors().constData());
        QVERIFY(QFile::exists(lockFileOf(device)));
        if (situation != QLatin1String("idle")) {
            QVERIFY(board.waitForRequests(1, 5s));
            QVERIFY2(panel.waitForOutput("\nopen "), "the first reply's box did not come up");
        }
        if (situation == QLatin1String("gone"))
            board.unplug();

        panel.signal(signalNumber);
        QCOMPARE(panel.waitStatus(5000), 128 + signalNumber);
        // Nothing more can reach a board that has gone.
        QCOMPARE(situation == QLatin1String("gone") ? requestBytes(board) : requestsTakenInSoFar(board), requests);
        QVERIFY2(!QFile::exists(lockFileOf(device)), "the panel left its lock file behind");
    }

    // Closing the window ends the panel the same way as SIGTERM does, with exit status 0.
    void windowCloseSwitchesOffLikeASignal_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QStringList>("boxes"); // answered with OK before the window is closed: title|text pattern
        QTest::addColumn<QList<QByteArray>>("requests");
        const QString reply = Expected::PanelTitle + QStringLiteral("|33 0 0 0 124 0 %1 0 0 0 %2 0 0 0 0");
        const QString errorNine = Expected::GeneralFailureTitle + QStringLiteral("|.*") + QRegularExpression::escape(Expected::failureNumberSuffix(9));
        QTest::newRow("after a failed pulse")
            << "short reply"
            << QStringList{errorNine}
            << QList<QByteArray>{OnRequestB5, OffRequest};
        QTest::newRow("after a failed pulse, board gone")
            << "short reply, gone"
            << QStringList{errorNine}
            << QList<QByteArray>{OnRequestB5};
        QTest::newRow("after a whole pulse")
            << "pulse"
            << QStringList{reply.arg(32).arg(128), reply.arg(0).arg(0), Expected::PanelTitle + u'|' + Expected::pulseDone(QStringLiteral("B5"))}
            << QList<QByteArray>{OnRequestB5, OffRequest};
        QTest::newRow("while idle") << "idle" << QStringList{} << QList<QByteArray>{};
    }
    void windowCloseSwitchesOffLikeASignal()
    {
        QFETCH(QString, situation);
        QFETCH(QStringList, boxes);
        QFETCH(QList<QByteArray>, requests);
        QTemporaryDir folder;
        const QString device = folder.filePath(QStringLiteral("ttyPIO"));
        SimulatedBoard board(device);
        board.setInputs({0x21, 0x00, 0x7c});
        if (situation.startsWith(QLatin1String("short reply")))
            board.setReplyScript([](int n, const QByteArray &) { return n == 0 ? std::optional(QByteArray(3, '\x21')) : std::nullopt; });

        OperatedPanel panel(device, situation == QLatin1String("idle") ? QString() : QStringLiteral("B5"), offscreen());
        QVERIFY2(panel.nextLine() == "started", panel.errors().constData());
        QVERIFY(QFile::exists(lockFileOf(device)));
        for (const QString &box : boxes) {
            const QString seen = panel.pressOk();
            // the title, "|", and a regular expression for the whole text
            const QRegularExpression text(QRegularExpression::anchoredPattern(box.section(u'|', 1)));
            QVERIFY2(seen.section(u'|', 0, 0) == box.section(u'|', 0, 0) && text.match(seen.section(u'|', 1)).hasMatch(),
                     qPrintable(seen));
        }
        if (situation.endsWith(QLatin1String("gone")))
            board.unplug();

        panel.closeWindow();
        QCOMPARE(panel.exitStatus(5000), 0);
        // Nothing more can reach a board that has gone.
        QCOMPARE(situation.endsWith(QLatin1String("gone")) ? requestBytes(board) : requestsTakenInSoFar(board), requests);
        QVERIFY2(!QFile::exists(lockFileOf(device)), "the panel left its lock file behind");
    }

    // The window manager asks for the window to close while a command holds it: the command ends
    // with its exchange (a pulse with its off-request, no more boxes), then the panel ends.
    void windowManagerCloseDuringACommandIsCarriedOut_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("when");
        QTest::addColumn<QList<QByteArray>>("requests");
        QTest::newRow("pulse, its first box open") << "B5" << "box" << QList<QByteArray>{OnRequestB5, OffRequest};
        QTest::newRow("pulse, waiting for the reply") << "B5" << "request" << QList<QByteArray>{OnRequestB5, OffRequest};
        QTest::newRow("refresh, settling") << "PIOAusgabeX" << "settle" << QList<QByteArray>{OffRequest};
    }
    void windowManagerCloseDuringACommandIsCarriedOut()
    {
        QFETCH(QString, button);
        QFETCH(QString, when);
        QFETCH(QList<QByteArray>, requests);
        DisplayFixture fixture;
        if (!fixture.startXServer())
            QSKIP("no X server to be had (Xvfb)");
        OperatedPanel panel(fixture.device(), QString(), fixture.environment());
        QVERIFY2(panel.nextLine() == "started", panel.errors().constData());
        const std::uint32_t window = panel.windowId();
        QVERIFY(window != 0);
        panel.press(button);
        QVERIFY(fixture.board.waitForRequests(1, 5s));
        if (when == QLatin1String("box"))
            QVERIFY(panel.nextLine().startsWith("open "));
        else if (when == QLatin1String("settle"))
            QTest::qSleep(115); // the reply is read 100 ms after the request, the box comes 50 ms later
        QVERIFY(fixture.askToClose(window));

        const int status = panel.exitStatus(5000);
        QVERIFY2(status == 0, qPrintable(QStringLiteral("status %1: %2").arg(status).arg(QString::fromLocal8Bit(panel.errors()))));
        QCOMPARE(requestsTakenInSoFar(fixture.board), requests);
        QVERIFY2(!QFile::exists(lockFileOf(fixture.device())), "the panel left its lock file behind");
    }

    // An output left on at one port belongs to the board there: choosing another port first
    // switches it off there (a second time on the port opened afresh), and where no reply proves
    // that, the status area keeps the warning with that port's name and the end of the panel
    // tries that port again; the new port's board gets nothing of it.
    void outputLeftOnStaysWithItsPort_data()
    {
        QTest::addColumn<bool>("firstBoardAnswers");
        QTest::addColumn<QList<QByteArray>>("firstBoardGets");
        QTest::addColumn<bool>("warned");
        QTest::newRow("off-request answered") << true << QList<QByteArray>{OnRequestB5, OffRequest} << false;
        QTest::newRow("off-request unanswered")
            << false << QList<QByteArray>{OnRequestB5, OffRequest, OffRequest, OffRequest} << true;
    }
    void outputLeftOnStaysWithItsPort()
    {
        QFETCH(bool, firstBoardAnswers);
        QFETCH(QList<QByteArray>, firstBoardGets);
        QFETCH(bool, warned);
        QTemporaryDir folder;
        const QString firstDevice = folder.filePath(QStringLiteral("ttyFirst"));
        const QString secondDevice = folder.filePath(QStringLiteral("ttySecond"));
        SimulatedBoard first(firstDevice);
        SimulatedBoard second(secondDevice);
        QProcessEnvironment environment = offscreen();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.filePath(QStringLiteral("config")));

        OperatedPanel panel(firstDevice, QStringLiteral("B5"), environment);
        QVERIFY2(panel.nextLine() == "started", panel.errors().constData());
        QVERIFY(panel.nextLine().startsWith("open ")); // the on-request's reply
        first.unplug(); // the off-request finds no board
        QVERIFY(panel.pressOk().startsWith(Expected::PanelTitle + u'|'));
        QVERIFY(panel.pressOk().startsWith(Expected::GeneralFailureTitle + u'|')); // the line is broken
        QVERIFY(panel.statusLines().contains(Expected::outputMaybeOn(QStringLiteral("B5"))));
        first.plugIn();
        first.setSilent(!firstBoardAnswers);

        panel.choosePort(secondDevice);
        const QStringList status = panel.statusLines();
        QCOMPARE(status.first(), Expected::statusPortThroughLink(secondDevice, second.devicePath()));
        QVERIFY2(!status.contains(Expected::outputMaybeOn(QStringLiteral("B5"))), qPrintable(status.join(u'\n')));
        QCOMPARE(status.contains(Expected::statusOutputMaybeOnAt(QStringLiteral("3 (%1)").arg(firstDevice), QStringLiteral("B5"))), warned);

        panel.closeWindow();
        QCOMPARE(panel.exitStatus(5000), 0);
        QCOMPARE(requestsTakenInSoFar(first), firstBoardGets);
        QCOMPARE(requestsTakenInSoFar(second), QList<QByteArray>{});
    }

    void lostDisplaySwitchesThePulseOff()
    {
        DisplayFixture fixture;
        if (!fixture.startXServer())
            QSKIP("no X server to be had (Xvfb)");
        ShellStarted panel(QStringLiteral(PANEL_DRIVER), {fixture.device(), QStringLiteral("B5")}, fixture.environment());
        QVERIFY2(panel.readPid("started\n"), panel.errors().constData());
        QVERIFY(fixture.board.waitForRequests(1, 5s));
        QVERIFY2(panel.waitForOutput("\nopen "), "the first reply's box did not come up");

        fixture.loseDisplay();
        const int status = panel.waitStatus(10000);
        QVERIFY2(status > 0, qPrintable(QStringLiteral("status %1").arg(status)));
        QCOMPARE(requestsTakenInSoFar(fixture.board), (QList<QByteArray>{OnRequestB5, OffRequest}));
        QVERIFY2(!QFile::exists(lockFileOf(fixture.device())), "the panel left its lock file behind");
    }

    // The real program with its log: the log's last lines, written while the process ends, keep
    // their time stamps and say why it ended.
    void lostDisplayIsTheLogsLastWord()
    {
        DisplayFixture fixture;
        if (!fixture.startXServer())
            QSKIP("no X server to be had (Xvfb)");
        const QString logFile = fixture.folder.filePath(QStringLiteral("pio.log"));
        const QString opened = Expected::logOpened(fixture.device());
        ProgramRun velunka(QStringLiteral(VELUNKA_BINARY));
        velunka.environment = fixture.environment();
        QProcess panel;
        velunka.start(panel, {QStringLiteral("--port"), fixture.device(), QStringLiteral("--log"), logFile});
        QTRY_VERIFY_WITH_TIMEOUT(logEvents(logFile).size() >= 2, 10000);
        QCOMPARE(logEvents(logFile).at(1), opened);

        fixture.loseDisplay();
        QVERIFY(panel.waitForFinished(10000));
        QCOMPARE(panel.exitCode(), 1);
        const QStringList events = logEvents(logFile);
        QCOMPARE(events.size(), 4);
        QCOMPARE(events.at(0), Expected::logStart(QStringLiteral("velunka %1, Schnittstelle %2").arg(QStringLiteral(VELUNKA_VERSION), fixture.device())));
        QCOMPARE(events.at(1), opened);
        QCOMPARE(events.at(2), Expected::logClosed(Expected::ClosedByPanel));
        QCOMPARE(events.at(3), Expected::LogEndDisplayLost);
        QVERIFY(!QFile::exists(lockFileOf(fixture.device())));
    }
};

QTEST_GUILESS_MAIN(ShutdownTest)
#include "test_shutdown.moc"
