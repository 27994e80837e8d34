// pio-board-sim's command line, read as every program reads its line: each bad line (an unknown
// option, a value missing, a bad number or one out of range, bad inputs or wiring, a link that
// would replace something else or has no folder) ends the simulator with 2 and the shared words on
// stderr, and leaves what was at the path as it was; the help goes to stdout and names each
// default; a good line serves the board.
#include "tests/support/expectedtexts.h"
#include "tests/support/programrun.h"
#include "sim/simulatedboard.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

using namespace Expected;

// Each slot runs the simulator program through the shared ProgramRun member; every data slot fills
// the rows that the slot of the same name without "_data" then fetches one by one.
class SimOptionsTest : public QObject
{
    Q_OBJECT

    const ProgramRun simulator{QStringLiteral(PIO_BOARD_SIM)};

private slots:
    // Each row pairs a command line with the complaint expected on stderr; a "%1" in either is
    // replaced by the test's fresh folder before the run and before the comparison.
    void refusals_data()
    {
        QTest::addColumn<QStringList>("arguments"); // %1 stands for a fresh folder
        QTest::addColumn<QString>("complaint");
        // 3600000 ms is one hour (60 × 60 × 1000), the range text shared by every millisecond
        // option: --delay, --unsolicited-after and --wire-settle.
        const QString hour = QStringLiteral("0 bis 3600000");
        QTest::newRow("unknown option") << QStringList{"--baud", "9600"} << unknownOption("--baud");
        QTest::newRow("unknown short option") << QStringList{"-x"} << unknownOption("-x");
        QTest::newRow("a positional argument") << QStringList{"/dev/pts/7"} << unexpectedArgument("/dev/pts/7");
        QTest::newRow("value missing") << QStringList{"--delay"} << optionNeedsValue("--delay");
        // The missing value is noticed at the last option, so the complaint names --link, not the
        // --inputs before it.
        QTest::newRow("value missing after the link") << QStringList{"--inputs", "B=1", "--link"} << optionNeedsValue("--link");
        QTest::newRow("value to a flag") << QStringList{"--silent=yes"} << optionTakesNoValue("--silent");
        // The separate form and the "=" form count as the same option, so the second --delay is
        // refused even with a different value.
        QTest::newRow("given twice") << QStringList{"--delay", "5", "--delay=6"} << optionGivenTwice("--delay");
        QTest::newRow("link at a file") << QStringList{"--link", "%1/notes.txt"} << simLinkAtSomethingElse("%1/notes.txt");
        QTest::newRow("link at a folder") << QStringList{"--link", "%1/folder"} << simLinkAtSomethingElse("%1/folder");
        // The complaint names the missing parent folder "%1/no/such/dir", not the full link path.
        QTest::newRow("link in no folder") << QStringList{"--link", "%1/no/such/dir/x"} << simLinkWithoutFolder("%1/no/such/dir");
        QTest::newRow("link empty") << QStringList{"--link="} << SimLinkNeedsPath;
        QTest::newRow("delay not a number") << QStringList{"--delay", "abc"} << badOptionNumber("--delay", "abc", hour);
        QTest::newRow("delay negative") << QStringList{"--delay=-5"} << badOptionNumber("--delay", "-5", hour);
        // A value that starts with "-" right after --delay is still taken as its value, so the
        // complaint is a bad number rather than an unknown option "-5".
        QTest::newRow("delay negative, apart") << QStringList{"--delay", "-5"} << badOptionNumber("--delay", "-5", hour);
        QTest::newRow("delay empty") << QStringList{"--delay="} << badOptionNumber("--delay", "", hour);
        QTest::newRow("delay in hex") << QStringList{"--delay", "0x10"} << badOptionNumber("--delay", "0x10", hour);
        QTest::newRow("reply length not a number")
            << QStringList{"--reply-length", "abc"} << badOptionNumber("--reply-length", "abc", "0 bis 1048576");
        QTest::newRow("reply length with a unit")
            << QStringList{"--reply-length", "8B"} << badOptionNumber("--reply-length", "8B", "0 bis 1048576");
        // 1048576 is 1024 × 1024, one MiB; 1048577 is the first value over the range.
        QTest::newRow("reply length beyond a MiB")
            << QStringList{"--reply-length", "1048577"} << badOptionNumber("--reply-length", "1048577", "0 bis 1048576");
        // Twenty nines lie beyond even an unsigned 64-bit integer, so an overflow must end in the
        // same bad-number complaint that quotes the text as given.
        QTest::newRow("reply length far too long")
            << QStringList{"--reply-length", "99999999999999999999"}
            << badOptionNumber("--reply-length", "99999999999999999999", "0 bis 1048576");
        QTest::newRow("unsolicited not a number")
            << QStringList{"--unsolicited", "viele"} << badOptionNumber("--unsolicited", "viele", "0 bis 16777216");
        // 16777216 is 16 × 1048576; one byte more is refused.
        QTest::newRow("unsolicited beyond 16 MiB")
            << QStringList{"--unsolicited", "16777217"} << badOptionNumber("--unsolicited", "16777217", "0 bis 16777216");
        QTest::newRow("unsolicited after, not a number")
            << QStringList{"--unsolicited", "3", "--unsolicited-after", "1s"} << badOptionNumber("--unsolicited-after", "1s", hour);
        QTest::newRow("delay with a plus") << QStringList{"--delay=+5"} << badOptionNumber("--delay", "+5", hour);
        QTest::newRow("delay with a blank") << QStringList{"--delay", " 5"} << badOptionNumber("--delay", " 5", hour);
        // Only plain ASCII digits count, so a digit from another script is a bad number.
        QTest::newRow("delay in other digits") << QStringList{"--delay", "٥"} << badOptionNumber("--delay", "٥", hour);
        QTest::newRow("wire settle with a plus") << QStringList{"--wire-settle=+5"} << badOptionNumber("--wire-settle", "+5", hour);
        QTest::newRow("wire settle negative") << QStringList{"--wire-settle=-5"} << badOptionNumber("--wire-settle", "-5", hour);
        QTest::newRow("wire settle with a unit")
            << QStringList{"--wire", "B5=C0", "--wire-settle", "5ms"} << badOptionNumber("--wire-settle", "5ms", hour);
        QTest::newRow("wire settle beyond an hour")
            << QStringList{"--wire-settle", "3600001"} << badOptionNumber("--wire-settle", "3600001", hour);
        QTest::newRow("wire settle empty") << QStringList{"--wire-settle="} << badOptionNumber("--wire-settle", "", hour);
        // 256 does not fit in a byte, whose range is 0 to 255; the hex row below is the same value
        // written as 0x100.
        QTest::newRow("input beyond a byte") << QStringList{"--inputs", "B=256"} << simBadInputs("B=256");
        QTest::newRow("input in hex beyond a byte") << QStringList{"--inputs", "C=0x100"} << simBadInputs("C=0x100");
        // The complaint quotes the whole --inputs value, not only the bad item E=1.
        QTest::newRow("input of no port") << QStringList{"--inputs", "B=1,E=1"} << simBadInputs("B=1,E=1");
        QTest::newRow("input without a value") << QStringList{"--inputs", "D="} << simBadInputs("D=");
        QTest::newRow("input negative") << QStringList{"--inputs", "B=-1"} << simBadInputs("B=-1");
        QTest::newRow("input with a plus") << QStringList{"--inputs", "B=+1"} << simBadInputs("B=+1");
        QTest::newRow("inputs empty") << QStringList{"--inputs="} << simBadInputs("");
        // A port byte has bits 0 to 7, so C8 names no bit.
        QTest::newRow("wire to bit 8") << QStringList{"--wire", "B5=C8"} << simBadWiring("B5=C8");
        QTest::newRow("wire of no pair") << QStringList{"--wire", "B5"} << simBadWiring("B5");
    }
    // The folder holds notes.txt with known content and a subfolder, so the rows whose link points
    // at them can check afterwards that a refusal leaves both as they were.
    void refusals()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, complaint);
        QTemporaryDir folder;
        QFile notes(folder.filePath(QStringLiteral("notes.txt")));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("keep me\n");
        notes.close();
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("folder")));
        // Arguments without "%1" come out of arg() unchanged.
        for (QString &argument : arguments)
            argument = argument.arg(folder.path());

        // Runs the simulator to its end within 10 seconds and collects stdout, stderr and the exit
        // status.
        const Finished finished = simulator.run(arguments, 10000);
        // refusedLine builds the whole stderr text from the program name and the complaint, so any
        // extra or missing words fail the comparison.
        QCOMPARE(finished.err, refusedLine(QStringLiteral("pio-board-sim"), complaint.arg(folder.path())));
        QCOMPARE(finished.out, QString());
        QCOMPARE(finished.exitStatus, 2);
        // Reopening and reading notes.txt proves a refused link did not overwrite or remove it.
        QVERIFY(notes.open(QIODevice::ReadOnly));
        QCOMPARE(notes.readAll(), QByteArray("keep me\n"));
        QVERIFY(QFileInfo(folder.filePath(QStringLiteral("folder"))).isDir());
    }

    // The help goes to stdout, in German as every program's, and names each option's range and
    // the default the simulator takes: 8 bytes a reply as the board sends, 5 ms before it answers,
    // 2 s before the unrequested bytes, a wire that follows at once. --help answers beside a bad value.
    void helpNamesTheDefaults_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("--help") << QStringList{"--help"};
        QTest::newRow("-h") << QStringList{"-h"};
        // --help after a bad --delay still gets the help and status 0, so help is answered before
        // the bad value is refused.
        QTest::newRow("beside a bad value") << QStringList{"--delay", "abc", "--help"};
    }
    void helpNamesTheDefaults()
    {
        QFETCH(QStringList, arguments);
        const Finished finished = simulator.run(arguments, 10000);
        QCOMPARE(finished.exitStatus, 0);
        QCOMPARE(finished.err, QString());
        QVERIFY2(finished.out.startsWith(QStringLiteral("Aufruf: pio-board-sim [Optionen]\n")), qPrintable(finished.out));
        // simplified() folds each run of blanks and line breaks into one space, so the checks
        // below hold however the help aligns its columns or wraps its lines.
        const QString help = finished.out.simplified();
        // The last two fragments check the exit-status legend, 0 and 2.
        for (const char *line : {"--link PFAD", "--inputs ZUSTÄNDE", "--silent", "--wire KABEL",
                                 "--reply-length N Bytes je Antwort, 0 bis 1048576 (sonst 8).",
                                 "--delay MS Wartezeit vor jeder Antwort in Millisekunden, 0 bis 3600000 (sonst 5).",
                                 "--unsolicited N Sendet einmal N Bytes, nach denen keine Anfrage gefragt hat, 0 bis 16777216.",
                                 "--unsolicited-after MS Wann diese Bytes gehen: MS Millisekunden nach dem Start, 0 bis "
                                 "3600000 (sonst 2000).",
                                 "--wire-settle MS Ein verkabelter Eingang folgt seinem Ausgang erst MS Millisekunden nach "
                                 "der Anfrage, die ihn geändert hat, 0 bis 3600000 (sonst 0).",
                                 "Rückgabewerte: 0 ", " 2 falscher Aufruf"})
            QVERIFY2(help.contains(QString::fromUtf8(line)), line);
    }

    // Good lines serve the board: a settle time in digits, the inputs as a byte is written on the
    // command line (decimal, 0x or 0X hex, blanks between the items), the longest values.
    void goodLinesServe_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // The reply's first three bytes are the inputs of B, C and D in that order.
        QTest::addColumn<QByteArray>("inputs"); // the reply's first three bytes
        // Example: B=0x21, C=0X0a and D=255 give the bytes 0x21, 0x0a and 0xff; the blank after
        // the comma is allowed.
        QTest::newRow("hex and decimal inputs") << QStringList{"--inputs", "B=0x21, C=0X0a,D=255"} << QByteArray("\x21\x0a\xff", 3);
        // C is not given and stays 0; 007 reads as 7 and 0x07c as 124 (0x7c).
        QTest::newRow("inputs with leading zeros") << QStringList{"--inputs=B=007,D=0x07c"} << QByteArray("\x07\x00\x7c", 3);
        // C=1 alone gives 00 01 00; 3600000 is the largest wait the range allows, and 0
        // unrequested bytes is accepted.
        QTest::newRow("the longest wait") << QStringList{"--inputs", "C=1", "--unsolicited-after", "3600000", "--unsolicited", "0"}
                                          << QByteArray("\x00\x01\x00", 3);
        // The all-off request leaves B5 off, so the wired C0 stays 0 and every input byte is zero.
        QTest::newRow("wire settle and no delay")
            << QStringList{"--wire", "B5=C0", "--wire-settle", "200", "--delay", "0"} << QByteArray(3, '\0');
    }
    void goodLinesServe()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, inputs);
        QProcess process;
        simulator.start(process, arguments);
        QString out;
        // Output is collected until a whole first line has come; that line is the terminal path
        // the board serves on.
        QTRY_VERIFY_WITH_TIMEOUT((out += QString::fromUtf8(process.readAllStandardOutput())).contains(u'\n'), 10000);
        const QString device = out.section(QLatin1Char('\n'), 0, 0);
        QVERIFY2(device.startsWith(QLatin1String("/dev/pts/")), qPrintable(device));
        // The all-off request, as the panel sends it; the board keeps its terminal raw.
        const int line = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        // With O_NONBLOCK the read inside replied returns at once when nothing has come, so
        // QTRY_VERIFY_WITH_TIMEOUT can poll it without blocking.
        QVERIFY(line >= 0);
        QCOMPARE(::write(line, "\x01\x3f\x3f\xfc\x00\x00\x00", 7), ssize_t(7));
        QByteArray reply;
        // Appends whatever has arrived and reports success once 8 bytes are in, the default reply
        // length.
        const auto replied = [&] {
            char bytes[64];
            const ssize_t got = ::read(line, bytes, sizeof bytes);
            if (got > 0)
                reply.append(bytes, got);
            return reply.size() >= 8;
        };
        QTRY_VERIFY_WITH_TIMEOUT(replied(), 10000);
        ::close(line);
        QCOMPARE(reply.left(3), inputs);
        // terminate() sends SIGTERM; status 0 shows that the simulator ends cleanly on it.
        process.terminate();
        QCOMPARE(ProgramRun::finish(process, 5000).exitStatus, 0);
    }

    // The board that the tests make in their own process takes the same care.
    void boardInATestLeavesAFileAlone()
    {
        QTemporaryDir folder;
        QFile notes(folder.filePath(QStringLiteral("notes.txt")));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("keep me\n");
        notes.close();
        // Given the path of an ordinary file, the in-process board's constructor must throw
        // std::runtime_error rather than replace the file.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, SimulatedBoard board(notes.fileName()));
        QVERIFY(notes.open(QIODevice::ReadOnly));
        QCOMPARE(notes.readAll(), QByteArray("keep me\n"));
    }

    // An earlier link (from a simulator that was killed) is replaced, and removed on the way out.
    void replacesAnEarlierLink()
    {
        QTemporaryDir folder;
        const QString link = folder.filePath(QStringLiteral("ttyPIO"));
        // A dangling symbolic link stands where the simulator is to put its own.
        QVERIFY(QFile::link(QStringLiteral("/dev/pts/gone"), link));
        QProcess process;
        simulator.start(process, {"--link", link, "--delay", "7", "--reply-length", "8"});
        QString out;
        QTRY_VERIFY_WITH_TIMEOUT((out += QString::fromUtf8(process.readAllStandardOutput())).contains(QStringLiteral("linked at ") + link),
                                 10000);
        // The first stdout line is the device, and the replaced link must now point at it.
        QCOMPARE(QFileInfo(link).symLinkTarget(), out.section(QLatin1Char('\n'), 0, 0));
        // exists() follows the link, so this also shows that its new target is there.
        QVERIFY(QFileInfo::exists(link));
        process.terminate();
        const Finished finished = ProgramRun::finish(process, 5000);
        QCOMPARE(finished.exitStatus, 0);
        // isSymLink() does not follow the link, so this proves the link itself is gone after
        // SIGTERM, not merely its target.
        QVERIFY(!QFileInfo(link).isSymLink());
    }
};

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(SimOptionsTest)
#include "test_simoptions.moc"
