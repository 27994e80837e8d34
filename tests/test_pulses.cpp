// The five output pulses, pressed on the real window, on a simulated board over its pty.
#include "tests/support/boxanswerer.h"
#include "tests/support/expectedtexts.h"
#include "panel/linkstatusarea.h"
#include "tests/support/panelfixture.h"
#include "panel/wrappingbutton.h"

#include <QRegularExpression>

using namespace std::chrono_literals;

namespace {
using Expected::OfflineText;
const QByteArray OffRequest = QByteArray::fromHex("013F3FFC000000");
} // namespace

class PulseTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<PanelFixture> panel;
    SimulatedBoard &board() { return *panel->board.board; }

private slots:
    void init() { panel = std::make_unique<PanelFixture>(); }
    void cleanup() { panel.reset(); }

    void pulseOfB5ShowsBothRepliesAndConfirms()
    {
        board().setInputs({0x21, 0x00, 0x7c});
        int requestsWhileFirstReplyOpen = -1;
        BoxAnswerer answerer([&](const SeenBox &, int number) {
            if (number == 1) {
                QTest::qWait(150); // the off-request must wait for OK however long the box stays
                requestsWhileFirstReplyOpen = board().requestCount();
            }
        });
        Form1 &form = panel->start();
        QTest::mouseClick(panel->button("B5"), Qt::LeftButton);

        QCOMPARE(answerer.texts(), (QStringList{
                                       QStringLiteral("33 0 0 0 124 0 32 0 0 0 128 0 0 0 0"),
                                       QStringLiteral("33 0 0 0 124 0 0 0 0 0 0 0 0 0 0"),
                                       Expected::pulseDone("B5"),
                                   }));
        for (const SeenBox &box : answerer.boxes) {
            QCOMPARE(box.title, Expected::PanelTitle);
            QCOMPARE(box.icon, QMessageBox::NoIcon);
            QVERIFY(box.onlyOk);
        }
        QCOMPARE(requestsWhileFirstReplyOpen, 1);
        QCOMPARE(requestBytes(board()), (QList<QByteArray>{QByteArray::fromHex("013F3FFC200080"), OffRequest}));
        QVERIFY(form.link().isOpen());
        QCOMPARE(board().latches(), QByteArray(3, '\0'));
        QCOMPARE(statusLine(form, "Letzte Anfrage"), Expected::statusLastRequest("01 3F 3F FC 00 00 00"));
        QCOMPARE(statusLine(form, "Letzte Antwort"), Expected::statusLastReply("21 00 7C 00 00 00 00 00"));
    }

    void everyPulseSendsItsOwnOnRequest_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QByteArray>("onRequest");
        QTest::newRow("B5") << "B5" << QByteArray::fromHex("013F3FFC200080");
        QTest::newRow("C4") << "C4" << QByteArray::fromHex("013F3FFC001080");
        QTest::newRow("C5") << "C5" << QByteArray::fromHex("013F3FFC002080");
        QTest::newRow("D2") << "D2" << QByteArray::fromHex("013F3FFC000084");
        QTest::newRow("D3") << "D3" << QByteArray::fromHex("013F3FFC000088");
    }
    void everyPulseSendsItsOwnOnRequest()
    {
        QFETCH(QString, channel);
        QFETCH(QByteArray, onRequest);
        QStringList latchesSeen;
        BoxAnswerer answerer([&](const SeenBox &box, int) { latchesSeen << box.text.section(' ', 6, 11); });
        panel->start();
        QTest::mouseClick(panel->button(qPrintable(channel)), Qt::LeftButton);
        QCOMPARE(requestBytes(board()), (QList<QByteArray>{onRequest, OffRequest}));
        QCOMPARE(answerer.boxes.size(), 3);
        QCOMPARE(answerer.boxes.last().text, Expected::pulseDone(channel));
        // the board's reply to the on-request carries the latches that request set
        const QString expectedLatches = QStringLiteral("%1 0 %2 0 %3 0").arg(quint8(onRequest[4])).arg(quint8(onRequest[5])).arg(quint8(onRequest[6]));
        QCOMPARE(latchesSeen.first(), expectedLatches);
    }

    void shortFirstReplyEndsThePulseWithoutOffRequest()
    {
        board().setReplyLength(7); // 14 elements
        BoxAnswerer answerer;
        Form1 &form = panel->start();
        QTest::mouseClick(panel->button("D2"), Qt::LeftButton);
        QCOMPARE(answerer.boxes.size(), 1);
        const SeenBox box = answerer.boxes.first();
        QCOMPARE(box.title, Expected::GeneralFailureTitle);
        QCOMPARE(box.icon, QMessageBox::Warning);
        QVERIFY2(box.text.endsWith(Expected::failureNumberSuffix(9)), qPrintable(box.text));
        QVERIFY(!form.link().isOpen());
        QCOMPARE(board().latches(), QByteArray::fromHex("000084")); // the output stays on
        // and no off-request was on its way: once the test's own request has come through, all has
        QCOMPARE(requestsTakenInSoFar(board()), QList<QByteArray>{QByteArray::fromHex("013F3FFC000084")});
    }

    void shortSecondReplyComesAfterTheOffRequest()
    {
        board().setReplyScript([](int number, const QByteArray &) -> std::optional<QByteArray> {
            if (number == 1)
                return QByteArray(7, '\x01');
            return std::nullopt;
        });
        BoxAnswerer answerer;
        Form1 &form = panel->start();
        QTest::mouseClick(panel->button("C5"), Qt::LeftButton);
        QCOMPARE(answerer.boxes.size(), 2);
        QCOMPARE(answerer.boxes.at(0).title, Expected::PanelTitle);
        QCOMPARE(answerer.boxes.at(1).title, Expected::GeneralFailureTitle);
        QVERIFY(answerer.boxes.at(1).text.endsWith(Expected::failureNumberSuffix(9)));
        QCOMPARE(requestBytes(board()), (QList<QByteArray>{QByteArray::fromHex("013F3FFC002080"), OffRequest}));
        QVERIFY(!form.link().isOpen());

        // the next command opens the link again
        board().setReplyScript({});
        QTest::mouseClick(panel->button("C5"), Qt::LeftButton);
        QCOMPARE(answerer.boxes.last().text, Expected::pulseDone("C5"));
    }

    void lateBytesLeadTheNextReply()
    {
        // The board answers the on-request at once and sends four bytes more 150 ms later, after
        // the panel has read and while the operator still looks at the first reply: they stand
        // at the start of the off-request's reply.
        board().setInputs({0x01, 0x02, 0x03});
        board().setReplyScript([this](int number, const QByteArray &) -> std::optional<QByteArray> {
            if (number == 0)
                board().sendUnsolicited(QByteArray::fromHex("F1F2F3F4"), 150ms);
            return std::nullopt;
        });
        BoxAnswerer answerer([](const SeenBox &, int number) {
            if (number == 1)
                QTest::qWait(200);
        });
        panel->start();
        QTest::mouseClick(panel->button("B5"), Qt::LeftButton);
        QCOMPARE(answerer.boxes.size(), 3);
        QCOMPARE(answerer.boxes.at(0).text, QStringLiteral("1 0 2 0 3 0 32 0 0 0 128 0 0 0 0"));
        QCOMPARE(answerer.boxes.at(1).text, QStringLiteral("241 0 242 0 243 0 244 0 1 0 2 0 3 0 0"));
    }

    // From a pulse that failed after its on-request until a request with the data bytes 0, 0, 0
    // reaches the board, the status area names the output that may still be on.
    void statusAreaWarnsOfAnOutputLeftOn()
    {
        // The status area's other lines are the port's; a warning names an output.
        const auto warnings = [this] {
            return panel->form->statusArea()->statusText().split('\n').filter(QRegularExpression(QStringLiteral("^Ausgang ")));
        };
        QStringList statusDuringBoxes;
        BoxAnswerer answerer([&](const SeenBox &, int) { statusDuringBoxes << warnings().join('|'); });
        Form1 &form = panel->start();

        QTest::mouseClick(panel->button("B5"), Qt::LeftButton); // a whole pulse leaves nothing on
        QCOMPARE(answerer.boxes.size(), 3);
        QCOMPARE(warnings(), QStringList());
        QCOMPARE(statusDuringBoxes, (QStringList{"", "", ""})); // the pulse's own on-request is no warning

        board().setReplyLength(2); // the first reply is too short: no off-request
        QTest::mouseClick(panel->button("B5"), Qt::LeftButton);
        QCOMPARE(answerer.boxes.last().title, Expected::GeneralFailureTitle);
        QCOMPARE(warnings(), QStringList{Expected::outputMaybeOn("B5")});

        board().unplug(); // an offline command reaches nothing: the warning stays
        QTest::mouseClick(form.refreshButton(), Qt::LeftButton);
        QCOMPARE(answerer.boxes.last().text, OfflineText);
        QCOMPARE(warnings(), QStringList{Expected::outputMaybeOn("B5")});

        board().plugIn(); // another pulse's on-request replaces B5's, and fails again
        QTest::mouseClick(panel->button("D3"), Qt::LeftButton);
        QCOMPARE(warnings(), QStringList{Expected::outputMaybeOn("D3")});
        QCOMPARE(board().latches(), QByteArray::fromHex("000088"));

        board().setReplyLength(SimulatedBoard::DefaultReplyLength); // a refresh sends 0, 0, 0
        QTest::mouseClick(form.refreshButton(), Qt::LeftButton);
        QCOMPARE(answerer.boxes.last().text, Expected::RefreshDone);
        QCOMPARE(warnings(), QStringList());
        QCOMPARE(board().latches(), QByteArray(3, '\0'));
    }

    void pulsesLeaveEveryFaceAsItWas()
    {
        board().setInputs({0x3f, 0x21, 0x7c});
        BoxAnswerer answerer;
        Form1 &form = panel->start();
        QTest::mouseClick(form.refreshButton(), Qt::LeftButton);
        const QStringList painted = darkChannels(form);
        QCOMPARE(painted.size(), 13);
        for (const char *channel : {"B5", "C4", "C5", "D2", "D3"}) {
            QTest::mouseClick(panel->button(channel), Qt::LeftButton);
            QCOMPARE(answerer.boxes.last().text, Expected::pulseDone(channel));
            QCOMPARE(darkChannels(form), painted);
        }
    }
};

QTEST_MAIN(PulseTest)
#include "test_pulses.moc"
