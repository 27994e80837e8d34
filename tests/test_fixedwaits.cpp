// The panel's fixed waits as the board and the operator meet them: whatever the panel does inside
// the reply wait, the reply is read once, when the wait has passed since the request reached the
// line (the board's clock notes when the request came); and the refresh's box comes no sooner than
// the settling wait after the reply was read.
#include "tests/support/boxanswerer.h"
#include "common/exchangelog.h"
#include "tests/support/expectedtexts.h"
#include "commands/inputrefresh.h"
#include "tests/support/panelfixture.h"
#include "link/pioexchange.h"
#include "panel/wrappingbutton.h"

#include <QLabel>
#include <QTemporaryDir>

#include <functional>

#include <chrono>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Where the board's reader thread notes a request a little after it was written, and a loaded
// machine wakes a sleeper late: a reading may come this much before or after its time.
constexpr auto EarlyAllowance = 5ms;
constexpr auto LateAllowance = 20ms;

// The moment of every reading of the reply, on the clock the board notes its requests with.
class ReadingTimes : public QObject
{
public:
    explicit ReadingTimes(const SerialLink &link)
    {
        connect(&link, &SerialLink::replyRead, this, [this](const QByteArray &bytes) {
            at.push_back(std::chrono::system_clock::now());
            monotonic.push_back(monotonicNs());
            sizes.push_back(bytes.size());
        });
    }
    std::vector<std::chrono::system_clock::time_point> at;
    std::vector<long long> monotonic;
    std::vector<qsizetype> sizes;
};

// Each request's reply was read once, full, ReplyWaitMs after the board received the request.
void verifyReadWhenDue(const SimulatedBoard &board, const ReadingTimes &readings, std::size_t exchanges)
{
    const std::vector<BoardRequest> requests = board.requests();
    QCOMPARE(requests.size(), exchanges);
    QCOMPARE(readings.at.size(), exchanges);
    for (std::size_t i = 0; i < exchanges; ++i) {
        const auto after = std::chrono::duration_cast<std::chrono::microseconds>(readings.at[i] - requests[i].receivedAt);
        const auto due = std::chrono::milliseconds(PioProtocol::ReplyWaitMs);
        QVERIFY2(after >= due - EarlyAllowance && after < due + LateAllowance,
                 qPrintable(QStringLiteral("reply %1 read %2 ms after its request").arg(i).arg(double(after.count()) / 1000.0)));
        QCOMPARE(readings.sizes[i], qsizetype(PioProtocol::FullReplyBytes));
    }
}

// Calls back at each paint of a widget, as it is about to paint.
class PaintSpy : public QObject
{
public:
    PaintSpy(QWidget *widget, std::function<void()> painted) : m_painted(std::move(painted))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            m_painted();
        return false;
    }

private:
    std::function<void()> m_painted;
};

} // namespace

class FixedWaitsTest : public QObject
{
    Q_OBJECT

private slots:
    // The link's followers (the status area, the window's next box, the log) work inside the
    // wait; work that takes long must not push the reading back.
    void replyIsReadOnceWhenTheWaitIsOver_data()
    {
        QTest::addColumn<int>("workInWaitMs");
        QTest::newRow("nothing done in the wait") << 0;
        QTest::newRow("30 ms of work in the wait") << 30;
        QTest::newRow("work that outlasts the wait") << 130;
    }
    void replyIsReadOnceWhenTheWaitIsOver()
    {
        QFETCH(int, workInWaitMs);
        BoardFixture fixture;
        SerialLink link(fixture.portNamer());
        link.setPort(PortChoice::number(BoardFixture::BoardPort));
        ReadingTimes readings(link);
        int waits = 0;
        connect(&link, &SerialLink::waitingForReply, this, [&] {
            ++waits;
            std::this_thread::sleep_for(std::chrono::milliseconds(workInWaitMs));
        });
        const std::size_t exchanges = 3;
        for (std::size_t i = 0; i < exchanges; ++i)
            exchange(link, PioRequest::allOff());
        QCOMPARE(waits, int(exchanges));
        if (workInWaitMs < PioProtocol::ReplyWaitMs) {
            verifyReadWhenDue(*fixture.board, readings, exchanges);
        } else {
            // No wait is left: the reply is read as soon as the work is done, and still only once.
            QCOMPARE(readings.at.size(), exchanges);
            const auto after = readings.at[0] - fixture.board->requests().at(0).receivedAt;
            QVERIFY(after >= std::chrono::milliseconds(workInWaitMs) - EarlyAllowance);
        }
    }

    // The real window with its log: a refresh and a pulse, each reply read when it is due, and the
    // refresh's box no sooner than the settling wait after its reply was read.
    void windowReadsRepliesWhenDueAndTheRefreshBoxWaitsForTheSettling_data()
    {
        QTest::addColumn<QString>("press");
        QTest::addColumn<int>("exchanges");
        QTest::addColumn<QStringList>("boxTexts");
        QTest::newRow("refresh") << QStringLiteral("refresh") << 1 << QStringList{Expected::RefreshDone};
        QTest::newRow("pulse B5") << QStringLiteral("B5") << 2
                                  << QStringList{QStringLiteral("33 0 0 0 124 0 32 0 0 0 128 0 0 0 0"),
                                                 QStringLiteral("33 0 0 0 124 0 0 0 0 0 0 0 0 0 0"),
                                                 Expected::pulseDone("B5")};
    }
    void windowReadsRepliesWhenDueAndTheRefreshBoxWaitsForTheSettling()
    {
        QFETCH(QString, press);
        QFETCH(int, exchanges);
        QFETCH(QStringList, boxTexts);
        PanelFixture panel;
        panel.board.board->setInputs({0x21, 0x00, 0x7c});
        BoxAnswerer answerer;
        Form1 &form = panel.make();
        QTemporaryDir logFolder;
        ExchangeLog log;
        QVERIFY(log.open(logFolder.filePath(QStringLiteral("exchanges.log"))));
        form.setExchangeLog(&log);
        form.start();
        ReadingTimes readings(*panel.link);

        if (press == QStringLiteral("refresh"))
            QTest::mouseClick(form.refreshButton(), Qt::LeftButton);
        else
            QTest::mouseClick(panel.button(qPrintable(press)), Qt::LeftButton);

        QCOMPARE(answerer.texts(), boxTexts);
        verifyReadWhenDue(*panel.board.board, readings, std::size_t(exchanges));
        if (press == QStringLiteral("refresh")) {
            const long long settledNs = readings.monotonic.at(0) + 50 * 1000000LL;
            QVERIFY2(answerer.boxes.at(0).shownNs >= settledNs,
                     qPrintable(QStringLiteral("the box came %1 ms after the reply was read")
                                    .arg(double(answerer.boxes.at(0).shownNs - readings.monotonic.at(0)) / 1e6)));
        }
    }

    // While it waits for the reply, the status area shows the request on screen: its text is
    // painted with the request's line before the reply is read.
    void statusAreaPaintsTheRequestInsideTheWait()
    {
        PanelFixture panel;
        BoxAnswerer answerer;
        Form1 &form = panel.start();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto *text = form.statusArea()->findChild<QLabel *>();
        QVERIFY(text);
        bool waiting = false;
        QStringList paintedWhileWaiting;
        PaintSpy spy(text, [&] {
            if (waiting)
                paintedWhileWaiting << text->text();
        });
        connect(panel.link.get(), &SerialLink::requestWritten, this, [&] { waiting = true; });
        connect(panel.link.get(), &SerialLink::replyRead, this, [&] { waiting = false; });
        QTest::mouseClick(form.refreshButton(), Qt::LeftButton);
        QCOMPARE(answerer.texts(), QStringList{Expected::RefreshDone});
        QCOMPARE(paintedWhileWaiting.size(), 1);
        QVERIFY2(paintedWhileWaiting.first().contains(Expected::statusLastRequest(QStringLiteral("01 3F 3F FC 00 00 00"))),
                 qPrintable(paintedWhileWaiting.first()));
    }

    // The box that a reply will fill is made, its window included, before the reply is read:
    // for each of a pulse's two replies, though the first reply's box lost its window when it
    // was answered.
    void replyBoxIsMadeInsideTheWait()
    {
        PanelFixture panel;
        BoxAnswerer answerer;
        Form1 &form = panel.start();
        QList<bool> boxReadyAtReading;
        connect(panel.link.get(), &SerialLink::replyRead, this, [&] {
            bool ready = false;
            for (const QMessageBox *box : form.findChildren<QMessageBox *>(Qt::FindDirectChildrenOnly))
                ready = ready || (!box->isVisible() && box->testAttribute(Qt::WA_WState_Created));
            boxReadyAtReading << ready;
        });
        QTest::mouseClick(panel.button("B5"), Qt::LeftButton);
        QCOMPARE(answerer.boxes.size(), 3);
        QCOMPARE(boxReadyAtReading, (QList<bool>{true, true}));
    }

    // A reply too short for the refresh fails it with error 9, and the error too waits for the
    // settling, as the confirmation would.
    void refreshErrorComesAfterTheSettling()
    {
        PanelFixture panel;
        panel.board.board->setReplyLength(2);
        BoxAnswerer answerer;
        Form1 &form = panel.start();
        ReadingTimes readings(*panel.link);
        QTest::mouseClick(form.refreshButton(), Qt::LeftButton);
        QCOMPARE(answerer.boxes.size(), 1);
        QCOMPARE(answerer.boxes.at(0).title, Expected::GeneralFailureTitle);
        QVERIFY(answerer.boxes.at(0).text.endsWith(QStringLiteral("(Nr. 9)")));
        QVERIFY(answerer.boxes.at(0).shownNs >= readings.monotonic.at(0) + 50 * 1000000LL);
    }
};

QTEST_MAIN(FixedWaitsTest)
#include "test_fixedwaits.moc"
