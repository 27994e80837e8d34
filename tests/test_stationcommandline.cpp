// velunka-station's command line through the real program, as a shell starts it: help and
// version without a display, each bad value refused with exit status 2 and one line that says what
// is wrong, and the window itself drawn into a PNG (--screenshot) on the offscreen platform.
#include "tests/support/expectedtexts.h"
#include "tests/support/planfile.h"
#include "tests/support/processstate.h"
#include "tests/support/programrun.h"

#include <QImage>
#include <QProcess>

#include <csignal>
#include <sys/types.h>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The runs through this object all go withoutDisplay(); the two tests that keep or draw a window
// build a ProgramRun of their own from the same binary instead.
const ProgramRun Station = ProgramRun(QStringLiteral(VELUNKA_STATION_BINARY)).withoutDisplay();

// A plan of a single step that sends three zero bytes, written once into the temporary folder and
// given wherever a test needs a valid plan file.
const QByteArray Plan = "name: Kurz\nsteps:\n  - name: Ruhe\n    send: [0, 0, 0]\n";
} // namespace

class StationCommandLineTest : public QObject
{
    Q_OBJECT

    QTemporaryDir folder;
    // The plan's path, filled in by initTestCase before any test runs and shared by all of them.
    QString plan;

private slots:
    void initTestCase()
    {
        plan = writeFile(folder, QStringLiteral("kurz.yaml"), Plan);
        // An empty path means the file was not written, and every later test would then hand the
        // program a plan that is not there.
        QVERIFY(!plan.isEmpty());
    }

    void helpAndVersionNeedNoDisplay()
    {
        const Finished help = Station.run({"--help"});
        QCOMPARE(help.exitStatus, 0);
        // The usage line must come first and whole, with its line break, not just somewhere in the
        // text.
        QVERIFY2(help.out.startsWith(QStringLiteral("Aufruf: velunka-station PLAN.yaml [Optionen]\n")), qPrintable(help.out));
        for (const char *option : {"--port PORT", "--results ADRESSE", "--station NAME", "--max-attempts N", "--version"})
            QVERIFY2(help.out.contains(QLatin1String(option)), option);
        QVERIFY(help.out.contains(QStringLiteral("Rückgabewerte:")));
        // simplified() folds line breaks and runs of spaces into one space, so the phrase matches
        // however the help text is wrapped.
        QVERIFY2(help.out.simplified().contains(QStringLiteral("(3 ist /dev/ttyS2)")), qPrintable(help.out));
        QVERIFY2(help.out.simplified().contains(QStringLiteral("Einmal je Nest, in der Reihenfolge der Nester; ohne die "
                                                               "Option ein Nest an 3.")),
                 qPrintable(help.out));
        const Finished version = Station.run({"--version"});
        QCOMPARE(version.exitStatus, 0);
        // The version is exactly one line on stdout, with nothing on stderr.
        QCOMPARE(version.out, QStringLiteral("velunka-station 1.0\n"));
        QCOMPARE(version.err, QString());
    }

    void badValuesAreRefused_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        // "PLAN" is a placeholder that badValuesAreRefused replaces with the real plan path, since
        // the data rows are only argument lists.
        const QString p = QStringLiteral("PLAN");
        // Without any argument the window asks for the plan; with others, one is missing.
        using namespace Expected;
        QTest::newRow("no plan") << QStringList{"--station", "Platz-1"} << needsPlan("Der Prüfplatz");
        QTest::newRow("two plans") << QStringList{p, "zwei.yaml"} << unexpectedArgument("zwei.yaml");
        QTest::newRow("unknown option") << QStringList{p, "--unit", "4711"} << unknownOption("--unit");
        // 0 and 1000001 are checked as values just outside MaxAttemptsRange; the message quotes
        // the value as given.
        QTest::newRow("attempts 0") << QStringList{p, "--max-attempts", "0"} << badCount("--max-attempts", "0", MaxAttemptsRange);
        QTest::newRow("attempts 1000001") << QStringList{p, "--max-attempts", "1000001"}
                                          << badCount("--max-attempts", "1000001", MaxAttemptsRange);
        // The value is given in the --option=value form, which must be refused the same way.
        QTest::newRow("attempts word") << QStringList{p, "--max-attempts=drei"} << badCount("--max-attempts", "drei", MaxAttemptsRange);
        // Given twice, the option is refused even though both values lie in the range.
        QTest::newRow("attempts twice") << QStringList{p, "--max-attempts", "2", "--max-attempts", "3"}
                                        << optionGivenTwice("--max-attempts");
        QTest::newRow("port 0") << QStringList{p, "--port", "0"} << portNumberOutOfRange("0");
        // The message names the port text as given and its scheme part separately.
        QTest::newRow("port scheme") << QStringList{p, "--port", "telnet://rig:23"} << badNetworkPortKind("telnet://rig:23", "telnet://");
        QTest::newRow("results") << QStringList{p, "--results", "mysql://db/linie"} << "Unbekannte Adresse der Ergebnisdatenbank, beginnend mit \"mysql\" (erlaubt sind sqlite:DATEI, "
                                     "postgresql://[BENUTZER@][RECHNER][:PORT][/DATENBANK][?PARAMETER=WERT&…] (auch postgres://) "
                                     "oder none)";
        // --max-attempts is refused when --results is none, since nothing would count the failed
        // attempts.
        QTest::newRow("attempts without results") << QStringList{p, "--results", "none", "--max-attempts", "3"}
                                                  << "Die Option --max-attempts braucht eine Ergebnisdatenbank: mit none "
                                                     "(--results oder VELUNKA_RESULTS) zählt niemand die Fehlversuche.";
        QTest::newRow("station empty") << QStringList{p, "--station", ""} << optionNeedsName("--station");
        // An empty value in the = form counts as no file name.
        QTest::newRow("screenshot empty") << QStringList{p, "--screenshot="} << optionNeedsFileName("--screenshot");
    }
    void badValuesAreRefused()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        // replaceInStrings swaps the substring in every argument; no option name used here
        // contains "PLAN".
        arguments.replaceInStrings(QStringLiteral("PLAN"), plan);
        const Finished run = Station.run(arguments);
        // Every refusal exits with 2, writes nothing on stdout and exactly two lines on stderr:
        // the program's name with the message, then the pointer to --help.
        QCOMPARE(run.exitStatus, 2);
        QCOMPARE(run.out, QString());
        QCOMPARE(run.err, QStringLiteral("velunka-station: %1\nAufruf: velunka-station --help zeigt alle Optionen.\n").arg(message));
    }

    void aBadResultsAddressFromTheEnvironmentIsRefused()
    {
        // A copy, so the variable set here does not reach the other tests' runs.
        ProgramRun station = Station;
        station.environment.insert(QStringLiteral("VELUNKA_RESULTS"), QStringLiteral("ftp://linie/ergebnisse"));
        const Finished run = station.run({plan});
        QCOMPARE(run.exitStatus, 2);
        QCOMPARE(run.err, QStringLiteral("velunka-station: Unbekannte Adresse der Ergebnisdatenbank, beginnend mit \"ftp\" "
                                         "(erlaubt sind sqlite:DATEI, postgresql://[BENUTZER@][RECHNER][:PORT][/DATENBANK]"
                                         "[?PARAMETER=WERT&…] (auch postgres://) oder none)\n"));
    }

    // As the desktop ends it: the program ends as SIGTERM ends a process, for its parent to see.
    void sigtermEndsTheStationAsTheSignalWould()
    {
        ProgramRun station(QStringLiteral(VELUNKA_STATION_BINARY));
        QProcess process;
        // --results none keeps the run from needing a database, so only the window and the port
        // are left.
        station.start(process, {plan, "--port", "/dev/velunka-none-1", "--results", "none"});
        QVERIFY(process.waitForStarted());
        // Up, with its window: the program takes the stop signals into its own hands after making it.
        QTRY_VERIFY_WITH_TIMEOUT(catchesSignal(process.processId(), SIGTERM), 60000);
        QCOMPARE(process.state(), QProcess::Running);
        ::kill(pid_t(process.processId()), SIGTERM);
        QVERIFY(process.waitForFinished(30000));
        // QProcess reports a death by signal as CrashExit with the signal number as exit code, so
        // the program must end by that signal rather than by exit().
        QCOMPARE(process.exitStatus(), QProcess::CrashExit);
        QCOMPARE(process.exitCode(), int(SIGTERM));
    }

    void theWindowIsDrawnIntoAPicture()
    {
        ProgramRun station(QStringLiteral(VELUNKA_STATION_BINARY));
        const QString picture = folder.filePath(QStringLiteral("station.png"));
        // Two ports and a station name give the window more than one socket to draw; 60000 ms is
        // the run's timeout.
        const Finished run = station.run({plan, "--port", "/dev/velunka-none-1", "--port", "/dev/velunka-none-2",
                                          "--results", "none", "--station", "Platz-7", "--screenshot", picture},
                                         60000);
        // Any refusal or failure line on stderr starts with the program's name.
        QVERIFY2(!run.err.contains(QStringLiteral("velunka-station:")), qPrintable(run.err));
        QCOMPARE(run.exitStatus, 0);
        const QImage image(picture);
        QVERIFY(!image.isNull());
        // The picture must be at least 800 x 600, so a blank or tiny image does not pass.
        QVERIFY2(image.width() >= 800 && image.height() >= 600, qPrintable(QStringLiteral("%1x%2").arg(image.width()).arg(image.height())));
    }
};

QTEST_MAIN(StationCommandLineTest)
#include "test_stationcommandline.moc"
