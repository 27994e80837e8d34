// The one reader of whole numbers behind every value a person types: a command line's numbers, a
// test plan's bytes and times, a line format's baud rate, a network port. Digits only, a base's
// prefix only where it is taken, no more digits than allowed; nothing for anything else.
#include "errors/wholenumber.h"

#include <QTest>

// A data-driven test: each row gives a text and the forms allowed, and expects one number or none.
class WholeNumberTest : public QObject
{
    Q_OBJECT

private slots:
    void reads_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("hex");
        QTest::addColumn<bool>("binary");
        QTest::addColumn<int>("mostDigits"); // 0: the reader's own limit
        QTest::addColumn<qlonglong>("value"); // -1: no number
        // Mirrors the columns so the whole table fits one initializer and the loop below can feed
        // it row by row.
        struct Case
        {
            const char *name;
            const char *text;
            bool hex;
            bool binary;
            int mostDigits;
            qlonglong value;
        };
        // Twelve digits are read but thirteen are not, even thirteen zeros, so the limit counts
        // the digits typed, leading zeros included, rather than the value. With a limit of five,
        // "065535" fails for the same reason. Hex counts only the digits after its prefix:
        // "0xffffffffffff" gives 281474976710655. Asking for 20 digits still rejects thirteen, so
        // the reader's own limit caps what a caller asks for.
        const Case cases[] = {
            {"zero", "0", false, false, 0, 0},
            {"digits", "57600", false, false, 0, 57600},
            {"leading zeros", "007", false, false, 0, 7},
            {"twelve digits", "999999999999", false, false, 0, 999999999999LL},
            {"thirteen digits", "1000000000000", false, false, 0, -1},
            {"thirteen zeros", "0000000000000", false, false, 0, -1},
            {"empty", "", false, false, 0, -1},
            {"plus", "+5", false, false, 0, -1},
            {"minus", "-5", false, false, 0, -1},
            {"blank before", " 5", false, false, 0, -1},
            {"blank after", "5 ", false, false, 0, -1},
            {"a unit after", "5ms", false, false, 0, -1},
            {"a decimal point", "1.5", false, false, 0, -1},
            {"a group separator", "1,000", false, false, 0, -1},
            {"Arabic-Indic digits", "\u0665\u0660", false, false, 0, -1},
            {"full-width digits", "\uff15", false, false, 0, -1},
            {"superscript two", "\u00b2", false, false, 0, -1},
            {"hex where it is not taken", "0x1f", false, false, 0, -1},
            {"hex", "0x1f", true, false, 0, 31},
            {"hex with a capital X", "0X1F", true, false, 0, 31},
            {"hex in mixed case", "0xaB", true, false, 0, 171},
            {"hex with leading zeros", "0x007c", true, false, 0, 124},
            {"the prefix alone", "0x", true, false, 0, -1},
            {"hex without its prefix", "ff", true, false, 0, -1},
            {"a letter beyond hex", "0x1g", true, false, 0, -1},
            {"hex, twelve digits", "0xffffffffffff", true, false, 0, 281474976710655LL},
            {"hex, thirteen digits", "0x1000000000000", true, false, 0, -1},
            {"hex with a sign", "-0x1", true, false, 0, -1},
            {"decimal where hex is taken", "255", true, false, 0, 255},
            {"binary where it is not taken", "0b101", true, false, 0, -1},
            {"binary", "0b101", true, true, 0, 5},
            {"binary with a capital B", "0B11", false, true, 0, 3},
            {"a 2 in binary", "0b102", false, true, 0, -1},
            {"the binary prefix alone", "0b", false, true, 0, -1},
            {"hex where only binary is taken", "0x10", false, true, 0, -1},
            {"seven digits of seven", "4000000", false, false, 7, 4000000},
            {"eight digits of seven", "12345678", false, false, 7, -1},
            {"five digits of five", "65535", false, false, 5, 65535},
            {"six digits of five", "065535", false, false, 5, -1},
            {"more than the reader's own limit asked", "1234567890123", false, false, 20, -1},
        };
        // The text is decoded as UTF-8, so rows like the full-width digit reach the reader as
        // single characters.
        for (const Case &c : cases)
            QTest::newRow(c.name) << QString::fromUtf8(c.text) << c.hex << c.binary << c.mostDigits << c.value;
    }
    void reads()
    {
        QFETCH(QString, text);
        QFETCH(bool, hex);
        QFETCH(bool, binary);
        QFETCH(int, mostDigits);
        QFETCH(qlonglong, value);
        WholeNumberForms forms;
        forms.hex = hex;
        forms.binary = binary;
        // Rows with 0 leave the default of WholeNumberForms in place, so they test the reader's
        // built-in limit.
        if (mostDigits > 0)
            forms.mostDigits = mostDigits;
        const std::optional<long long> read = parseWholeNumber(text, forms);
        // A negative value marks a row that must yield nothing. The message shows what was read
        // instead, which helps when the check fails.
        if (value < 0) {
            QVERIFY2(!read, qPrintable(QStringLiteral("read as %1").arg(read.value_or(0))));
            return;
        }
        QVERIFY(read);
        // The cast gives both sides one type, as QCOMPARE needs.
        QCOMPARE(qlonglong(*read), value);
    }
};

// No application object is created, since the reader only works on strings.
QTEST_APPLESS_MAIN(WholeNumberTest)
#include "test_wholenumber.moc"
