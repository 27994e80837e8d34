// Ending the panel from outside: SIGTERM, SIGINT and SIGHUP, and a lost display connection, in the
// middle of a pulse and while idle. The panel runs as a process of its own (panel-driver) on a
// simulated board; the board tells what reached it.
#include "boardfixture.h"

#include <QFile>
#include <QProcess>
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

// The driver under a shell that reports its end the usual way: 128 + signal when killed.
class PanelProcess
{
public:
    PanelProcess(const QString &device, const QString &channel, const QProcessEnvironment &environment)
    {
        m_shell.setProcessEnvironment(environment);
        m_shell.start(QStringLiteral("bash"),
                      {QStringLiteral("-c"), QStringLiteral("\"$0\" \"$1\" $2 & echo pid $!; wait $!; echo status $?"),
                       QStringLiteral(PANEL_DRIVER), device, channel});
    }
    ~PanelProcess()
    {
        if (m_pid > 0)
            ::kill(pid_t(m_pid), SIGKILL);
        m_shell.waitForFinished(3000);
    }

    bool waitStarted()
    {
        while (!m_output.contains("started\n")) {
            if (!m_shell.waitForReadyRead(10000))
                return false;
            m_output += m_shell.readAllStandardOutput();
        }
        m_pid = m_output.mid(4, m_output.indexOf('\n') - 4).toLongLong();
        return m_pid > 0;
    }
    void signal(int number) { ::kill(pid_t(m_pid), number); }
    // The status the shell saw, or -1 if the panel did not end within the time.
    int waitStatus(int milliseconds)
    {
        if (!m_shell.waitForFinished(milliseconds))
            return -1;
        m_output += m_shell.readAllStandardOutput();
        m_pid = 0;
        const qsizetype at = m_output.lastIndexOf("status ");
        return at < 0 ? -2 : m_output.mid(at + 7).trimmed().toInt();
    }
    QByteArray errors() { return m_shell.readAllStandardError(); }

private:
    QProcess m_shell;
    QByteArray m_output;
    qint64 m_pid = 0;
};

QProcessEnvironment offscreen()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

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

        PanelProcess panel(device, situation == QLatin1String("idle") ? QString() : QStringLiteral("B5"), offscreen());
        QVERIFY2(panel.waitStarted(), panel.errors().constData());
        QVERIFY(QFile::exists(lockFileOf(device)));
        if (situation != QLatin1String("idle")) {
            QVERIFY(board.waitForRequests(1, 5s));
            QTest::qWait(300); // the first reply's box is open
        }
        if (situation == QLatin1String("gone"))
            board.unplug();

        panel.signal(signalNumber);
        QCOMPARE(panel.waitStatus(5000), 128 + signalNumber);
        QTest::qWait(100);
        QCOMPARE(requestBytes(board), requests);
        QVERIFY2(!QFile::exists(lockFileOf(device)), "the panel left its lock file behind");
    }

    void lostDisplaySwitchesThePulseOff()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            QSKIP("Xvfb is not installed");
        QProcess server;
        server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                            QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                            QStringLiteral("1280x800x24")});
        QVERIFY(server.waitForReadyRead(10000));
        const QString display = QStringLiteral(":") + QString::fromLatin1(server.readAllStandardOutput()).trimmed();

        QTemporaryDir folder;
        const QString device = folder.filePath(QStringLiteral("ttyPIO"));
        SimulatedBoard board(device);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), display);
        PanelProcess panel(device, QStringLiteral("B5"), environment);
        QVERIFY2(panel.waitStarted(), panel.errors().constData());
        QVERIFY(board.waitForRequests(1, 5s));
        QTest::qWait(300);

        server.kill();
        server.waitForFinished(5000);
        const int status = panel.waitStatus(10000);
        QVERIFY2(status > 0, qPrintable(QStringLiteral("status %1").arg(status)));
        QTest::qWait(100);
        QCOMPARE(requestBytes(board), (QList<QByteArray>{OnRequestB5, OffRequest}));
        QVERIFY2(!QFile::exists(lockFileOf(device)), "the panel left its lock file behind");
    }
};

QTEST_GUILESS_MAIN(ShutdownTest)
#include "test_shutdown.moc"
