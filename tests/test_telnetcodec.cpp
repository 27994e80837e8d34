// Telnet with the COM port control option as the client of a networked serial port speaks it:
// the bytes of its requests written out by hand, data bytes 0xFF through the doubled IAC in both
// directions, Telnet commands taken out of the data, answers that do not echo forever, and the
// server's answers and line-state notifications.
#include "link/telnetcodec.h"

#include <QTest>

namespace {
// Turns spelled-out wire bytes into a byte array. QByteArray::fromHex skips characters that are
// not hex digits, so the spaces that group commands in the expectations below do not change the
// bytes.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}
} // namespace

class TelnetCodecTest : public QObject
{
    Q_OBJECT

private slots:
    // Each row pairs a request built by TelnetCodec with the exact bytes it must produce. A
    // subnegotiation is framed as IAC SB (FF FA), the option byte 2C, the command byte, the value,
    // and then IAC SE (FF F0).
    void requestsOnTheWire_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("wire");
        // The baud rate goes out as four bytes, most significant first: 57600 is 0x0000E100, and
        // 9600 is 0x00002580 in the next row.
        QTest::newRow("57600 baud") << TelnetCodec::setBaudRate(57600) << hex("FFFA2C010000E100FFF0");
        QTest::newRow("9600 baud") << TelnetCodec::setBaudRate(9600) << hex("FFFA2C0100002580FFF0");
        // The rate 0x0001FF00 contains a byte FF, which is doubled inside the subnegotiation. The
        // frame therefore has eleven bytes instead of the usual ten.
        QTest::newRow("a baud rate with a byte FF") << TelnetCodec::setBaudRate(0x0001FF00) << hex("FFFA2C010001FFFF00FFF0");
        QTest::newRow("8 data bits") << TelnetCodec::setByte(ComPortCommand::SetDataSize, 8) << hex("FFFA2C0208FFF0");
        QTest::newRow("no parity") << TelnetCodec::setByte(ComPortCommand::SetParity, ComPortValue::NoParity)
                                   << hex("FFFA2C0301FFF0");
        QTest::newRow("1 stop bit") << TelnetCodec::setByte(ComPortCommand::SetStopSize, ComPortValue::OneStopBit)
                                    << hex("FFFA2C0401FFF0");
        QTest::newRow("RTS off") << TelnetCodec::setByte(ComPortCommand::SetControl, ComPortValue::RtsOff)
                                 << hex("FFFA2C050CFFF0");
        QTest::newRow("RTS on") << TelnetCodec::setByte(ComPortCommand::SetControl, ComPortValue::RtsOn) << hex("FFFA2C050BFFF0");
        QTest::newRow("odd parity") << TelnetCodec::setByte(ComPortCommand::SetParity, ComPortValue::OddParity)
                                    << hex("FFFA2C0302FFF0");
        QTest::newRow("even parity") << TelnetCodec::setByte(ComPortCommand::SetParity, ComPortValue::EvenParity)
                                     << hex("FFFA2C0303FFF0");
        QTest::newRow("mark parity") << TelnetCodec::setByte(ComPortCommand::SetParity, ComPortValue::MarkParity)
                                     << hex("FFFA2C0304FFF0");
        QTest::newRow("space parity") << TelnetCodec::setByte(ComPortCommand::SetParity, ComPortValue::SpaceParity)
                                      << hex("FFFA2C0305FFF0");
        QTest::newRow("2 stop bits") << TelnetCodec::setByte(ComPortCommand::SetStopSize, ComPortValue::TwoStopBits)
                                     << hex("FFFA2C0402FFF0");
        QTest::newRow("1.5 stop bits") << TelnetCodec::setByte(ComPortCommand::SetStopSize, ComPortValue::OneAndHalfStopBits)
                                       << hex("FFFA2C0403FFF0");
        // Each of the three FF data bytes becomes FF FF. All other bytes pass through unchanged,
        // as the next row without FF shows.
        QTest::newRow("data with IAC") << TelnetCodec::encodeData(hex("013F3FFCFFFFFF")) << hex("013F3FFCFFFFFFFFFFFF");
        QTest::newRow("data without IAC") << TelnetCodec::encodeData(hex("013F3FFC200080")) << hex("013F3FFC200080");
    }
    void requestsOnTheWire()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, wire);
        // Comparing the hex text with spaces puts any difference on a visible byte boundary in the
        // failure message.
        QCOMPARE(request.toHex(' '), wire.toHex(' '));
    }

    void clientOpensTheNegotiation()
    {
        TelnetCodec codec;
        // WILL COM-PORT, WILL BINARY, WILL SGA, DO BINARY, DO SGA
        QCOMPARE(codec.negotiation().toHex(' '), hex("FFFB2C FFFB00 FFFB03 FFFD00 FFFD03").toHex(' '));
    }

    // Each row feeds its pieces to decode one after another and concatenates the outputs.
    // `replies` is what takeReplies must hold afterwards, and it is empty where nothing may be
    // answered.
    void receivedData_data()
    {
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("replies");
        QTest::newRow("plain reply") << QList<QByteArray>{hex("21007C2000800102")} << hex("21007C2000800102") << QByteArray();
        // Six FF bytes on the wire are three doubled IACs, which decode to three data bytes FF.
        QTest::newRow("inputs FF, doubled") << QList<QByteArray>{hex("FFFFFFFFFFFF")} << hex("FFFFFF") << QByteArray();
        // The IAC at the end of the first read cannot be interpreted yet. The codec must keep it
        // and pair it with the FF that starts the next read.
        QTest::newRow("doubled IAC split between reads") << QList<QByteArray>{hex("21FF"), hex("FF22")} << hex("21FF22")
                                                         << QByteArray();
        // The server answers what negotiation() offered: DO COM-PORT, WILL BINARY and DO BINARY.
        // Answering an answer again would start an endless echo, so replies stay empty, and the
        // commands are removed from between the data bytes.
        QTest::newRow("answers to our questions need no reply")
            << QList<QByteArray>{hex("21FFFD2C22FFFB0023FFFD00")} << hex("212223") << QByteArray();
        // Options the client never offered get the negative reply: WILL 01 is answered with DONT
        // 01 (FF FE 01), and DO 18 with WONT 18 (FF FC 18).
        QTest::newRow("an option nobody wants is refused") << QList<QByteArray>{hex("41FFFB0142FFFD1843")} << hex("414243")
                                                           << hex("FFFE01FFFC18");
        QTest::newRow("NOP and go-ahead are no data") << QList<QByteArray>{hex("41FFF142FFF943")} << hex("414243") << QByteArray();
        QTest::newRow("a subnegotiation is no data") << QList<QByteArray>{hex("41FFFA2C650000E100FFF042")} << hex("4142")
                                                     << QByteArray();
        QTest::newRow("a subnegotiation split everywhere")
            << QList<QByteArray>{hex("41FF"), hex("FA2C"), hex("6A02FF"), hex("F042")} << hex("4142") << QByteArray();
        // Before binary mode is agreed, CR NUL decodes to CR alone. The lone CR at the end is
        // still kept. After WILL BINARY (FF FB 00) the NUL is data.
        QTest::newRow("CR NUL before binary is agreed") << QList<QByteArray>{hex("0D00410D")} << hex("0D410D") << QByteArray();
        QTest::newRow("CR NUL once binary is agreed") << QList<QByteArray>{hex("FFFB00"), hex("0D0041")} << hex("0D0041")
                                                      << QByteArray();
    }
    void receivedData()
    {
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, replies);
        TelnetCodec codec;
        // negotiation() is called first so that the codec has offers outstanding. The server's
        // WILL and DO then count as answers, unlike in serverAsksFirst.
        codec.negotiation();
        QByteArray decoded;
        for (const QByteArray &piece : pieces)
            decoded += codec.decode(piece);
        QCOMPARE(decoded.toHex(' '), data.toHex(' '));
        QCOMPARE(codec.takeReplies().toHex(' '), replies.toHex(' '));
    }

    void serverAgreesToComPortAndBinary()
    {
        TelnetCodec codec;
        codec.negotiation();
        QVERIFY(!codec.comPortAgreed());
        // The server accepts all five offers of negotiation(). These are acknowledgements, so
        // takeReplies below must stay empty.
        codec.decode(hex("FFFD2C FFFD00 FFFB00 FFFD03 FFFB03"));
        QVERIFY(codec.comPortAgreed());
        QVERIFY(!codec.comPortRefused());
        QCOMPARE(codec.takeReplies(), QByteArray());
        // The server sends in binary: a NUL after a carriage return is a data byte of its own.
        QCOMPARE(codec.decode(hex("0D0041")).toHex(' '), hex("0D0041").toHex(' '));
        // The same agreement again, binary both ways among it, changes nothing and asks for no answer.
        codec.decode(hex("FFFD2CFFFB00"));
        QCOMPARE(codec.takeReplies(), QByteArray());
        codec.decode(hex("FFFD00"));
        QCOMPARE(codec.takeReplies(), QByteArray());
    }

    void serverRefusesComPort()
    {
        TelnetCodec codec;
        codec.negotiation();
        codec.decode(hex("FFFE2C"));
        QVERIFY(codec.comPortRefused());
        QVERIFY(!codec.comPortAgreed());
        QCOMPARE(codec.takeReplies(), QByteArray());
    }

    // A server that asks first gets one answer, and none for its repetitions.
    void serverAsksFirst()
    {
        TelnetCodec codec;
        // No negotiation() was called, so these are requests: the first DO COM-PORT gets WILL
        // COM-PORT and the first WILL BINARY gets DO BINARY. Their repeats get nothing.
        codec.decode(hex("FFFD2CFFFB00FFFD2CFFFB00"));
        QCOMPARE(codec.takeReplies().toHex(' '), hex("FFFB2CFFFD00").toHex(' '));
        QVERIFY(codec.comPortAgreed());
        // A later WONT BINARY still gets its acknowledgement, DONT BINARY (FF FE 00).
        codec.decode(hex("FFFC00"));
        QCOMPARE(codec.takeReplies().toHex(' '), hex("FFFE00").toHex(' '));
    }

    void answersOfTheServer()
    {
        TelnetCodec codec;
        codec.negotiation();
        // Nothing has arrived yet, so there is no answer stored for SetBaudRate.
        QVERIFY(!codec.answerTo(ComPortCommand::SetBaudRate));
        // Server answers carry the request's command code plus 100. The baud-rate request sends
        // 01, so its answer comes as 0x65 (1 + 100), and 0x66, 0x67 and 0x68 answer data size,
        // parity and stop size.
        codec.decode(hex("FFFA2C650000E100FFF0 FFFA2C6608FFF0 FFFA2C6701FFF0 FFFA2C6801FFF0"));
        QCOMPARE(codec.answerTo(ComPortCommand::SetBaudRate)->toHex(' '), hex("0000E100").toHex(' '));
        QCOMPARE(codec.answerTo(ComPortCommand::SetDataSize)->toHex(' '), hex("08").toHex(' '));
        QCOMPARE(codec.answerTo(ComPortCommand::SetParity)->toHex(' '), hex("01").toHex(' '));
        QCOMPARE(codec.answerTo(ComPortCommand::SetStopSize)->toHex(' '), hex("01").toHex(' '));
        // No SetControl answer was in the input, so none may be reported.
        QVERIFY(!codec.answerTo(ComPortCommand::SetControl));
        // A value byte FF travels doubled inside the subnegotiation too.
        codec.decode(hex("FFFA2C650001FFFF00FFF0"));
        QCOMPARE(codec.answerTo(ComPortCommand::SetBaudRate)->toHex(' '), hex("0001FF00").toHex(' '));
    }

    void overrunInTheLineState_data()
    {
        QTest::addColumn<QByteArray>("notification");
        QTest::addColumn<bool>("overrun");
        // A line-state notification (0x6A) counts as an overrun when bit 0x02 is set. This holds
        // whether or not the data-ready bit 0x01 is set alongside it, as rows 02 and 03 show,
        // while 01 alone does not count.
        QTest::newRow("overrun") << hex("FFFA2C6A02FFF0") << true;
        QTest::newRow("overrun with data ready") << hex("FFFA2C6A03FFF0") << true;
        QTest::newRow("data ready only") << hex("FFFA2C6A01FFF0") << false;
        // The same bit in the modem-state notification (0x6B), or under another option (18 instead
        // of 2C), is not an overrun.
        QTest::newRow("a modem state") << hex("FFFA2C6B02FFF0") << false;
        QTest::newRow("another option's subnegotiation") << hex("FFFA186A02FFF0") << false;
    }
    void overrunInTheLineState()
    {
        QFETCH(QByteArray, notification);
        QFETCH(bool, overrun);
        TelnetCodec codec;
        codec.decode(notification);
        QCOMPARE(codec.takeOverrun(), overrun);
        // takeOverrun resets the flag when it reports it, so a second call finds nothing.
        QVERIFY(!codec.takeOverrun());
    }

    // A subnegotiation that never ends must not grow without bound, and the data after a late
    // end still comes through.
    void endlessSubnegotiation()
    {
        TelnetCodec codec;
        // An unterminated subnegotiation of 100000 value bytes produces no data. The codec must
        // also not keep all of it.
        QCOMPARE(codec.decode(hex("FFFA2C65") + QByteArray(100000, '\x01')), QByteArray());
        QCOMPARE(codec.decode(hex("FFF04142")), hex("4142"));
        // The oversized subnegotiation was cut off, so it must not leave a stored baud-rate answer
        // behind.
        QVERIFY(!codec.answerTo(ComPortCommand::SetBaudRate)); // cut off: no trustworthy answer
    }
};

// TelnetCodec is exercised without an event loop, so no application object is created.
QTEST_APPLESS_MAIN(TelnetCodecTest)
#include "test_telnetcodec.moc"
