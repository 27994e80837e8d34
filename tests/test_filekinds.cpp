// The names that the log and the reports take for Windows' devices, and the words that refuse
// what is no file. The name rules are plain string rules: they are checked here on every system.
#include "common/filekinds.h"
#include "tests/support/expectedtexts.h"
#include "tests/support/unixsocket.h"

#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

// Checks plain string rules for Windows device names, which hold on any system, and the kinds of
// non-file found on the local filesystem together with their refusal texts.
class TestFileKinds : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a path, whether it names a Windows device, and whether that device is the
    // null device; case, an extension or a leading folder with either slash leaves the answer
    // unchanged.
    void windowsDeviceNames_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("device");
        QTest::addColumn<bool>("nullDevice");
        QTest::newRow("NUL") << "NUL" << true << true;
        QTest::newRow("nul.txt in a folder") << "C:\\logs\\nul.txt" << true << true;
        QTest::newRow("COM3") << "COM3" << true << false;
        QTest::newRow("com9.csv with slashes") << "C:/out/com9.csv" << true << false;
        QTest::newRow("LPT1") << "lpt1" << true << false;
        QTest::newRow("CON") << "con" << true << false;
        // Device-namespace paths, with backslashes or slashes, count as devices whatever follows,
        // but never as the null device.
        QTest::newRow("device namespace") << "\\\\.\\COM12" << true << false;
        QTest::newRow("device namespace, slashes") << "//./pipe/x" << true << false;
        // COM10 is expected to be an ordinary name, as is a longer name that merely starts with
        // nul.
        QTest::newRow("a file called COM10") << "COM10" << false << false;
        QTest::newRow("a file beginning with nul") << "nullwert.csv" << false << false;
        QTest::newRow("an ordinary report") << "C:\\runs\\report.xml" << false << false;
    }
    void windowsDeviceNames()
    {
        QFETCH(QString, path);
        QFETCH(bool, device);
        QFETCH(bool, nullDevice);
        QCOMPARE(namesAWindowsDevice(path), device);
        QCOMPARE(namesTheWindowsNullDevice(path), nullDevice);
    }

    void whatIsNoFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString fifo = dir.filePath("fifo");
        // mkfifo returns 0 on success; the FIFO, socket and plain file go with the temporary
        // folder.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString socketPath = dir.filePath("sock");
        // The socket's descriptor stays open through the checks below and is closed after them.
        const int fd = unixSocketAt(socketPath);
        QVERIFY(fd >= 0);
        const QString file = dir.filePath("plain");
        QFile plain(file);
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();

        // Only a FIFO, a socket and a device yield a kind; a regular file, a folder and a missing
        // path all yield none.
        QCOMPARE(notAFileAt(fifo), std::optional(NotAFile::Fifo));
        QCOMPARE(notAFileAt(socketPath), std::optional(NotAFile::Socket));
        QCOMPARE(notAFileAt("/dev/zero"), std::optional(NotAFile::Device));
        QCOMPARE(notAFileAt(file), std::nullopt);
        QCOMPARE(notAFileAt(dir.path()), std::nullopt);
        QCOMPARE(notAFileAt(dir.filePath("missing")), std::nullopt);
        ::close(fd);

        // Each refusal must equal the expected text for that kind, with the given path put in.
        QCOMPARE(notAFileRefusal("/tmp/f", NotAFile::Fifo), Expected::isAFifo("/tmp/f"));
        QCOMPARE(notAFileRefusal("/dev/ttyUSB1", NotAFile::Device), Expected::isADevice("/dev/ttyUSB1"));
        QCOMPARE(notAFileRefusal("/run/s", NotAFile::Socket), Expected::isASocket("/run/s"));
    }
};

QTEST_GUILESS_MAIN(TestFileKinds)
#include "test_filekinds.moc"
