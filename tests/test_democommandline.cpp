// velunka-demo's command line, read as the panel's is, before any window system is reached: each
// bad line ends it with 2 and the shared words on stderr, without a display; the help goes to
// stdout; a good line still shows the panel on its board and saves the picture, with the toolkit's
// own options passed through. The soak run's line, read with the same reader, where it is built.
#include "tests/support/expectedtexts.h"
#include "tests/support/programrun.h"

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Expected;

class DemoCommandLineTest : public QObject
{
    Q_OBJECT

    static QString programPath(const QString &program)
    {
        return program == QLatin1String("velunka-demo") ? QStringLiteral(VELUNKA_DEMO) : QStringLiteral(VELUNKA_SOAK);
    }
    static QStringList programs()
    {
        QStringList all{QStringLiteral("velunka-demo")};
        if (!QStringLiteral(VELUNKA_SOAK).isEmpty())
            all << QStringLiteral("velunka-soak");
        return all;
    }

private slots:
    void refusals_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("complaint");
        const auto row = [](const QString &program, const char *name, const QStringList &arguments, const QString &complaint) {
            QTest::addRow("%s: %s", qPrintable(program), name) << program << arguments << complaint;
        };
        for (const QString &program : programs()) {
            row(program, "unknown option", {"--bogus"}, unknownOption("--bogus"));
            row(program, "unknown short option", {"-x"}, unknownOption("-x"));
            row(program, "unknown option with one dash", {"-bogus"}, unknownOption("--bogus"));
            row(program, "a positional argument", {"bild.png"}, unexpectedArgument("bild.png"));
            row(program, "value to a flag", {"--help=1"}, optionTakesNoValue("--help"));
        }
        const QString demo = QStringLiteral("velunka-demo");
        row(demo, "value missing", {"--screenshot"}, optionNeedsValue("--screenshot"));
        row(demo, "empty file", {"--screenshot="}, ScreenshotNeedsFileName);
        row(demo, "given twice", {"--screenshot", "a.png", "--screenshot", "b.png"}, optionGivenTwice("--screenshot"));
        // Qt's own options are taken out before the line is read; what follows them still counts.
        row(demo, "after a toolkit option", {"-platform", "offscreen", "--bogus"}, unknownOption("--bogus"));
        if (programs().contains(QStringLiteral("velunka-soak"))) {
            const QString soak = QStringLiteral("velunka-soak");
            const QString range = QStringLiteral("0 bis 10000000");
            row(soak, "value missing", {"--pulses"}, optionNeedsValue("--pulses"));
            row(soak, "not a number", {"--refreshes", "viele"}, badOptionNumber("--refreshes", "viele", range));
            row(soak, "negative", {"--pulses=-1"}, badOptionNumber("--pulses", "-1", range));
            row(soak, "out of range", {"--refreshes", "10000001"}, badOptionNumber("--refreshes", "10000001", range));
            row(soak, "empty simulator", {"--simulator="}, QStringLiteral("Die Option --simulator braucht einen Pfad."));
        }
    }
    // Without any display: the line is refused before a window system is asked for.
    void refusals()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(QString, complaint);
        ProgramRun run(programPath(program));
        const Finished finished = run.withoutDisplay().run(arguments, 20000);
        QCOMPARE(finished.err, refusedLine(program, complaint));
        QCOMPARE(finished.out, QString());
        QCOMPARE(finished.exitStatus, 2);
    }

    void helpOnStdout_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("mentions"); // as they stand, or in the help with its lines joined
        QTest::newRow("demo") << QStringLiteral("velunka-demo") << QStringList{"--help"}
                              << QStringList{"-h, --help", "--screenshot DATEI", "Schnittstelle 3 ist ihr Pseudoterminal",
                                             "Rückgabewerte:", "  0 ", "  1 ", "  2 "};
        QTest::newRow("demo, beside a bad value") << QStringLiteral("velunka-demo") << QStringList{"--screenshot=", "-h"}
                                                  << QStringList{"--screenshot DATEI"};
        if (programs().contains(QStringLiteral("velunka-soak")))
            QTest::newRow("soak") << QStringLiteral("velunka-soak") << QStringList{"--help"}
                                  << QStringList{"--refreshes N", "(sonst 10000)", "--pulses N", "(sonst 2000)", "--simulator PFAD"};
    }
    void helpOnStdout()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, mentions);
        ProgramRun run(programPath(program));
        const Finished finished = run.withoutDisplay().run(arguments, 20000);
        QCOMPARE(finished.exitStatus, 0);
        QCOMPARE(finished.err, QString());
        QVERIFY2(finished.out.startsWith(QStringLiteral("Aufruf: %1 [Optionen]\n").arg(program)), qPrintable(finished.out));
        for (const QString &mention : mentions)
            QVERIFY2(finished.out.contains(mention) || finished.out.simplified().contains(mention), qPrintable(mention));
    }

    // A good line: the demo shows the panel on its board at port 3 and saves the picture, with
    // the file given either way and Qt's own -platform passed through to Qt.
    void screenshotIsSaved_data()
    {
        QTest::addColumn<QStringList>("arguments"); // %1 stands for the picture's path
        QTest::newRow("value apart") << QStringList{"-platform", "offscreen", "--screenshot", "%1"};
        QTest::newRow("value after =, toolkit option after") << QStringList{"--screenshot=%1", "-platform", "offscreen"};
    }
    void screenshotIsSaved()
    {
        QFETCH(QStringList, arguments);
        QTemporaryDir folder;
        const QString picture = folder.filePath(QStringLiteral("demo.png"));
        for (QString &argument : arguments)
            argument.replace(QLatin1String("%1"), picture);
        ProgramRun run(QStringLiteral(VELUNKA_DEMO));
        const Finished finished = run.withoutDisplay().run(arguments, 60000);
        QCOMPARE(finished.exitStatus, 0);
        const QRegularExpression boardLine(QStringLiteral("^Simulierte Platine an (/dev/pts/\\d+) "));
        const QRegularExpressionMatch board = boardLine.match(finished.out);
        QVERIFY2(board.hasMatch(), qPrintable(finished.out));
        QCOMPARE(finished.out, demoBoardAt(board.captured(1)) + screenshotSaved(picture));
        QImage image(picture);
        QVERIFY(!image.isNull());
        QVERIFY(image.width() > 100 && image.height() > 100);
    }

    // The manual page names the statuses and the port that the help and the program name.
    void manualPageNamesThePortAndTheStatuses()
    {
        QFile page(QStringLiteral(VELUNKA_SOURCE_DIR "/packaging/man/velunka-demo.1.in"));
        QVERIFY(page.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(page.readAll());
        const QString exitSection = text.mid(text.indexOf(QLatin1String(".SH EXIT STATUS")));
        for (const char *status : {"0", "1", "2"})
            QVERIFY2(exitSection.contains(QStringLiteral("\n.B %1\n").arg(QLatin1String(status))), status);
        QVERIFY(text.contains(QStringLiteral("Port 3 names the pseudo\\-terminal")));
        QVERIFY(text.contains(QStringLiteral("\"(Schnittstelle 3)\"")));
    }
};

QTEST_GUILESS_MAIN(DemoCommandLineTest)
#include "test_democommandline.moc"
