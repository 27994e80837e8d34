// The simulated board's side of the line: what it takes as a request and what it answers, with
// the panel's own link writing to it over the pty.
#include "boardfixture.h"
#include "seriallink.h"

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
        link.setPortNumber(BoardFixture::BoardPort);
        link.setOpen(true);
        for (const QByteArray &bytes : writes) {
            link.writeOutput(bytes);
            QThread::msleep(20);
        }
        fixture.board->waitForRequests(int(requests.size()), 500ms);
        QTest::qWait(50);
        QCOMPARE(requestBytes(*fixture.board), requests);
        QCOMPARE(fixture.board->latches(), requests.isEmpty() ? QByteArray(3, '\0') : requests.last().mid(4));
    }

    void repliesWithInputsLatchesAndStatus()
    {
        BoardFixture fixture;
        fixture.board->setInputs({0x21, 0x02, 0x7c});
        SerialLink link(fixture.portNamer());
        link.setPortNumber(BoardFixture::BoardPort);
        link.setOpen(true);
        link.writeOutput(QByteArray::fromHex("013F3FFC001084"));
        QThread::msleep(100);
        const QByteArray reply = link.readInput();
        QCOMPARE(reply.size(), 8);
        QCOMPARE(reply.left(6), QByteArray::fromHex("21027C001084"));
    }
};

QTEST_GUILESS_MAIN(SimulatedBoardTest)
#include "test_simulatedboard.moc"
