// The real velunka binary and its command line: the table of good and bad values with exit
// status and output, --version, --list-ports, and the panel started on the simulated board's
// pseudo-terminal by --port (by path and through a symbolic link) with --log, read back.
#include "boardfixture.h"
#include "portchoice.h"
#include "portlisting.h"
#include "velunkaversion.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {
const QString Hint = QStringLiteral("Aufruf: velunka --help zeigt alle Optionen.\n");
const QString OfflineText = QStringLiteral("Die Anlage ist nicht angeschlosen oder Sie haben die falsche serielle "
                                           "Schnittstelle gewählt. Das Programm arbeitet offline!");

QString usageError(const QString &what)
{
    return QStringLiteral("velunka: %1\n").arg(what) + Hint;
}

// The log's events without their time stamps.
QStringList logEvents(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("(no log)")};
    QStringList events;
    const QRegularExpression stamp(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d )"));
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = stamp.match(line);
        events << (match.hasMatch() ? line.mid(match.capturedLength()) : QStringLiteral("(no time stamp) ") + line);
    }
    return events;
}
} // namespace

class CommandLineTest : public QObject
{
    Q_OBJECT

    QTemporaryDir home; // configuration and runtime folders of the started panels

    void prepare(QProcess &process)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8")); // the system's error texts in English
        process.setProcessEnvironment(environment);
        process.setProgram(QStringLiteral(VELUNKA_BINARY));
    }

    struct Finished
    {
        int exitStatus = -1;
        QString out;
        QString err;
    };

    Finished run(const QStringList &arguments)
    {
        QProcess process;
        prepare(process);
        // No window and so no display needed: none is there.
        QProcessEnvironment environment = process.processEnvironment();
        for (const char *variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            environment.remove(QLatin1String(variable));
        process.setProcessEnvironment(environment);
        process.setArguments(arguments);
        process.start();
        // No window: the program ends by itself.
        if (!process.waitForFinished(20000)) {
            process.kill();
            process.waitForFinished();
            return {-1, {}, QStringLiteral("(still running: a window?)")};
        }
        if (process.exitStatus() != QProcess::NormalExit)
            return {-2, {}, QStringLiteral("(crashed)")};
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

private slots:
    void endsBeforeAnyWindow_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitStatus");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        const QString version = QStringLiteral("%1 %2\n").arg(QStringLiteral(VELUNKA_PROGRAM), QStringLiteral(VELUNKA_VERSION));
        const QString numberRange = QStringLiteral("Ungültige Schnittstellennummer: %1 (erlaubt sind 1 bis 255)");
        const QString badName = QStringLiteral("Ungültige Schnittstelle: \"%1\" (erlaubt sind die Nummern 1 bis 255 oder der Name eines Geräts)");
        QTest::newRow("version") << QStringList{"--version"} << 0 << version << "";
        QTest::newRow("version after Qt's own option") << QStringList{"-platform", "minimal", "--version"} << 0 << version << "";
        QTest::newRow("version after a style") << QStringList{"-style", "fusion", "--version"} << 0 << version << "";
        QTest::newRow("port 0") << QStringList{"--port", "0"} << 2 << "" << usageError(numberRange.arg(0));
        QTest::newRow("port 256") << QStringList{"--port", "256"} << 2 << "" << usageError(numberRange.arg(256));
        QTest::newRow("port -1") << QStringList{"--port=-1"} << 2 << "" << usageError(numberRange.arg(-1));
        QTest::newRow("port far too big") << QStringList{"--port", "99999999999"} << 2 << "" << usageError(badName.arg("99999999999"));
        QTest::newRow("empty port") << QStringList{"--port", ""} << 2 << "" << usageError(badName.arg(""));
        QTest::newRow("blank port") << QStringList{"--port=  "} << 2 << "" << usageError(badName.arg("  "));
        QTest::newRow("port without value") << QStringList{"--port"} << 2 << "" << usageError("Die Option --port braucht einen Wert.");
        QTest::newRow("log without value") << QStringList{"--port", "3", "--log"} << 2 << "" << usageError("Die Option --log braucht einen Wert.");
        QTest::newRow("empty log") << QStringList{"--log="} << 2 << "" << usageError("Die Option --log braucht einen Dateinamen.");
        QTest::newRow("unknown long option") << QStringList{"--baud", "9600"} << 2 << "" << usageError("Unbekannte Option: --baud");
        QTest::newRow("unknown short option") << QStringList{"-x"} << 2 << "" << usageError("Unbekannte Option: -x");
        QTest::newRow("stray argument") << QStringList{"/dev/ttyUSB0"} << 2 << "" << usageError("Unerwartetes Argument: /dev/ttyUSB0");
        QTest::newRow("two ports") << QStringList{"--port", "3", "--port", "4"} << 2 << "" << usageError("Die Option --port ist mehrfach angegeben.");
        QTest::newRow("log in no folder") << QStringList{"--port", "3", "--log", "/nonexistent-velunka/pio.log"} << 2 << ""
                                          << "velunka: Das Protokoll /nonexistent-velunka/pio.log kann nicht geöffnet werden: No such file or directory\n";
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
        QVERIFY2(finished.out.startsWith(QStringLiteral("Aufruf: velunka [Optionen]\n")), qPrintable(finished.out));
        for (const char *option : {"--port PORT", "--log DATEI", "--list-ports", "--version", "-h, --help", "Optionen:"})
            QVERIFY2(finished.out.contains(QLatin1String(option)), option);
        QVERIFY(!finished.out.contains(QStringLiteral("Options:")));
        QVERIFY(!finished.out.contains(QStringLiteral("Displays")));
    }

    void listPortsShowsWhatTheSystemKnows()
    {
        const Finished finished = run({QStringLiteral("--list-ports")});
        QCOMPARE(finished.exitStatus, 0);
        QCOMPARE(finished.err, QString());
        QCOMPARE(finished.out, serialPortListing(availableSerialPorts()));
        QVERIFY(finished.out.endsWith(QLatin1Char('\n')));
    }

    void portListingLines_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("manufacturer");
        QTest::addColumn<QString>("serialNumber");
        QTest::addColumn<int>("vendor"); // -1: not known
        QTest::addColumn<int>("product");
        QTest::addColumn<QString>("line");
        QTest::newRow("USB adapter") << "/dev/ttyUSB0" << "FT232R USB UART" << "FTDI" << "A10K1X" << 0x0403 << 0x6001
                                     << "/dev/ttyUSB0 – FT232R USB UART, Hersteller: FTDI, Seriennummer: A10K1X, USB 0403:6001";
        QTest::newRow("nothing known") << "/dev/ttyS0" << "" << "" << "" << -1 << -1 << "/dev/ttyS0";
        QTest::newRow("vendor only") << "/dev/ttyACM0" << "" << "" << "" << 0x2341 << -1 << "/dev/ttyACM0 – USB-Hersteller 2341";
        QTest::newRow("product only") << "/dev/ttyACM1" << "" << "Arduino" << "" << -1 << 0x43 << "/dev/ttyACM1 – Hersteller: Arduino, USB-Produkt 0043";
    }
    void portListingLines()
    {
        QFETCH(QString, device);
        QFETCH(QString, description);
        QFETCH(QString, manufacturer);
        QFETCH(QString, serialNumber);
        QFETCH(int, vendor);
        QFETCH(int, product);
        QFETCH(QString, line);
        SerialPortEntry entry{device, description, manufacturer, serialNumber, std::nullopt, std::nullopt};
        if (vendor >= 0)
            entry.vendorId = quint16(vendor);
        if (product >= 0)
            entry.productId = quint16(product);
        QCOMPARE(serialPortLine(entry), line);
        QCOMPARE(serialPortListing({entry, entry}), line + QLatin1Char('\n') + line + QLatin1Char('\n'));
    }

    void noPortsIsSaid()
    {
        QCOMPARE(serialPortListing({}), QStringLiteral("Keine seriellen Schnittstellen gefunden.\n"));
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
        prepare(process);
        process.setArguments({QStringLiteral("--port"), port, QStringLiteral("--log"), logPath});
        process.start();
        QVERIFY(process.waitForStarted());

        const QString start = QStringLiteral("Start: velunka %1, Schnittstelle %2").arg(QStringLiteral(VELUNKA_VERSION), port);
        QStringList expected;
        if (way == QLatin1String("missing"))
            expected = {start, QStringLiteral("Schnittstelle nicht geöffnet: Das Gerät %1 wurde nicht gefunden.").arg(port),
                        QStringLiteral("Fehlermeldung Nr. 8002: %1").arg(OfflineText)};
        else
            expected = {start, QStringLiteral("Schnittstelle geöffnet: %1, 57600, N, 8, 1").arg(port)};
        QTRY_COMPARE_WITH_TIMEOUT(logEvents(logPath), expected, 20000);
        QCOMPARE(process.state(), QProcess::Running); // the panel runs on, offline or not
        QCOMPARE(board.board->requestCount(), 0);

        process.terminate();
        QVERIFY(process.waitForFinished(10000));
        // The panel closed the port and said goodbye before SIGTERM ended it.
        QStringList ended = expected;
        if (way != QLatin1String("missing"))
            ended << QStringLiteral("Schnittstelle geschlossen: vom Panel geschlossen");
        ended << QStringLiteral("Ende: Signal %1").arg(SIGTERM);
        QCOMPARE(logEvents(logPath), ended);
    }
};

QTEST_MAIN(CommandLineTest)
#include "test_commandline.moc"
