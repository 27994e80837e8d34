// The panel's fixed waits as the board and the operator meet them: whatever the panel does inside
// the reply wait, the reply is read once, 100 ms after the request was handed to the line; and the
// refresh's box comes no sooner than 50 ms after the reply was read.
//
// Every time is taken on the panel's own thread, on the monotonic clock the panel's waits run on,
// at moments that bracket the hand-over: the reading may come no sooner than 100 ms after a moment
// known to lie before it (no allowance: the panel's sleep cannot end early), and, for the reading
// that came soonest, no later than 100 ms plus a loaded machine's lateness after the link said the
// bytes were handed over. The
// board's thread, which notes a request only when a busy machine lets it run, is no clock here.
#include "tests/support/boxanswerer.h"
#include "common/exchangelog.h"
#include "tests/support/expectedtexts.h"
#include "tests/support/monotonicclock.h"
#include "tests/support/panelfixture.h"
#include "link/pioexchange.h"
#include "panel/wrappingbutton.h"

#include <QLabel>
#include <QTemporaryDir>

#include <functional>

#include <chrono>
#include <limits>
#include <thread>

using namespace std::chrono_literals;

namespace {

// The board's timing, as the test knows it: the panel reads a reply 100 ms after it handed the
// request to the line, and after a refresh's reply lets the inputs settle for 50 ms before it
// says they were read. A full reply is eight bytes.
constexpr std::chrono::nanoseconds ReplyWait = 100ms;
constexpr std::chrono::nanoseconds SettlingWait = 50ms;
constexpr qsizetype FullReplyBytes = 8;

// How late a loaded two-core machine may wake the panel from its wait and let it read (48 ms
// were seen with compilers and two busy loops beside the test). Below the 100 ms of a wait, so
// that a wait counted from the end of the work that outlasts it (230 ms instead of 130 ms) or a
// wait twice as long still shows up.
constexpr std::chrono::nanoseconds LateAllowance = 80ms;

double milliseconds(long long ns)
{
    return double(ns) / 1e6;
}

// The moments around each exchange, on the monotonic clock, taken on the panel's thread:
// - before: the latest moment known to come before the request was handed over (marked by the
//   test before it starts an exchange or presses a button, and at each reading, which comes
//   before any later request);
// - handedOver: when the link said it had handed the request to the device (just after it did);
// - read: when the reply was read.
class ExchangeTimes : public QObject
{
public:
    explicit ExchangeTimes(const SerialLink &link)
    {
        mark();
        connect(&link, &SerialLink::requestWritten, this, [this] {
            before.push_back(m_lastMark);
            handedOver.push_back(monotonicNs());
        });
        connect(&link, &SerialLink::replyRead, this, [this](const QByteArray &bytes) {
            read.push_back(monotonicNs());
            sizes.push_back(bytes.size());
            mark();
        });
    }
    // Nothing of the next request has been handed over yet.
    void mark() { m_lastMark = monotonicNs(); }

    std::vector<long long> before;
    std::vector<long long> handedOver;
    std::vector<long long> read;
    std::vector<qsizetype> sizes;

private:
    long long m_lastMark = 0;
};

// Each request reached the board, and its reply was read once, full, ReplyWait after the request
// was handed to the line (plus `work` done in the wait that outlasts it).
void verifyReadWhenDue(const SimulatedBoard &board, const ExchangeTimes &times, std::size_t exchanges,
                       std::chrono::nanoseconds work = 0ns)
{
    QCOMPARE(board.requests().size(), exchanges);
    QCOMPARE(times.handedOver.size(), exchanges);
    QCOMPARE(times.read.size(), exchanges);
    const long long due = std::max(ReplyWait, work).count();
    long long earliest = std::numeric_limits<long long>::max();
    for (std::size_t i = 0; i < exchanges; ++i) {
        const long long sinceBefore = times.read[i] - times.before[i];
        const long long sinceHandedOver = times.read[i] - times.handedOver[i];
        QVERIFY2(sinceBefore >= due,
                 qPrintable(QStringLiteral("reply %1 read %2 ms after a moment before its request")
                                .arg(i)
                                .arg(milliseconds(sinceBefore))));
        earliest = std::min(earliest, sinceHandedOver);
        QCOMPARE(times.sizes[i], FullReplyBytes);
    }
    // A wait counted from the wrong moment is late at every exchange; a loaded machine wakes the
    // panel late now and then. The exchange read soonest tells which.
    QVERIFY2(earliest < due + LateAllowance.count(),
             qPrintable(QStringLiteral("every reply read at least %1 ms after its request was handed over").arg(milliseconds(earliest))));
}

// The box came no sooner than the settling wait after the reply was read.
void verifySettled(const SeenBox &box, long long replyReadNs)
{
    QVERIFY2(box.shownNs - replyReadNs >= SettlingWait.count(),
             qPrintable(QStringLiteral("the box came %1 ms after the reply was read").arg(milliseconds(box.shownNs - replyReadNs))));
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
        link.setOpen(true); // opening is no part of an exchange's wait
        ExchangeTimes times(link);
        int waits = 0;
        connect(&link, &SerialLink::waitingForReply, this, [&] {
            ++waits;
            std::this_thread::sleep_for(std::chrono::milliseconds(workInWaitMs));
        });
        const std::size_t exchanges = 5;
        for (std::size_t i = 0; i < exchanges; ++i) {
            times.mark();
            exchange(link, PioRequest::allOff());
        }
        QCOMPARE(waits, int(exchanges));
        // Work that outlasts the wait leaves none of it: the reply is read as soon as the work is
        // done, and still only once.
        verifyReadWhenDue(*fixture.board, times, exchanges, std::chrono::milliseconds(workInWaitMs));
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
        std::unique_ptr<ExchangeTimes> times;
        // A box open on the screen comes before any request that its OK lets go on.
        BoxAnswerer answerer([&](const SeenBox &, int) {
            if (times)
                times->mark();
        });
        Form1 &form = panel.make();
        QTemporaryDir logFolder;
        ExchangeLog log;
        QVERIFY(log.open(logFolder.filePath(QStringLiteral("exchanges.log"))));
        form.setExchangeLog(&log);
        form.start();
        times = std::make_unique<ExchangeTimes>(*panel.link);

        times->mark();
        if (press == QStringLiteral("refresh"))
            QTest::mouseClick(form.refreshButton(), Qt::LeftButton);
        else
            QTest::mouseClick(panel.button(qPrintable(press)), Qt::LeftButton);

        QCOMPARE(answerer.texts(), boxTexts);
        verifyReadWhenDue(*panel.board.board, *times, std::size_t(exchanges));
        if (press == QStringLiteral("refresh"))
            verifySettled(answerer.boxes.at(0), times->read.at(0));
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
        ExchangeTimes times(*panel.link);
        QTest::mouseClick(form.refreshButton(), Qt::LeftButton);
        QCOMPARE(answerer.boxes.size(), 1);
        QCOMPARE(answerer.boxes.at(0).title, Expected::GeneralFailureTitle);
        QVERIFY(answerer.boxes.at(0).text.endsWith(Expected::failureNumberSuffix(9)));
        QCOMPARE(times.read.size(), std::size_t(1));
        verifySettled(answerer.boxes.at(0), times.read.at(0));
    }
};

QTEST_MAIN(FixedWaitsTest)
#include "test_fixedwaits.moc"
