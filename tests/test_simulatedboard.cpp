// The simulated board's side of the line: what it takes as a request and what it answers, with
// the panel's own link writing to it over the pty.
#include "tests/support/boardfixture.h"
#include "link/seriallink.h"

#include <QTest>
#include <QThread>

using namespace std::chrono_literals;

class SimulatedBoardTest : public QObject
{
    Q_OBJECT

private slots:
    // Bytes that are no request (line noise, a half request cut off) are skipped up to the next
    // 01 3F 3F FC; a request may arrive in pieces.
    void findsRequestsAmongOtherBytes_data()
    {
        QTest::addColumn<QList<QByteArray>>("writes");
        QTest::addColumn<QList<QByteArray>>("requests");
        const QByteArray b5 = QByteArray::fromHex("013F3FFC200080");
        const QByteArray off = QByteArray::fromHex("013F3FFC000000");
        QTest::newRow("clean") << QList<QByteArray>{b5} << QList<QByteArray>{b5};
        QTest::newRow("noise first") << QList<QByteArray>{QByteArray::fromHex("55AA01") + b5} << QList<QByteArray>{b5};
        QTest::newRow("cut-off request first") << QList<QByteArray>{QByteArray::fromHex("013F3F") + off} << QList<QByteArray>{off};
        QTest::newRow("in pieces") << QList<QByteArray>{b5.left(3), b5.mid(3, 2), b5.mid(5)} << QList<QByteArray>{b5};
        QTest::newRow("two in one write") << QList<QByteArray>{b5 + QByteArray::fromHex("FF") + off} << QList<QByteArray>{b5, off};
        QTest::newRow("noise only") << QList<QByteArray>{QByteArray::fromHex("0102030405060708")} << QList<QByteArray>{};
    }
    void findsRequestsAmongOtherBytes()
    {
        QFETCH(QList<QByteArray>, writes);
        QFETCH(QList<QByteArray>, requests);
        BoardFixture fixture;
        SerialLink link(fixture.portNamer());
        link.setPort(PortChoice::number(BoardFixture::BoardPort));
        link.setOpen(true);
        for (const QByteArray &bytes : writes) {
            link.writeOutput(bytes);
            QThread::msleep(20); // each write reaches the board as a piece of its own
        }
        QVERIFY(fixture.board->waitForRequests(int(requests.size()), 10s));
        QCOMPARE(fixture.board->latches(), requests.isEmpty() ? QByteArray(3, '\0') : requests.last().mid(4));
        // Once a request of the test's own has come through after them, all the bytes have: none
        // of them was taken for another request.
        QCOMPARE(requestsTakenInSoFar(*fixture.board), requests);
    }

    // How the tests know that all a program wrote has come through: a request of their own,
    // written after it. What came before is listed, the test's own request is not.
    void requestsTakenInSoFarListsAllButTheTestsOwn()
    {
        BoardFixture fixture;
        SerialLink link(fixture.portNamer());
        link.setPort(PortChoice::number(BoardFixture::BoardPort));
        link.setOpen(true);
        const QByteArray b5 = QByteArray::fromHex("013F3FFC200080");
        const QByteArray off = QByteArray::fromHex("013F3FFC000000");
        link.writeOutput(b5);
        link.writeOutput(off);
        QCOMPARE(requestsTakenInSoFar(*fixture.board), (QList<QByteArray>{b5, off}));
        QCOMPARE(fixture.board->requestCount(), 3); // the test's own came in after them
        link.writeOutput(b5);
        QCOMPARE(requestsTakenInSoFar(*fixture.board), (QList<QByteArray>{b5, off, b5}));
        QCOMPARE(fixture.board->requestCount(), 5);
    }

    void repliesWithInputsLatchesAndStatus()
    {
        BoardFixture fixture;
        fixture.board->setInputs({0x21, 0x02, 0x7c});
        SerialLink link(fixture.portNamer());
        link.setPort(PortChoice::number(BoardFixture::BoardPort));
        link.setOpen(true);
        link.writeOutput(QByteArray::fromHex("013F3FFC001084"));
        link.waitSinceRequestFor(8, 10s);
        const QByteArray reply = link.readInput();
        QCOMPARE(reply.size(), 8);
        QCOMPARE(reply.left(6), QByteArray::fromHex("21027C001084"));
    }

    // A jig's loopback cables: a wired input reads what its output latch holds, the other inputs
    // stay as set; with a settling time the input follows only that long after the change.
    void wiredInputsFollowTheirOutputs_data()
    {
        QTest::addColumn<QString>("wiring");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("inputs"); // B, C and D of the reply
        // Inputs as set: B=0x01, C=0x80, D=0x00.
        QTest::newRow("B5 to C0, on") << "B5=C0,B4=C1" << QByteArray::fromHex("013F3FFC200000") << QByteArray::fromHex("018100");
        QTest::newRow("B4 to C1, on") << "B5=C0,B4=C1" << QByteArray::fromHex("013F3FFC100000") << QByteArray::fromHex("018200");
        QTest::newRow("an input set, its output off") << "C3=B0" << QByteArray::fromHex("013F3FFC000000") << QByteArray::fromHex("008000");
        QTest::newRow("D to D") << "D3=D6, D2=D7" << QByteArray::fromHex("013F3FFC000088") << QByteArray::fromHex("018040");
    }
    void wiredInputsFollowTheirOutputs()
    {
        QFETCH(QString, wiring);
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, inputs);
        BoardFixture fixture;
        fixture.board->setInputs({0x01, 0x80, 0x00});
        const auto wires = parseBoardWiring(wiring);
        QVERIFY(wires);
        fixture.board->setWiring(*wires);
        SerialLink link(fixture.portNamer());
        link.setPort(PortChoice::number(BoardFixture::BoardPort));
        link.setOpen(true);
        link.writeOutput(request);
        link.waitSinceRequestFor(8, 10s);
        QCOMPARE(link.readInput().left(3), inputs);
    }

    void wiredInputSettlesLate()
    {
        BoardFixture fixture;
        fixture.board->setWiring(*parseBoardWiring("B5=C0"), 250ms);
        SerialLink link(fixture.portNamer());
        link.setPort(PortChoice::number(BoardFixture::BoardPort));
        link.setOpen(true);
        const QByteArray on = QByteArray::fromHex("013F3FFC200000");
        // The same outputs sent again do not start the settling anew.
        QStringList seen;
        for (int k = 0; k < 5; ++k) {
            link.writeOutput(on);
            link.waitSinceRequestFor(8, 10s); // the reply is in
            link.waitSinceRequest(100ms);     // and the next request goes 100 ms after this one
            seen << QString::fromLatin1(link.readInput().mid(1, 1).toHex());
        }
        // Requests 100 ms apart: the first two come before the input settles, the last well after,
        // and once it has followed it stays.
        QCOMPARE(seen.mid(0, 2), (QStringList{"00", "00"}));
        QCOMPARE(seen.last(), QStringLiteral("01"));
        QVERIFY2(!seen.join(' ').contains("01 00"), qPrintable(seen.join(' ')));
    }

    void wiringAsWritten_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("two wires") << "B5=C0,B4=C1" << true;
        QTest::newRow("bit 7") << "D7=B0" << true;
        QTest::newRow("bit 8") << "B8=C0" << false;
        QTest::newRow("port A") << "A1=C0" << false;
        QTest::newRow("one side") << "B5" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("lower case") << "b5=c0" << false;
    }
    void wiringAsWritten()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const auto wiring = parseBoardWiring(text);
        QCOMPARE(wiring.has_value(), valid);
        if (text == QLatin1String("B5=C0,B4=C1"))
            QCOMPARE(*wiring, (std::vector<BoardWire>{{'B', 5, 'C', 0}, {'B', 4, 'C', 1}}));
    }
};

QTEST_GUILESS_MAIN(SimulatedBoardTest)
#include "test_simulatedboard.moc"
