// The board's protocol as the panel, velunka-cli and the log share it: which requests may leave
// outputs on and what the warning names, requests read back from the wire, the received bytes
// behind the text-mode reply elements, and the reply lengths the commands need.
#include "errors/velunkaerror.h"
#include "protocol/pioprotocol.h"
#include "boardactions/pulsecommands.h"
#include "tests/support/expectedchannels.h"
#include "tests/support/expectedtexts.h"

#include <QTest>

class PioProtocolTest : public QObject
{
    Q_OBJECT

private slots:
    // Only a seven-byte block with the expected first four bytes counts; a cut, lengthened or
    // altered one, like no request at all, gives false and no warning. A single set bit names its
    // channel (0x20 in B is B5, 0x10 in C is C4, 0x08 in D is D3), while D's 0x80 alone names
    // nothing, since the B5 row carries it too. Two bits give the plural warning (0x21 in B gives
    // B0, B5); when no set bit names a channel, the warning quotes the three data bytes in hex.
    void outputsMayBeOnAfter_data()
    {
        QTest::addColumn<QByteArray>("lastRequest");
        QTest::addColumn<bool>("mayBeOn");
        QTest::addColumn<QString>("warning");
        QTest::newRow("nothing sent yet") << QByteArray() << false << QString();
        QTest::newRow("all off") << QByteArray::fromHex("013F3FFC000000") << false << QString();
        QTest::newRow("B5 pulse on") << QByteArray::fromHex("013F3FFC200080") << true
                                     << Expected::outputMaybeOn("B5");
        QTest::newRow("C4 pulse on") << QByteArray::fromHex("013F3FFC001080") << true
                                     << Expected::outputMaybeOn("C4");
        QTest::newRow("D3 pulse on") << QByteArray::fromHex("013F3FFC000088") << true
                                     << Expected::outputMaybeOn("D3");
        QTest::newRow("send of two channels") << QByteArray::fromHex("013F3FFC210000") << true
                                              << Expected::outputsMaybeOn("B0, B5");
        QTest::newRow("only bits no channel stands for") << QByteArray::fromHex("013F3FFCC0C083") << true
                                                         << Expected::outputsMaybeOnByDataBytes("C0 C0 83");
        QTest::newRow("other lead byte") << QByteArray::fromHex("023F3FFC200080") << false << QString();
        QTest::newRow("other fixed byte") << QByteArray::fromHex("013F3FFD200080") << false << QString();
        QTest::newRow("cut off") << QByteArray::fromHex("013F3FFC2000") << false << QString();
        QTest::newRow("one byte too many") << QByteArray::fromHex("013F3FFC20008000") << false << QString();
    }
    void outputsMayBeOnAfter()
    {
        QFETCH(QByteArray, lastRequest);
        QFETCH(bool, mayBeOn);
        QFETCH(QString, warning);
        // Both functions read the same raw block, and in every row the warning is empty exactly
        // when the flag is false.
        QCOMPARE(outputsMayBeOn(lastRequest), mayBeOn);
        QCOMPARE(outputsMayBeOnWarning(lastRequest), warning);
    }

    // fromBytes reads the seven-byte block back, and dataByte picks a data byte by channel letter,
    // so 11 22 33 comes back as B, C and D. A wrong first byte gives an empty optional, and allOff
    // matches the all-zero block of the other test.
    void requestsReadBackFromTheWire()
    {
        const std::optional<PioRequest> request = PioRequest::fromBytes(QByteArray::fromHex("013F3FFC112233"));
        QVERIFY(request);
        QCOMPARE(request->dataByte('B'), 0x11);
        QCOMPARE(request->dataByte('C'), 0x22);
        QCOMPARE(request->dataByte('D'), 0x33);
        QCOMPARE(request->dataBytes(), QByteArray::fromHex("112233"));
        QCOMPARE(PioRequest::allOff().bytes(), QByteArray::fromHex("013F3FFC000000"));
        QVERIFY(!PioRequest::fromBytes(QByteArray::fromHex("FF3F3FFC112233")));
    }

    // Widening puts received byte k at element 2k, so the input constants land on received bytes
    // 0, 1 and 2, giving 0x21, 0x00 and 0x7C here. receivedBytes drops the inserted zeros again,
    // and a default reply gives no bytes.
    void inputsStandAtTheEvenElements()
    {
        // The board's reply: inputs B, C, D, then its latches and two status bytes.
        const PioReply reply = PioReply::fromReceivedBytes(QByteArray::fromHex("2100 7C20 0080 0102"));
        QCOMPARE(reply.at(Expected::InputElementB), 0x21);
        QCOMPARE(reply.at(Expected::InputElementC), 0x00);
        QCOMPARE(reply.at(Expected::InputElementD), 0x7C);
        // each received byte is followed by a zero element
        QCOMPARE(reply.elements(), QByteArray::fromHex("2100 0000 7C00 2000 0000 8000 0100 0200"));
        QCOMPARE(reply.receivedBytes(), QByteArray::fromHex("21007C2000800102"));
        QCOMPARE(PioReply().receivedBytes(), QByteArray());
    }

    // needed counts received bytes, not elements: seven received bytes are fourteen elements and
    // still fall short of eight. An empty description means no error is expected; otherwise the
    // description gives the count got, the count needed and the bytes in hex, or NoBytes when none
    // came.
    void repliesTooShortForACommand_data()
    {
        QTest::addColumn<QByteArray>("received");
        QTest::addColumn<int>("needed");
        QTest::addColumn<QString>("description"); // empty: long enough
        QTest::newRow("inputs, all three") << QByteArray::fromHex("010203") << 3 << QString();
        QTest::newRow("inputs, two") << QByteArray::fromHex("0102") << 3
                                     << Expected::replyTooShort(2, 3, "01 02");
        QTest::newRow("whole reply, seven") << QByteArray::fromHex("01020304050607") << 8
                                            << Expected::replyTooShort(7, 8, "01 02 03 04 05 06 07");
        QTest::newRow("whole reply, none") << QByteArray() << 8
                                           << Expected::replyTooShort(0, 8, Expected::NoBytes);
        QTest::newRow("whole reply, eight") << QByteArray(8, '\xFF') << 8 << QString();
    }
    void repliesTooShortForACommand()
    {
        QFETCH(QByteArray, received);
        QFETCH(int, needed);
        QFETCH(QString, description);
        const PioReply reply = PioReply::fromReceivedBytes(received);
        try {
            reply.requireReceivedBytes(needed);
            // Reached only when requireReceivedBytes returns, so a row that expects an error fails
            // here.
            QVERIFY2(description.isEmpty(), "no error raised");
        } catch (const VelunkaError &error) {
            QCOMPARE(error.description(), description);
            QCOMPARE(error.number(), 9);
            // A reply that is too short shares error number 9 with a missing element, and only the
            // kind tells the two apart.
            QCOMPARE(error.kind(), ErrorKind::ReplyTooShort);
        }
    }
};

QTEST_APPLESS_MAIN(PioProtocolTest)
#include "test_pioprotocol.moc"
