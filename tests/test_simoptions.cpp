// pio-board-sim's command line: --link replaces an earlier link and nothing else, and refuses a
// missing folder; a number option takes numbers only. Each refusal ends the simulator with 2 and
// a line on stderr, and leaves what was at the path as it was.
#include "tests/support/programrun.h"
#include "sim/simulatedboard.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <stdexcept>

class SimOptionsTest : public QObject
{
    Q_OBJECT

    const ProgramRun simulator{QStringLiteral(PIO_BOARD_SIM)};

private slots:
    void refusals_data()
    {
        QTest::addColumn<QStringList>("arguments"); // %1 stands for a fresh folder
        QTest::addColumn<QString>("complaint");
        QTest::newRow("link at a file") << QStringList{"--link", "%1/notes.txt"}
                                        << "pio-board-sim: %1/notes.txt is there and is no symbolic link; it is left as it is\n";
        QTest::newRow("link at a folder") << QStringList{"--link", "%1/folder"}
                                          << "pio-board-sim: %1/folder is there and is no symbolic link; it is left as it is\n";
        QTest::newRow("link in no folder") << QStringList{"--link", "%1/no/such/dir/x"}
                                           << "pio-board-sim: there is no folder %1/no/such/dir for the link\n";
        QTest::newRow("delay not a number") << QStringList{"--delay", "abc"}
                                            << "pio-board-sim: --delay wants a whole number from 0 to 3600000, not \"abc\"\n";
        QTest::newRow("delay negative") << QStringList{"--delay=-5"}
                                        << "pio-board-sim: --delay wants a whole number from 0 to 3600000, not \"-5\"\n";
        QTest::newRow("delay empty") << QStringList{"--delay="}
                                     << "pio-board-sim: --delay wants a whole number from 0 to 3600000, not \"\"\n";
        QTest::newRow("reply length not a number") << QStringList{"--reply-length", "abc"}
                                                   << "pio-board-sim: --reply-length wants a whole number from 0 to 1048576, not \"abc\"\n";
        QTest::newRow("reply length with a unit") << QStringList{"--reply-length", "8B"}
                                                  << "pio-board-sim: --reply-length wants a whole number from 0 to 1048576, not \"8B\"\n";
        QTest::newRow("unsolicited not a number") << QStringList{"--unsolicited", "viele"}
                                                  << "pio-board-sim: --unsolicited wants a whole number from 0 to 16777216, not \"viele\"\n";
        QTest::newRow("unsolicited after, not a number") << QStringList{"--unsolicited", "3", "--unsolicited-after", "1s"}
                                                         << "pio-board-sim: --unsolicited-after wants a whole number from 0 to 3600000, not \"1s\"\n";
        QTest::newRow("delay with a plus") << QStringList{"--delay=+5"}
                                           << "pio-board-sim: --delay wants a whole number from 0 to 3600000, not \"+5\"\n";
        QTest::newRow("wire settle with a plus") << QStringList{"--wire-settle=+5"}
                                                 << "pio-board-sim: --wire-settle wants a whole number from 0 to 3600000, not \"+5\"\n";
        QTest::newRow("wire settle negative") << QStringList{"--wire-settle=-5"}
                                              << "pio-board-sim: --wire-settle wants a whole number from 0 to 3600000, not \"-5\"\n";
        QTest::newRow("wire settle with a unit") << QStringList{"--wire", "B5=C0", "--wire-settle", "5ms"}
                                                 << "pio-board-sim: --wire-settle wants a whole number from 0 to 3600000, not \"5ms\"\n";
        QTest::newRow("wire settle beyond an hour") << QStringList{"--wire-settle", "3600001"}
                                                    << "pio-board-sim: --wire-settle wants a whole number from 0 to 3600000, not \"3600001\"\n";
        QTest::newRow("wire settle empty") << QStringList{"--wire-settle="}
                                           << "pio-board-sim: --wire-settle wants a whole number from 0 to 3600000, not \"\"\n";
    }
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
        for (QString &argument : arguments)
            argument = argument.arg(folder.path());

        const Finished finished = simulator.run(arguments, 10000);
        QCOMPARE(finished.err, complaint.arg(folder.path()));
        QCOMPARE(finished.out, QString());
        QCOMPARE(finished.exitStatus, 2);
        QVERIFY(notes.open(QIODevice::ReadOnly));
        QCOMPARE(notes.readAll(), QByteArray("keep me\n"));
        QVERIFY(QFileInfo(folder.filePath(QStringLiteral("folder"))).isDir());
    }

    // The help names each default that the simulator takes: 8 bytes a reply as the board sends,
    // 5 ms before it answers, 2 s before the unrequested bytes, a wire that follows at once.
    void helpNamesTheDefaults()
    {
        const Finished finished = simulator.run({"--help"}, 10000);
        QCOMPARE(finished.exitStatus, 0);
        const QString help = finished.out.simplified();
        for (const char *line : {"--reply-length <N> Bytes per reply (default 8).", "--delay <MS> Reply delay in ms (default 5).",
                                 "--unsolicited <N> Send N unrequested bytes, once.",
                                 "--unsolicited-after <MS> ... after MS ms (default 2000).",
                                 "--wire-settle <MS> A wired input follows its output MS ms after the request that changed it "
                                 "(default 0)."})
            QVERIFY2(help.contains(QLatin1String(line)), line);
    }

    // A settle time in digits is taken: the simulator serves its device instead of refusing.
    void wireSettleInDigitsIsTaken()
    {
        QProcess process;
        simulator.start(process, {"--wire", "B5=C0", "--wire-settle", "200", "--delay", "0"});
        QString out;
        QTRY_VERIFY_WITH_TIMEOUT((out += QString::fromUtf8(process.readAllStandardOutput())).contains(u'\n'), 10000);
        const QString device = out.section(QLatin1Char('\n'), 0, 0);
        QVERIFY2(device.startsWith(QLatin1String("/dev/pts/")), qPrintable(device));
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
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, SimulatedBoard board(notes.fileName()));
        QVERIFY(notes.open(QIODevice::ReadOnly));
        QCOMPARE(notes.readAll(), QByteArray("keep me\n"));
    }

    // An earlier link (from a simulator that was killed) is replaced, and removed on the way out.
    void replacesAnEarlierLink()
    {
        QTemporaryDir folder;
        const QString link = folder.filePath(QStringLiteral("ttyPIO"));
        QVERIFY(QFile::link(QStringLiteral("/dev/pts/gone"), link));
        QProcess process;
        simulator.start(process, {"--link", link, "--delay", "7", "--reply-length", "8"});
        QString out;
        QTRY_VERIFY_WITH_TIMEOUT((out += QString::fromUtf8(process.readAllStandardOutput())).contains(QStringLiteral("linked at ") + link),
                                 10000);
        QCOMPARE(QFileInfo(link).symLinkTarget(), out.section(QLatin1Char('\n'), 0, 0));
        QVERIFY(QFileInfo::exists(link));
        process.terminate();
        const Finished finished = ProgramRun::finish(process, 5000);
        QCOMPARE(finished.exitStatus, 0);
        QVERIFY(!QFileInfo(link).isSymLink());
    }
};

QTEST_GUILESS_MAIN(SimOptionsTest)
#include "test_simoptions.moc"
