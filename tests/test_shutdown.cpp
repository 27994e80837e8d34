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
