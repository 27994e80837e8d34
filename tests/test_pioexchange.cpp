// The request block, the reply elements made of the received bytes, and the reply's text.
#include "tests/support/expectedtexts.h"
#include "errors/velunkaerror.h"
#include "link/pioexchange.h"

#include <QTest>

class PioExchangeTest : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the three data bytes and the whole block expected on the wire. The first four
    // bytes are the same in every row, and the last three follow b, c and d in order, so b=0x20,
    // c=0, d=0x80 ends the block in 20 00 80.
    void requestBlocks_data()
    {
        QTest::addColumn<int>("b");
        QTest::addColumn<int>("c");
        QTest::addColumn<int>("d");
        QTest::addColumn<QByteArray>("wire");
        QTest::newRow("off") << 0 << 0 << 0 << QByteArray::fromHex("013F3FFC000000");
        QTest::newRow("B5 on") << 0x20 << 0 << 0x80 << QByteArray::fromHex("013F3FFC200080");
        QTest::newRow("all") << 255 << 255 << 255 << QByteArray::fromHex("013F3FFCFFFFFF");
    }
    void requestBlocks()
    {
        QFETCH(int, b);
        QFETCH(int, c);
        QFETCH(int, d);
        QFETCH(QByteArray, wire);
        QCOMPARE(PioRequest(b, c, d).bytes(), wire);
    }

    // Eight received bytes give sixteen elements. Each byte, 00 and FF included, keeps its value
    // and is followed by a 00 element, so 7F 80 becomes 7F 00 80 00; no received bytes give an
    // empty reply rather than an error.
    void eachReceivedByteBecomesALowAndAZeroHighElement()
    {
        const PioReply reply = PioReply::fromReceivedBytes(QByteArray::fromHex("12345600 7F80FF01"));
        QCOMPARE(reply.size(), 16);
        QCOMPARE(reply.elements(), QByteArray::fromHex("1200 3400 5600 0000 7F00 8000 FF00 0100"));
        QCOMPARE(PioReply::fromReceivedBytes(QByteArray()).size(), 0);
    }

    // Built from elements directly, with no zero inserted after each, so the reply holds two
    // elements: index 1 is the last that reads, and index 2 raises error 9 whose description is
    // built from index 2 and size 2.
    void readingPastTheEndRaisesNine()
    {
        const PioReply reply(QByteArray::fromHex("0102"));
        QCOMPARE(reply.at(1), 2);
        try {
            reply.at(2);
            QFAIL("no error");
        } catch (const VelunkaError &error) {
            QCOMPARE(error.number(), 9);
            QCOMPARE(error.description(), Expected::elementMissing(2, 2));
        }
    }

    void replyText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QByteArray counting;
        for (int i = 0; i < 20; ++i)
            counting.append(char(i));
        // Only the first fifteen elements are shown, in decimal and one space apart, so twenty
        // bytes give the same text as fifteen; 0xFF shows as 255, so bytes are read unsigned.
        QTest::newRow("15") << counting.left(15) << "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14";
        QTest::newRow("20 shows 15") << counting << "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14";
        QTest::newRow("255 unsigned") << QByteArray(15, '\xFF')
                                      << "255 255 255 255 255 255 255 255 255 255 255 255 255 255 255";
    }
    void replyText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(replyBytesText(PioReply(bytes)), text);
    }

    void shortReplyHasNoText_data()
    {
        QTest::addColumn<int>("length");
        QTest::newRow("empty") << 0;
        QTest::newRow("14") << 14;
    }
    // With fewer than fifteen elements no text is produced: an empty reply and one of 14 both
    // raise error 9, whose description is built from the length twice, as reading index 14 of 14
    // elements would.
    void shortReplyHasNoText()
    {
        QFETCH(int, length);
        try {
            replyBytesText(PioReply(QByteArray(length, '\1')));
            QFAIL("no error");
        } catch (const VelunkaError &error) {
            QCOMPARE(error.number(), 9);
            QCOMPARE(error.description(), Expected::elementMissing(length, length));
        }
    }
};

QTEST_APPLESS_MAIN(PioExchangeTest)
#include "test_pioexchange.moc"
