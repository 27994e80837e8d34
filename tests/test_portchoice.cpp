// Which port a text names, the same rule for the command line, the window's chooser and the
// remembered choice: a classic number 1 to 255 and its device, a device named as given, or a port
// on another machine with its host and port read once; the port in a person's words, and the
// words for a port on another machine that does not answer. And
// the serial ports the system knows, as lines for the operator: each line from known port data,
// and the listing that `velunka --list-ports` prints on this machine.
#include "tests/support/expectedtexts.h"
#include "errors/velunkaerror.h"
#include "link/linkerrors.h"
#include "link/portchoice.h"
#include "link/portlisting.h"
#include "link/portnaming.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifdef VELUNKA_BINARY
#include "tests/support/knownports.h"
#include "tests/support/programrun.h"
#endif

// Runs without a window, and each slot that has a _data partner runs once per row of it, with the
// row's columns fetched as the expected results.
class PortChoiceTest : public QObject
{
    Q_OBJECT

private slots:
    // Each row has one of three outcomes. A classic number has number above 0 and an empty device,
    // because the test builds the device from classicPortDevice itself. A named device has number
    // 0 and gives the path that devicePath must yield. A refused text has number -1 and holds the
    // complaint.
    void portChoices_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("number"); // 0: a device, -1: refused
        QTest::addColumn<QString>("asText"); // as it is shown and remembered; for a refused text, the complaint
        QTest::addColumn<QString>("device"); // what a named device opens
        QTest::newRow("1") << "1" << 1 << "1" << "";
        QTest::newRow("255") << "255" << 255 << "255" << "";
        // A number is remembered by its value, not as typed: "03" becomes port 3 and is shown and
        // stored as "3".
        QTest::newRow("leading zero") << "03" << 3 << "3" << "";
        // 0, 256 and -1 are all read as numbers out of range, with that complaint, rather than as
        // names of a device.
        QTest::newRow("0") << "0" << -1 << Expected::portNumberOutOfRange("0") << "";
        QTest::newRow("256") << "256" << -1 << Expected::portNumberOutOfRange("256") << "";
        QTest::newRow("-1") << "-1" << -1 << Expected::portNumberOutOfRange("-1") << "";
        // Empty and blank texts are refused alike, and the complaint quotes the text as given,
        // blanks included.
        QTest::newRow("empty") << "" << -1 << Expected::badPortName("") << "";
        QTest::newRow("blank") << "   " << -1 << Expected::badPortName("   ") << "";
        // Control characters name no device; the complaint shows them as \xNN.
        QTest::newRow("control characters") << QStringLiteral("\x01\x02tty") << -1
                                            << Expected::portNameWithControlCharacters(QStringLiteral("\\x01\\x02tty")) << "";
        // The escape character is written in capital hex as \x1B, and the printable rest stays as
        // it was.
        QTest::newRow("escape sequence") << QStringLiteral("\x1b[31m") << -1
                                         << Expected::portNameWithControlCharacters(QStringLiteral("\\x1B[31m")) << "";
        // A newline is shown as \n, not in hex, so a trailing newline from pasted text is refused
        // rather than opened.
        QTest::newRow("newline in a path") << QStringLiteral("/dev/ttyUSB0\n") << -1
                                           << Expected::portNameWithControlCharacters(QStringLiteral("/dev/ttyUSB0\\n")) << "";
        // DEL (0x7f) counts as a control character too, though it lies above the printable range.
        QTest::newRow("DEL") << QStringLiteral("tty\x7f") << -1 << Expected::portNameWithControlCharacters(QStringLiteral("tty\\x7F")) << "";
        // Absolute paths, by-id links included, are kept unchanged both as text and as the device
        // they open.
        QTest::newRow("USB adapter") << "/dev/ttyUSB0" << 0 << "/dev/ttyUSB0" << "/dev/ttyUSB0";
        QTest::newRow("by-id") << "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0" << 0
                               << "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0" << "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0";
#ifdef Q_OS_WIN
        // On Windows a COM name is itself the device.
        QTest::newRow("Windows name") << "COM12" << 0 << "COM12" << "COM12";
#else
        // A name without a folder is a device under /dev, as Qt's serial port takes it; a path
        // with a folder goes from the current one.
        QTest::newRow("name without folder") << "ttyUSB0" << 0 << "ttyUSB0" << "/dev/ttyUSB0";
        // Off Windows, COM12 gets no special treatment: it is a bare name like any other and so
        // lies under /dev.
        QTest::newRow("Windows name") << "COM12" << 0 << "COM12" << "/dev/COM12";
        // The text keeps its "./" as typed, while the device is the path resolved against the
        // current folder.
        QTest::newRow("path from here") << "./ttyPIO" << 0 << "./ttyPIO" << QDir::current().filePath(QStringLiteral("ttyPIO"));
        QTest::newRow("folder from here") << "board/ttyPIO" << 0 << "board/ttyPIO" << QDir::current().filePath(QStringLiteral("board/ttyPIO"));
#endif
    }
    // An accepted row must parse. A refused row must throw VelunkaError, and if it parses instead,
    // the check on number fails with the message "accepted".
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
            // isNumber holds only for classic numbers; a device choice reports port number 0.
            QCOMPARE(choice.isNumber(), number > 0);
            QCOMPARE(choice.text(), asText);
            // devicePath is handed the rule for numbers, so on Linux the row "3" expects
            // classicPortDevice(3), that is /dev/ttyS2.
            QCOMPARE(choice.devicePath(classicPortDevice), number > 0 ? classicPortDevice(number) : device);
        } catch (const VelunkaError &error) {
            QVERIFY2(number < 0, qPrintable(error.description()));
            // Every refusal in this test has error number 380, whatever the reason.
            QCOMPARE(error.number(), 380);
            QCOMPARE(error.description(), asText);
        }
    }

    // Classic numbers count from 1 on both platforms, but Linux devices count from 0: port 3 is
    // /dev/ttyS2 there, while on Windows it is COM3.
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
    // Only the rule of the platform the test runs on is checked here.
    void portNumbersNameClassicDevices()
    {
        QFETCH(int, port);
        QFETCH(QString, device);
        QCOMPARE(classicPortDevice(port), device);
    }

    // Either platform's rule, asked for on any: texts about the other platform follow it.
    void eachPlatformsClassicRule_data()
    {
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("linuxDevice");
        QTest::addColumn<QString>("windowsDevice");
        QTest::newRow("1") << 1 << "/dev/ttyS0" << "COM1";
        QTest::newRow("3") << 3 << "/dev/ttyS2" << "COM3";
        // 255 is the highest classic number: /dev/ttyS254 on Linux and COM255 on Windows.
        QTest::newRow("255") << 255 << "/dev/ttyS254" << "COM255";
    }
    void eachPlatformsClassicRule()
    {
        QFETCH(int, port);
        QFETCH(QString, linuxDevice);
        QFETCH(QString, windowsDevice);
        // classicPortDeviceOn takes the platform as an argument, so both rules are checked on any
        // machine.
        QCOMPARE(classicPortDeviceOn(PortPlatform::Linux, port), linuxDevice);
        QCOMPARE(classicPortDeviceOn(PortPlatform::Windows, port), windowsDevice);
    }

    void networkChoices_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("protocol"); // "raw", "rfc2217", or "" for a refused text
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("asText"); // as shown and remembered; for a refused text, the complaint
        QTest::newRow("raw TCP") << "socket://rig-3:2013" << "raw" << "rig-3" << 2013 << "socket://rig-3:2013";
        QTest::newRow("RFC 2217") << "rfc2217://192.168.1.20:7000" << "rfc2217" << "192.168.1.20" << 7000
                                  << "rfc2217://192.168.1.20:7000";
        // The host is stored without the brackets of an IPv6 address, while the remembered text
        // keeps them.
        QTest::newRow("IPv6 in brackets") << "rfc2217://[::1]:2013" << "rfc2217" << "::1" << 2013 << "rfc2217://[::1]:2013";
        // The scheme is matched regardless of case, and the blanks around the text are trimmed,
        // yet the text keeps the capitals as typed.
        QTest::newRow("scheme in capitals, blanks around") << "  SOCKET://rig-3:1  " << "raw" << "rig-3" << 1
                                                           << "SOCKET://rig-3:1";
        QTest::newRow("highest port") << "socket://rig-3:65535" << "raw" << "rig-3" << 65535 << "socket://rig-3:65535";
        // A port number's value decides, not how many digits it is written with.
        QTest::newRow("leading zeros") << "socket://127.0.0.1:00002013" << "raw" << "127.0.0.1" << 2013
                                       << "socket://127.0.0.1:00002013";
        // Every refused network text ends with this hint on the two accepted forms.
        const QString forms = QStringLiteral("; erwartet wird socket://RECHNER:PORT oder rfc2217://RECHNER:PORT");
        QTest::newRow("unknown scheme") << "tcp://rig-3:2013" << "" << "" << 0
                                        << "Ungültige Netzwerkschnittstelle \"tcp://rig-3:2013\": unbekannte Art tcp://" + forms;
        QTest::newRow("no port") << "socket://rig-3" << "" << "" << 0
                                 << "Ungültige Netzwerkschnittstelle \"socket://rig-3\": der Port fehlt" + forms;
        QTest::newRow("port 0") << "socket://rig-3:0" << "" << "" << 0
                                << "Ungültige Netzwerkschnittstelle \"socket://rig-3:0\": der Port muss zwischen 1 und 65535 liegen"
                + forms;
        QTest::newRow("port 65536") << "rfc2217://rig-3:65536" << "" << "" << 0
                                    << "Ungültige Netzwerkschnittstelle \"rfc2217://rig-3:65536\": der Port muss zwischen 1 und "
                                       "65535 liegen"
                + forms;
        // 0065536 is 65536 by value, so it is refused as out of range even though zeros lead it;
        // zeros only make port 0.
        QTest::newRow("leading zeros before 65536") << "socket://rig-3:0065536" << "" << "" << 0
                                                    << "Ungültige Netzwerkschnittstelle \"socket://rig-3:0065536\": der Port muss "
                                                       "zwischen 1 und 65535 liegen"
                + forms;
        QTest::newRow("zeros only") << "socket://rig-3:0000000" << "" << "" << 0
                                    << "Ungültige Netzwerkschnittstelle \"socket://rig-3:0000000\": der Port muss zwischen 1 "
                                       "und 65535 liegen"
                + forms;
        // A blank inside the host makes host and port unreadable, which is a complaint of its own,
        // apart from the range.
        QTest::newRow("blank in the host") << "socket://rig 3:2013" << "" << "" << 0
                                           << "Ungültige Netzwerkschnittstelle \"socket://rig 3:2013\": Rechner oder Port sind "
                                              "nicht lesbar"
                + forms;
    }
    // For an accepted row, the address must exist and match. For a refused one, the same error
    // number 380 as for device names is expected.
    void networkChoices()
    {
        QFETCH(QString, text);
        QFETCH(QString, protocol);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, asText);
        try {
            const PortChoice choice = parsePortChoice(text);
            QVERIFY2(!protocol.isEmpty(), "accepted");
            const NetworkAddress *address = choice.networkAddress();
            QVERIFY(address);
            QCOMPARE(address->protocol == NetworkAddress::Protocol::Rfc2217 ? QStringLiteral("rfc2217") : QStringLiteral("raw"),
                     protocol);
            QCOMPARE(address->host, host);
            // The port is cast to int so that QCOMPARE compares it against the int column with
            // like types.
            QCOMPARE(int(address->port), port);
            QVERIFY(!choice.isNumber());
            // A network choice is no classic number, and like a device it reports port number 0.
            QCOMPARE(choice.portNumber(), 0);
            QCOMPARE(choice.text(), asText);
            // The link opens no device of this machine for it: the address goes as written.
            QCOMPARE(choice.devicePath(classicPortDevice), asText);
            // Read once, the same choice again is the same.
            QCOMPARE(parsePortChoice(choice.text()), choice);
        } catch (const VelunkaError &error) {
            QVERIFY2(protocol.isEmpty(), qPrintable(error.description()));
            QCOMPARE(error.number(), 380);
            QCOMPARE(error.description(), asText);
        }
    }

    // Only network texts carry an address. A choice also compares as it was given, so "3" differs
    // from "/dev/ttyS2" even where both open the same device.
    void numbersAndDevicesHaveNoAddress()
    {
        QVERIFY(!parsePortChoice(QStringLiteral("3")).networkAddress());
        QVERIFY(!parsePortChoice(QStringLiteral("/dev/ttyUSB0")).networkAddress());
        QVERIFY(parsePortChoice(QStringLiteral("3")) != parsePortChoice(QStringLiteral("/dev/ttyS2")));
    }

    // The plan's record and the status area word a port so.
    void portInWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("words");
        QTest::newRow("number") << "3" << "/dev/ttyS2" << "3 (/dev/ttyS2)";
        QTest::newRow("number on Windows") << "3" << "COM3" << "3 (COM3)";
        QTest::newRow("device by name") << "ttyUSB0" << "/dev/ttyUSB0" << "ttyUSB0";
        QTest::newRow("device by path") << "/dev/ttyUSB0" << "/dev/ttyUSB0" << "/dev/ttyUSB0";
        QTest::newRow("network") << "socket://rig-3:2013" << "socket://rig-3:2013" << "socket://rig-3:2013";
    }
    // The device is passed in apart from the choice, so the wording of a number uses whatever
    // device the caller gives, e.g. "3" with COM3 gives "3 (COM3)". Only numbers show a device in
    // parentheses.
    void portInWords()
    {
        QFETCH(QString, text);
        QFETCH(QString, device);
        QFETCH(QString, words);
        QCOMPARE(::portInWords(parsePortChoice(text), device), words);
    }

    // A port on another machine that does not answer the connection within its bound.
    void noAnswerIsWorded()
    {
        // The place text given is put in front of the words unchanged.
        QCOMPARE(openFailureText(OpenFailure::NoAnswer, QStringLiteral("rig-3:2013")),
                 QStringLiteral("rig-3:2013: keine Antwort in 3 s."));
    }

    // A line is the device, then " – " and the known facts joined by ", "; a device with nothing
    // known stands alone. Ids print as four hex digits padded with zeros, so 0x43 becomes 0043.
    // Vendor and product together read "USB vvvv:pppp", and either one alone gets its own words.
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
        // Hex ids print in lower case: 0x10C4 and 0xEA60 become 10c4:ea60.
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
        // Both ids start as absent and are set only for columns of 0 or more, so -1 leaves them
        // std::nullopt.
        SerialPortEntry entry{device, description, manufacturer, serialNumber, std::nullopt, std::nullopt};
        if (vendor >= 0)
            entry.vendorId = quint16(vendor);
        if (product >= 0)
            entry.productId = quint16(product);
        QCOMPARE(serialPortLine(entry), line);
        // Each line in a listing ends with a newline, the last one included, and a repeated entry
        // is printed twice rather than merged.
        QCOMPARE(serialPortListing({entry, entry}), line + QLatin1Char('\n') + line + QLatin1Char('\n'));
    }

    // No sorting: the USB adapter given first stays before the classic port.
    void listingKeepsTheOrderItIsGiven()
    {
        const SerialPortEntry usb{QStringLiteral("/dev/ttyUSB1"), QStringLiteral("CP2102"), {}, {}, std::nullopt, std::nullopt};
        const SerialPortEntry classic{QStringLiteral("/dev/ttyS0"), {}, {}, {}, std::nullopt, std::nullopt};
        QCOMPARE(serialPortListing({usb, classic}), QStringLiteral("/dev/ttyUSB1 – CP2102\n/dev/ttyS0\n"));
    }

    // A prepared folder stands for /sys: an adapter's latency timer is its file
    // bus/usb-serial/devices/NAME/latency_timer, as ftdi_sio shows it.
    void latencyTimers_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("usbSerialName"); // empty: not a USB serial adapter
        QTest::addColumn<QByteArray>("latencyFile"); // null: the adapter has no such file
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("latencyMs"); // -1: none

        QTest::newRow("FTDI adapter at 16 ms") << "/dev/ttyUSB0" << "ttyUSB0" << QByteArray("16\n")
                                               << "/dev/ttyUSB0 – FT232R USB UART, USB 0403:6001, Latenz-Timer 16 ms" << 16;
        QTest::newRow("FTDI adapter set to 1 ms") << "/dev/ttyUSB1" << "ttyUSB1" << QByteArray("1\n")
                                                  << "/dev/ttyUSB1 – FT232R USB UART, USB 0403:6001, Latenz-Timer 1 ms" << 1;
        QTest::newRow("adapter without a latency file") << "/dev/ttyUSB2" << "ttyUSB2" << QByteArray()
                                                        << "/dev/ttyUSB2 – FT232R USB UART, USB 0403:6001" << -1;
        QTest::newRow("port not on USB") << "/dev/ttyS0" << "" << QByteArray() << "/dev/ttyS0" << -1;
    }
    void latencyTimers()
    {
        QFETCH(QString, device);
        QFETCH(QString, usbSerialName);
        QFETCH(QByteArray, latencyFile);
        QFETCH(QString, line);
        QFETCH(int, latencyMs);

        // The temporary folder is the root that withLatencyTimers reads in place of /sys.
        QTemporaryDir sys;
        QVERIFY(sys.isValid());
        // For a port not on USB, no adapter folder is made at all, so there is nothing to read.
        if (!usbSerialName.isEmpty()) {
            const QString adapter = sys.filePath(QStringLiteral("bus/usb-serial/devices/") + usbSerialName);
            QVERIFY(QDir().mkpath(adapter));
            // A null array means no latency file, while the adapter folder still exists.
            if (!latencyFile.isNull()) {
                QFile file(adapter + QStringLiteral("/latency_timer"));
                QVERIFY(file.open(QIODevice::WriteOnly));
                QCOMPARE(file.write(latencyFile), latencyFile.size());
            }
        }
        SerialPortEntry entry{device, {}, {}, {}, std::nullopt, std::nullopt};
        // Only the /dev/ttyUSB rows get a description and ids, so the ttyS0 row expects the bare
        // device.
        if (device.startsWith(QStringLiteral("/dev/ttyUSB"))) {
            entry.description = QStringLiteral("FT232R USB UART");
            entry.vendorId = 0x0403;
            entry.productId = 0x6001;
        }
        // The latency is read from the file, so "16\n" gives 16 and the line gains ", Latenz-Timer
        // 16 ms". Without a file, latencyMs stays empty and the line has no latency part.
        const QList<SerialPortEntry> listed = withLatencyTimers({entry}, sys.path());
        QCOMPARE(listed.size(), 1);
        // value_or(-1) maps a missing latency to the column's -1.
        QCOMPARE(listed[0].latencyMs.value_or(-1), latencyMs);
        QCOMPARE(serialPortListing(listed), line + QLatin1Char('\n'));
    }

    // An empty list is still printed as one line, the one saying there are no ports.
    void noPortsIsSaid()
    {
        QCOMPARE(serialPortListing({}), Expected::NoSerialPorts + QLatin1Char('\n'));
    }

#ifdef VELUNKA_BINARY
    // The ports that Qt's own enumeration finds on this machine, each line written from what it
    // knows of the port; on a machine without serial ports, the line that says so.
    void listPortsShowsWhatTheSystemKnows()
    {
        // Built only where VELUNKA_BINARY is defined, since it runs the real program.
        ProgramRun velunka(QStringLiteral(VELUNKA_BINARY));
        // The run must exit with 0 and write nothing to stderr. Its stdout must equal the listing
        // that expectedPortListing builds from the ports knownSerialPorts finds.
        const Finished finished = velunka.withoutDisplay().run({QStringLiteral("--list-ports")});
        QCOMPARE(finished.exitStatus, 0);
        QCOMPARE(finished.err, QString());
        QCOMPARE(finished.out, expectedPortListing(knownSerialPorts()));
    }
#endif
};

// Supplies main with a QCoreApplication and no GUI, then runs every private slot of
// PortChoiceTest.
QTEST_GUILESS_MAIN(PortChoiceTest)
#include "test_portchoice.moc"
