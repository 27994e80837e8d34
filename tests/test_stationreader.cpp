// The station read as a screen reader reads it, end to end: the real velunka-station on a
// simulated board, on an Xvfb with a session bus and the accessibility bus. The reader
// (velunka-atspi-reader) finds socket 1's field by its accessible name, types a serial number and
// Enter into it as key events, and finds the verdict's label by the verdict as its name.
// Skipped only where no bus can be started.
#include "tests/support/expectedtexts.h"
#include "tests/support/boardprocess.h"
#include "tests/support/desktopsession.h"
#include "tests/support/planfile.h"
#include "tests/support/resultsfile.h"

#include <QTemporaryDir>
#include <QTest>

namespace {
const QByteArray Plan = R"(name: Nestprüfung
steps:
  - name: B5 auf C0
    send: [0x20, 0, 0]
    expect: {set: [C0], clear: [C1]}
)";
} // namespace

class StationReaderTest : public QObject
{
    Q_OBJECT

    QTemporaryDir work;
    DesktopSession desktop{QStringLiteral(ATSPI_READER)};

private slots:
    void initTestCase() { VELUNKA_START_DESKTOP_SESSION(desktop, work.filePath(QStringLiteral("config"))); }

    void aScanTypedThroughTheBusEndsInTheVerdictsName()
    {
        BoardProcess board(QStringLiteral(PIO_BOARD_SIM), work.filePath(QStringLiteral("ttyNest1")),
                           {"--wire", "B5=C0,B4=C1"});
        QVERIFY(board.start());
        const QString plan = writeFile(work, QStringLiteral("nest.yaml"), Plan);
        const QString results = work.filePath(QStringLiteral("results.sqlite"));
        QProcess station;
        station.setProcessEnvironment(desktop.environment());
        station.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        station.start(QStringLiteral(VELUNKA_STATION_BINARY),
                      {plan, "--port", board.link(), "--results", "sqlite:" + results, "--station", "Platz-1"});
        QVERIFY(station.waitForStarted());

        ReaderRun run = desktop.read({QStringLiteral("type"), QStringLiteral("Seriennummer Nest 1"), QStringLiteral("SN-4711")});
        QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
        QCOMPARE(run.lines, QStringList{"typed"});
        // The verdict's label is found by the verdict, and says whose verdict it is.
        run = desktop.read({QStringLiteral("--timeout"), QStringLiteral("60"), QStringLiteral("describe"), Expected::Passed});
        QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
        QCOMPARE(run.lines, QStringList{Expected::Passed + "\tUrteil Nest 1"});
        QCOMPARE(board.requests(), (QStringList{"20 00 00", "00 00 00"}));
        QTRY_COMPARE_WITH_TIMEOUT(sqliteRows(results, QStringLiteral("SELECT unit, socket, verdict FROM runs")),
                                  QStringList{"SN-4711|1|passed"}, 30000);
        stopProcess(station);
    }
};

QTEST_MAIN(StationReaderTest)
#include "test_stationreader.moc"
