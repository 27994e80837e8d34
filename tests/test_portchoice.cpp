// Which port a text names, the same rule for the command line, the window's chooser and the
// remembered choice: a classic number 1 to 255 and its device, or a device named as given. And
// the serial ports the system knows, as lines for the operator: each line from known port data,
// and the listing that `velunka --list-ports` prints on this machine.
#include "tests/support/expectedtexts.h"
#include "protocol/panelerror.h"
#include "link/portchoice.h"
#include "link/portlisting.h"
#include "link/portnaming.h"

#include <QDir>
#include <QTest>

#ifdef VELUNKA_BINARY
#include "tests/support/knownports.h"
#include "tests/support/programrun.h"
#endif

class PortChoiceTest : public QObject
{
    Q_OBJECT

private slots:
    void portChoices_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("number"); // 0: a device, -1: refused
        QTest::addColumn<QString>("asText"); // as it is shown and remembered; for a refused text, the complaint
        QTest::addColumn<QString>("device"); // what a named device opens
        QTest::newRow("1") << "1" << 1 << "1" << "";
        QTest::newRow("255") << "255" << 255 << "255" << "";
        QTest::newRow("leading zero") << "03" << 3 << "3" << "";
        QTest::newRow("0") << "0" << -1 << Expected::portNumberOutOfRange("0") << "";
        QTest::newRow("256") << "256" << -1 << Expected::portNumberOutOfRange("256") << "";
        QTest::newRow("-1") << "-1" << -1 << Expected::portNumberOutOfRange("-1") << "";
        QTest::newRow("empty") << "" << -1 << Expected::badPortName("") << "";
        QTest::newRow("blank") << "   " << -1 << Expected::badPortName("   ") << "";
        // Control characters name no device; the complaint shows them as \xNN.
        QTest::newRow("control characters") << QStringLiteral("\x01\x02tty") << -1
                                            << Expected::portNameWithControlCharacters(QStringLiteral("\\x01\\x02tty")) << "";
        QTest::newRow("escape sequence") << QStringLiteral("\x1b[31m") << -1
                                         << Expected::portNameWithControlCharacters(QStringLiteral("\\x1B[31m")) << "";
        QTest::newRow("newline in a path") << QStringLiteral("/dev/ttyUSB0\n") << -1
                                           << Expected::portNameWithControlCharacters(QStringLiteral("/dev/ttyUSB0\\n")) << "";
        QTest::newRow("DEL") << QStringLiteral("tty\x7f") << -1 << Expected::portNameWithControlCharacters(QStringLiteral("tty\\x7F")) << "";
        QTest::newRow("USB adapter") << "/dev/ttyUSB0" << 0 << "/dev/ttyUSB0" << "/dev/ttyUSB0";
        QTest::newRow("by-id") << "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0" << 0
                               << "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0" << "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0";
#ifdef Q_OS_WIN
        QTest::newRow("Windows name") << "COM12" << 0 << "COM12" << "COM12";
#else
        // A name without a folder is a device under /dev, as Qt's serial port takes it; a path
        // with a folder goes from the current one.
        QTest::newRow("name without folder") << "ttyUSB0" << 0 << "ttyUSB0" << "/dev/ttyUSB0";
        QTest::newRow("Windows name") << "COM12" << 0 << "COM12" << "/dev/COM12";
        QTest::newRow("path from here") << "./ttyPIO" << 0 << "./ttyPIO" << QDir::current().filePath(QStringLiteral("ttyPIO"));
        QTest::newRow("folder from here") << "board/ttyPIO" << 0 << "board/ttyPIO" << QDir::current().filePath(QStringLiteral("board/ttyPIO"));
#endif
    }
    void portChoices()
    {
        QFETCH(QString, text);
        QFETCH(int, number);
        QFETCH(QString, asText);
        QFETCH(QString, device);
        try {
            const PortChoice choice = parsePortChoice(text);
            QVERIFY2(number >= 0, "accepted");
            QCOMPARE(choice.portNumber(), number);
            QCOMPARE(choice.isNumber(), number > 0);
            QCOMPARE(choice.text(), asText);
            QCOMPARE(choice.devicePath(classicPortDevice), number > 0 ? classicPortDevice(number) : device);
        } catch (const PanelError &error) {
            QVERIFY2(number < 0, qPrintable(error.description()));
            QCOMPARE(error.number(), 380);
            QCOMPARE(error.description(), asText);
        }
    }

    void portNumbersNameClassicDevices_data()
    {
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("device");
#ifdef Q_OS_WIN
        QTest::newRow("1") << 1 << "COM1";
        QTest::newRow("3") << 3 << "COM3";
        QTest::newRow("16") << 16 << "COM16";
#else
        QTest::newRow("1") << 1 << "/dev/ttyS0";
        QTest::newRow("3") << 3 << "/dev/ttyS2";
        QTest::newRow("16") << 16 << "/dev/ttyS15";
#endif
    }
    void portNumbersNameClassicDevices()
    {
        QFETCH(int, port);
        QFETCH(QString, device);
        QCOMPARE(classicPortDevice(port), device);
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
        QTest::newRow("hex ids in lower case") << "COM4" << "USB Serial Port" << "" << "" << 0x10C4 << 0xEA60
                                               << "COM4 – USB Serial Port, USB 10c4:ea60";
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

    void listingKeepsTheOrderItIsGiven()
    {
        const SerialPortEntry usb{QStringLiteral("/dev/ttyUSB1"), QStringLiteral("CP2102"), {}, {}, std::nullopt, std::nullopt};
        const SerialPortEntry classic{QStringLiteral("/dev/ttyS0"), {}, {}, {}, std::nullopt, std::nullopt};
        QCOMPARE(serialPortListing({usb, classic}), QStringLiteral("/dev/ttyUSB1 – CP2102\n/dev/ttyS0\n"));
    }

    void noPortsIsSaid()
    {
        QCOMPARE(serialPortListing({}), Expected::NoSerialPorts + QLatin1Char('\n'));
    }

#ifdef VELUNKA_BINARY
    // The ports that Qt's own enumeration finds on this machine, each line written from what it
    // knows of the port; on a machine without serial ports, the line that says so.
    void listPortsShowsWhatTheSystemKnows()
    {
        ProgramRun velunka(QStringLiteral(VELUNKA_BINARY));
        const Finished finished = velunka.withoutDisplay().run({QStringLiteral("--list-ports")});
        QCOMPARE(finished.exitStatus, 0);
        QCOMPARE(finished.err, QString());
        QCOMPARE(finished.out, expectedPortListing(knownSerialPorts()));
    }
#endif
};

QTEST_GUILESS_MAIN(PortChoiceTest)
#include "test_portchoice.moc"
