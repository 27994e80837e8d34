// A stop signal that was ignored when a program started stays ignored, in the panel and in
// velunka-cli alike: `nohup velunka-cli watch &` outlives the terminal, a script's background job
// outlives Ctrl+C. The real programs on the simulated board, started by a shell that ignores the
// signal first, as nohup and a shell's background job do.
#include "boardfixture.h"
#include "expectedtexts.h"
#include "logreader.h"
#include "programrun.h"

#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace std::chrono_literals;

namespace {

enum class Program { Panel, Cli };

// The program under a shell that first ignores the signal (none for 0), then reports how it
// ended: 128 + the signal when a signal ended it.
class ShellStarted
{
public:
    ShellStarted(const QString &program, const QStringList &arguments, int ignoredSignal, const QProcessEnvironment &environment)
    {
        const QString ignore = ignoredSignal != 0 ? QStringLiteral("trap '' %1; ").arg(ignoredSignal) : QString();
        m_shell.setProcessEnvironment(environment);
        ProgramRun::withDefaultSignals(m_shell);
        // In the background of a script SIGINT is ignored to start with: undone here, so that
        // only the row's own signal is.
        m_shell.start(QStringLiteral("bash"),
                      QStringList{QStringLiteral("-c"),
                                  QStringLiteral("(trap - INT; %1exec \"$0\" \"$@\") & echo pid $!; wait $!; echo status $?").arg(ignore),
                                  program}
                          + arguments);
    }
    ~ShellStarted()
    {
        if (m_pid > 0)
            ::kill(pid_t(m_pid), SIGKILL);
        m_shell.waitForFinished(3000);
    }

    bool readPid()
    {
        while (!m_output.contains('\n')) {
            if (!m_shell.waitForReadyRead(10000))
                return false;
            m_output += m_shell.readAllStandardOutput();
        }
        m_pid = m_output.mid(4, m_output.indexOf('\n') - 4).toLongLong();
        return m_pid > 0;
    }
    void signal(int number) const { ::kill(pid_t(m_pid), number); }
    bool running() { return !m_shell.waitForFinished(0) && m_shell.state() == QProcess::Running; }
    // The status the shell saw, or -1 if the program did not end within the time.
    int waitStatus(int milliseconds)
    {
        if (!m_shell.waitForFinished(milliseconds))
            return -1;
        m_output += m_shell.readAllStandardOutput();
        m_pid = 0;
        const qsizetype at = m_output.lastIndexOf("status ");
        return at < 0 ? -2 : m_output.mid(at + 7).trimmed().toInt();
    }

private:
    QProcess m_shell;
    QByteArray m_output;
    qint64 m_pid = 0;
};

} // namespace
Q_DECLARE_METATYPE(Program)

class IgnoredSignalsTest : public QObject
{
    Q_OBJECT

    QTemporaryDir home; // configuration and runtime folders of the started panels

private slots:
    void ignoredAtStartStaysIgnored_data()
    {
        QTest::addColumn<Program>("program");
        QTest::addColumn<int>("ignored");  // 0: none
        QTest::addColumn<int>("sent");
        QTest::addColumn<int>("endedBy");  // sent afterwards where the first one was ignored
        for (const auto &[name, program] : {std::pair{"velunka-cli watch", Program::Cli}, {"velunka", Program::Panel}}) {
            QTest::addRow("%s, SIGHUP ignored (nohup)", name) << program << int(SIGHUP) << int(SIGHUP) << int(SIGTERM);
            QTest::addRow("%s, SIGINT ignored (a background job)", name) << program << int(SIGINT) << int(SIGINT) << int(SIGTERM);
            QTest::addRow("%s, SIGTERM ignored", name) << program << int(SIGTERM) << int(SIGTERM) << int(SIGINT);
            // What is not ignored still ends the program.
            QTest::addRow("%s, SIGHUP ignored, SIGINT", name) << program << int(SIGHUP) << int(SIGINT) << 0;
            QTest::addRow("%s, nothing ignored, SIGHUP", name) << program << 0 << int(SIGHUP) << 0;
            QTest::addRow("%s, nothing ignored, SIGINT", name) << program << 0 << int(SIGINT) << 0;
        }
    }
    void ignoredAtStartStaysIgnored()
    {
        QFETCH(Program, program);
        QFETCH(int, ignored);
        QFETCH(int, sent);
        QFETCH(int, endedBy);
        BoardFixture board;
        const QString logPath = board.folder.filePath(QStringLiteral("pio.log"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        const QStringList onTheBoard{QStringLiteral("--port"), board.linkPath(), QStringLiteral("--log"), logPath};
        ShellStarted started(program == Program::Cli ? QStringLiteral(VELUNKA_CLI_BINARY) : QStringLiteral(VELUNKA_BINARY),
                             (program == Program::Cli ? QStringList{QStringLiteral("watch")} : QStringList{}) + onTheBoard,
                             ignored, environment);
        QVERIFY(started.readPid());
        // The stop signals are in hand before the port opens.
        QTRY_VERIFY_WITH_TIMEOUT(logEvents(logPath).contains(Expected::logOpened(board.linkPath())), 20000);

        started.signal(sent);
        if (endedBy == 0) {
            QCOMPARE(started.waitStatus(10000), 128 + sent);
            return;
        }
        QTest::qWait(700);
        QVERIFY2(started.running(), "an ignored signal ended the program");
        started.signal(endedBy);
        QCOMPARE(started.waitStatus(10000), 128 + endedBy);
    }
};

QTEST_GUILESS_MAIN(IgnoredSignalsTest)
#include "test_ignoredsignals.moc"
