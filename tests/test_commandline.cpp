// The real velunka binary and its command line: the table of good and bad values with exit
// status and output, --version, --help, and the panel started on the simulated board's
// pseudo-terminal by --port (by path and through a symbolic link) with --log, read back.
#include "tests/support/boardfixture.h"
#include "tests/support/expectedtexts.h"
#include "tests/support/logreader.h"
#include "tests/support/programrun.h"
#include "common/velunkaversion.h"

#include <QTemporaryDir>
#include <QTest>

#include <csignal>

class CommandLineTest : public QObject
{
    Q_OBJECT

    QTemporaryDir home; // configuration and runtime folders of the started panels

    // The panel with a window, offscreen.
    ProgramRun panel() const
    {
        ProgramRun velunka(QStringLiteral(VELUNKA_BINARY));
        velunka.environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        velunka.environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        velunka.environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        return velunka;
    }

    // No window and so no display needed: none is there, and the program ends by itself.
    Finished run(const QStringList &arguments) const
    {
        ProgramRun velunka = panel();
        return velunka.withoutDisplay().run(arguments);
    }

private slots:
    void endsBeforeAnyWindow_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitStatus");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        const QString version = QStringLiteral("velunka %1\n").arg(QStringLiteral(VELUNKA_VERSION));
        using namespace Expected;
        const auto usageError = panelComplaint;
        QTest::newRow("version") << QStringList{"--version"} << 0 << version << "";
        QTest::newRow("version after Qt's own option") << QStringList{"-platform", "minimal", "--version"} << 0 << version << "";
        QTest::newRow("version after a style") << QStringList{"-style", "fusion", "--version"} << 0 << version << "";
        QTest::newRow("port 0") << QStringList{"--port", "0"} << 2 << "" << usageError(portNumberOutOfRange("0"));
        QTest::newRow("port 256") << QStringList{"--port", "256"} << 2 << "" << usageError(portNumberOutOfRange("256"));
        QTest::newRow("port -1") << QStringList{"--port=-1"} << 2 << "" << usageError(portNumberOutOfRange("-1"));
        QTest::newRow("port far too big") << QStringList{"--port", "99999999999"} << 2 << "" << usageError(badPortName("99999999999"));
        QTest::newRow("empty port") << QStringList{"--port", ""} << 2 << "" << usageError(badPortName(""));
        QTest::newRow("blank port") << QStringList{"--port=  "} << 2 << "" << usageError(badPortName("  "));
        QTest::newRow("port without value") << QStringList{"--port"} << 2 << "" << usageError(optionNeedsValue("--port"));
        QTest::newRow("log without value") << QStringList{"--port", "3", "--log"} << 2 << "" << usageError(optionNeedsValue("--log"));
        QTest::newRow("empty log") << QStringList{"--log="} << 2 << "" << usageError(LogNeedsFileName);
        QTest::newRow("unknown long option") << QStringList{"--baud", "9600"} << 2 << "" << usageError(unknownOption("--baud"));
        QTest::newRow("unknown short option") << QStringList{"-x"} << 2 << "" << usageError(unknownOption("-x"));
        QTest::newRow("stray argument") << QStringList{"/dev/ttyUSB0"} << 2 << "" << usageError(unexpectedArgument("/dev/ttyUSB0"));
        QTest::newRow("two ports") << QStringList{"--port", "3", "--port", "4"} << 2 << "" << usageError(optionGivenTwice("--port"));
        QTest::newRow("log in no folder") << QStringList{"--port", "3", "--log", "/nonexistent-velunka/pio.log"} << 2 << ""
                                          << "velunka: " + logCannotOpen("/nonexistent-velunka/pio.log", noSuchFolder("/nonexistent-velunka")) + "\n";
    }
    void endsBeforeAnyWindow()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitStatus);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const Finished finished = run(arguments);
        QCOMPARE(finished.err, err);
        QCOMPARE(finished.out, out);
        QCOMPARE(finished.exitStatus, exitStatus);
    }

    void helpNamesEveryOptionInGerman()
    {
        const Finished finished = run({QStringLiteral("--help")});
        QCOMPARE(finished.exitStatus, 0);
        QCOMPARE(finished.err, QString());
        QVERIFY2(finished.out.startsWith(Expected::PanelUsageStart), qPrintable(finished.out));
        for (const char *option : {"--port PORT", "--log DATEI", "--list-ports", "--version", "-h, --help", "Optionen:"})
            QVERIFY2(finished.out.contains(QLatin1String(option)), option);
        QVERIFY(!finished.out.contains(QStringLiteral("Options:")));
        QVERIFY(!finished.out.contains(QStringLiteral("Displays")));
        // Port 3 is the one taken without the option, and its device is named.
        const QString help = finished.out.simplified();
        QVERIFY2(help.contains(QStringLiteral("(3 ist /dev/ttyS2)")), qPrintable(help));
        QVERIFY2(help.contains(QStringLiteral("Ohne die Option gilt die zuletzt im Fenster gewählte, sonst 3.")), qPrintable(help));
    }

    // The panel on the simulated board, given by the pty's own path, through a symbolic link to
    // it, or as a device that is not there; ended from outside once its log shows the open.
    void portAndLogOnTheRealBinary_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("device path") << "device";
        QTest::newRow("symbolic link") << "link";
        QTest::newRow("missing device") << "missing";
    }
    void portAndLogOnTheRealBinary()
    {
        QFETCH(QString, way);
        BoardFixture board;
        const QString port = way == QLatin1String("device") ? board.board->devicePath()
            : way == QLatin1String("link")                  ? board.linkPath()
                                                            : board.folder.filePath(QStringLiteral("ttyGone"));
        const QString logPath = board.folder.filePath(QStringLiteral("pio.log"));
        QProcess process;
        panel().start(process, {QStringLiteral("--port"), port, QStringLiteral("--log"), logPath});
        QVERIFY(process.waitForStarted());
        // A failed check leaves the panel running: it goes with the test.
        const auto stop = qScopeGuard([&process] {
            if (process.state() != QProcess::NotRunning) {
                process.kill();
                process.waitForFinished(5000);
            }
        });

        const QString start = Expected::logStart(QStringLiteral("velunka %1, Schnittstelle %2").arg(QStringLiteral(VELUNKA_VERSION), port));
        QStringList expected;
        if (way == QLatin1String("missing"))
            expected = {start, Expected::logNotOpened(Expected::deviceNotFound(port)), Expected::logErrorBox(8002, Expected::OfflineText)};
        else
            expected = {start, Expected::logOpened(port)};
        // Waited for by their number, so that a wrong word fails at once.
        QTRY_VERIFY_WITH_TIMEOUT(logEvents(logPath).size() >= expected.size(), 20000);
        QCOMPARE(logEvents(logPath), expected);
        QCOMPARE(process.state(), QProcess::Running); // the panel runs on, offline or not
        QCOMPARE(board.board->requestCount(), 0);

        process.terminate();
        QVERIFY(process.waitForFinished(10000));
        // The panel closed the port and said goodbye before SIGTERM ended it.
        QStringList ended = expected;
        if (way != QLatin1String("missing"))
            ended << Expected::logClosed(Expected::ClosedByPanel);
        ended << Expected::logEndedBySignal(SIGTERM);
        QCOMPARE(logEvents(logPath), ended);
    }
};

QTEST_MAIN(CommandLineTest)
#include "test_commandline.moc"
