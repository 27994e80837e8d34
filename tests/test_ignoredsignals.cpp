// A stop signal that was ignored when a program started stays ignored, in the panel and in
// velunka-cli alike: `nohup velunka-cli watch &` outlives the terminal, a script's background job
// outlives Ctrl+C. The real programs on the simulated board, started by a shell that ignores the
// signal first, as nohup and a shell's background job do.
#include "tests/support/boardfixture.h"
#include "tests/support/expectedtexts.h"
#include "tests/support/logreader.h"
#include "tests/support/programrun.h"
#include "tests/support/shellstarted.h"

#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace std::chrono_literals;

namespace {

enum class Program { Panel, Cli };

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
                             environment, ignored);
        QVERIFY(started.readPid());
        // The stop signals are in hand before the port opens.
        QTRY_VERIFY_WITH_TIMEOUT(logEvents(logPath).contains(Expected::logOpened(board.linkPath())), 20000);

        started.signal(sent);
        if (endedBy == 0) {
            QCOMPARE(started.waitStatus(10000), 128 + sent);
            return;
        }
        QTest::qWait(700); // time in which the ignored signal would have ended it
        QVERIFY2(started.running(), "an ignored signal ended the program");
        started.signal(endedBy);
        QCOMPARE(started.waitStatus(10000), 128 + endedBy);
    }
};

QTEST_GUILESS_MAIN(IgnoredSignalsTest)
#include "test_ignoredsignals.moc"
