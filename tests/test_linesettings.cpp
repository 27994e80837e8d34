/*
 * Checks that parseLineSettings turns a "baud, parity, data bits, stop bits" text into a
 * LineSettings and refuses anything else. Each refusal must be a VelunkaError numbered 380 whose
 * description starts with the expected text for that input.
 */
#include "tests/support/expectedtexts.h"
#include "link/linesettings.h"
#include "errors/velunkaerror.h"

#include <QTest>

class LineSettingsTest : public QObject
{
    Q_OBJECT

private slots:
    void acceptsWellFormedTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("parity");
        QTest::addColumn<int>("dataBits");
        QTest::addColumn<int>("stopBits");
        // The rows cover every parity letter, data bits 5 to 8, and stop bits 1, 1.5 and 2; blanks
        // after a comma are optional, and more than one is allowed.
        QTest::newRow("panel's own") << "57600, N, 8, 1" << 57600 << int(LineSettings::NoParity) << 8 << int(LineSettings::OneStop);
        QTest::newRow("no blanks") << "9600,E,7,2" << 9600 << int(LineSettings::EvenParity) << 7 << int(LineSettings::TwoStop);
        QTest::newRow("odd, 1.5") << "1200, O, 5, 1.5" << 1200 << int(LineSettings::OddParity) << 5 << int(LineSettings::OneAndHalfStop);
        QTest::newRow("mark") << "115200,  M, 6, 1" << 115200 << int(LineSettings::MarkParity) << 6 << int(LineSettings::OneStop);
        QTest::newRow("space") << "300, S,8,1" << 300 << int(LineSettings::SpaceParity) << 8 << int(LineSettings::OneStop);
    }
    void acceptsWellFormedTexts()
    {
        QFETCH(QString, text);
        QFETCH(int, baud);
        QFETCH(int, parity);
        QFETCH(int, dataBits);
        QFETCH(int, stopBits);
        const LineSettings settings = parseLineSettings(text);
        QCOMPARE(settings.baudRate, baud);
        QCOMPARE(int(settings.parity), parity);
        QCOMPARE(int(settings.dataBits), dataBits);
        QCOMPARE(int(settings.stopBits), stopBits);
    }

    void rejectsEverythingElse_data()
    {
        QTest::addColumn<QString>("text");
        // The refused cases are wrong field counts, lowercase or unknown parity, 4 or 9 data bits,
        // stop bits 3 or "1.0", blanks before a comma or at either end, and a zero, negative,
        // non-numeric or oversized baud.
        for (const char *bad : {"", "57600", "57600, N, 8", "57600, N, 8, 1, 1", "57600, X, 8, 1",
                                "57600, n, 8, 1", "57600, N, 9, 1", "57600, N, 4, 1", "57600, N, 8, 3",
                                "57600, N, 8, 1.0", " 57600, N, 8, 1", "57600 , N, 8, 1",
                                "57600, N, 8, 1 ", "-57600, N, 8, 1", "0, N, 8, 1", "abc, N, 8, 1",
                                "57600;N;8;1", "99999999, N, 8, 1"})
            QTest::newRow(bad) << QString::fromLatin1(bad);
    }
    void rejectsEverythingElse()
    {
        QFETCH(QString, text);
        try {
            parseLineSettings(text);
            // This is reached only when the parser returns instead of throwing.
            QFAIL("accepted a malformed line format");
        } catch (const VelunkaError &error) {
            QCOMPARE(error.number(), 380);
            // startsWith lets the description carry more after the expected text, and the full
            // description is printed on failure.
            QVERIFY2(error.description().startsWith(Expected::badLineSettings(text)), qPrintable(error.description()));
        }
    }
};

// No application object is created, because the tests only call the parser.
QTEST_APPLESS_MAIN(LineSettingsTest)
#include "test_linesettings.moc"
