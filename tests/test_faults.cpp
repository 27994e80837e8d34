// What the panel does when the board or the line misbehaves: every case below is one fault,
// the command it hits, the boxes the operator must see, what reached the board, which faces are
// dark afterwards, and a check that the next command works once the fault is gone. All of it
// through the real window, the real link and a real pty.
#include "tests/support/boxanswerer.h"
#include "tests/support/cputime.h"
#include "tests/support/expectedtexts.h"
#include "tests/support/panelfixture.h"
#include "tests/support/processstate.h"
#include "panel/wrappingbutton.h"

#include <QProcess>
#include <QRegularExpression>

using namespace std::chrono_literals;

namespace {

// A box as "title|text", the text as a regular expression for the whole of it.
QString box(const QString &title, const QString &textPattern)
{
    return title + QLatin1Char('|') + textPattern;
}
QString plainBox(const QString &title, const QString &text)
{
    return box(title, QRegularExpression::escape(text));
}

// Any device in the text: the text made for a stand-in, whose place takes anything.
QString anyDevice(const QString &text)
{
    const QStringList around = text.split(QStringLiteral("\x01"));
    return QRegularExpression::escape(around.at(0)) + QStringLiteral(".*") + QRegularExpression::escape(around.at(1));
}

const QString Offline = plainBox(Expected::PanelTitle, Expected::OfflineText);
const QString ErrorNine = box(Expected::GeneralFailureTitle,
                              QStringLiteral(".*") + QRegularExpression::escape(Expected::failureNumberSuffix(9)));
const QString ReadFailed = box(Expected::GeneralFailureTitle, anyDevice(Expected::readFailed(QStringLiteral("\x01")))
                                                                 + QRegularExpression::escape(Expected::failureNumberSuffix(8020)));
const QString DataLoss = plainBox(Expected::PanelTitle, Expected::DataLossText);
const QString ReplyBox = box(Expected::PanelTitle, QStringLiteral("\\d+( \\d+){14}"));
const QString PulseDone = plainBox(Expected::PanelTitle, Expected::pulseDone(QStringLiteral("B5")));
const QString RefreshDone = plainBox(Expected::PanelTitle, Expected::RefreshDone);

// Painted by a refresh before each fault: every channel dark. The board's inputs during the fault
// set B0 only, so that a refresh that paints shows it, one that fails after turning every face
// light shows none, and one that fails before shows all seventeen.
const BoardInputs AllSet{0x3f, 0x3f, 0x7c};
const BoardInputs OnlyB0{0x01, 0x00, 0x00};
const QStringList AllChannels{"B0", "B1", "B2", "B3", "B4", "B5", "C0", "C1", "C2",
                              "C3", "C4", "C5", "D2", "D3", "D4", "D5", "D6"};

enum class Command { Pulse, Refresh };

struct FaultCase
{
    QByteArray name;
    Command command;
    std::function<void(PanelFixture &)> fault;   // before the command
    QStringList boxes;                           // title|text patterns, in order
    bool failed;                                 // the command ended in the failure epilogue
    int requests;                                // the requests that reached the board
    QStringList dark;                            // the channels shown dark after the command
    std::function<void(PanelFixture &)> repair;  // after it; then the same command must work
};

std::vector<FaultCase> faultCases()
{
    std::vector<FaultCase> cases;
    const auto replyLength = [](int length) { return [length](PanelFixture &p) { p.board.board->setReplyLength(length); }; };
    const auto usualReplies = [](PanelFixture &p) {
        p.board.board->setReplyLength(SimulatedBoard::DefaultReplyLength);
        p.board.board->setReplyDelay(SimulatedBoard::DefaultReplyDelay);
        p.board.board->setSilent(false);
        p.board.board->setReplyScript({});
    };

    for (Command command : {Command::Pulse, Command::Refresh}) {
        const bool pulse = command == Command::Pulse;
        const QStringList done = pulse ? QStringList{ReplyBox, ReplyBox, PulseDone} : QStringList{RefreshDone};
        // Requests: a whole command, and one that failed at its first reply (no off-request).
        const int whole = pulse ? 2 : 1;
        const int firstOnly = 1;
        // Faces: a pulse never repaints; a refresh leaves them as they were when it fails before
        // its reply is read, and all light when the reply is too short to decode.
        const auto painted = [pulse](const QStringList &dark) { return pulse ? AllChannels : dark; };
        const QStringList asBefore = AllChannels;
        const QStringList unreadable = painted({});

        cases.push_back({"device gone between two commands", command,
                         [](PanelFixture &p) {
                             p.board.board->unplug();
                             QTRY_VERIFY(!p.form->link().isOpen());
                         },
                         {Offline}, true, 0, asBefore, [](PanelFixture &p) { p.board.board->plugIn(); }});
        cases.push_back({"device gone before the reply is read", command,
                         [](PanelFixture &p) {
                             SimulatedBoard *board = p.board.board.get();
                             board->setReplyScript([board](int, const QByteArray &) -> std::optional<QByteArray> {
                                 board->unplug();
                                 return std::nullopt;
                             });
                         },
                         {ReadFailed}, true, firstOnly, asBefore,
                         [usualReplies](PanelFixture &p) {
                             usualReplies(p);
                             p.board.board->plugIn();
                         }});
        cases.push_back({"board silent", command, [](PanelFixture &p) { p.board.board->setSilent(true); },
                         {ErrorNine}, true, firstOnly, unreadable, usualReplies});
        // Text mode doubles every byte: a reply box needs 8 bytes, the refresh 3.
        for (int length = 0; length <= 20; ++length) {
            const bool enough = length >= (pulse ? 8 : 3);
            cases.push_back({"reply of " + QByteArray::number(length) + " bytes", command, replyLength(length),
                             enough ? done : QStringList{ErrorNine}, !enough, enough ? whole : firstOnly,
                             enough ? painted({"B0"}) : unreadable, usualReplies});
        }
        cases.push_back({"reply of 4096 bytes", command,
                         [](PanelFixture &p) {
                             p.board.board->setReplyScript([](int, const QByteArray &) { return std::optional(QByteArray(4096, '\x7E')); });
                         },
                         // the warning comes up over the reply that lost the bytes
                         pulse ? QStringList{DataLoss, ReplyBox, DataLoss, ReplyBox, PulseDone} : QStringList{DataLoss, RefreshDone},
                         false, whole, painted({"B1", "B2", "B3", "B4", "B5", "C1", "C2", "C3", "C4", "C5", "D2", "D3", "D4", "D5", "D6"}),
                         usualReplies});
        cases.push_back({"garbage reply", command,
                         [](PanelFixture &p) {
                             p.board.board->setReplyScript([](int n, const QByteArray &) {
                                 return std::optional(QByteArray::fromHex("FF00FE80017F0D0A1B00FFC0") + QByteArray(1, char(n)));
                             });
                         },
                         done, false, whole, painted({"B0", "B1", "B2", "B3", "B4", "B5", "D2", "D3", "D4", "D5", "D6"}), usualReplies});
        cases.push_back({"reply after 150 ms", command, [](PanelFixture &p) { p.board.board->setReplyDelay(150ms); },
                         {ErrorNine}, true, firstOnly, unreadable, usualReplies});
        cases.push_back({"reply after 1 s", command, [](PanelFixture &p) { p.board.board->setReplyDelay(1000ms); },
                         {ErrorNine}, true, firstOnly, unreadable,
                         [usualReplies](PanelFixture &p) {
                             QTest::qWait(1100); // the late reply reaches a closed port and is gone
                             usualReplies(p);
                         }});
        cases.push_back({"flood during the command", command,
                         [](PanelFixture &p) {
                             SimulatedBoard *board = p.board.board.get();
                             const int first = board->requestCount();
                             board->setReplyScript([board, first](int n, const QByteArray &) -> std::optional<QByteArray> {
                                 if (n == first)
                                     board->sendUnsolicited(QByteArray(3000, '\x55'), 30ms);
                                 return std::nullopt;
                             });
                         },
                         // the reply came first and leads what was kept
                         pulse ? QStringList{DataLoss, ReplyBox, ReplyBox, PulseDone} : QStringList{DataLoss, RefreshDone},
                         false, whole, painted({"B0"}), usualReplies});
    }
    return cases;
}

const std::vector<FaultCase> &allFaultCases()
{
    static const std::vector<FaultCase> cases = faultCases();
    return cases;
}

QStringList seen(const BoxAnswerer &answerer)
{
    QStringList boxes;
    for (const SeenBox &box : answerer.boxes)
        boxes << box.title + QLatin1Char('|') + box.text;
    return boxes;
}

// What the boxes looked like besides their words: the general failure box alone has an icon, the
// exclamation mark; every box has only its OK button.
QString looks(const BoxAnswerer &answerer)
{
    QStringList wrong;
    for (const SeenBox &box : answerer.boxes) {
        const QMessageBox::Icon icon = box.title == Expected::GeneralFailureTitle ? QMessageBox::Warning : QMessageBox::NoIcon;
        if (box.icon != icon)
            wrong << QStringLiteral("\"%1\" has icon %2").arg(box.text).arg(int(box.icon));
        if (!box.onlyOk)
            wrong << QStringLiteral("\"%1\" has buttons besides OK").arg(box.text);
    }
    return wrong.join(QStringLiteral("; "));
}

// Each pattern is a title, "|", and a regular expression for the whole text.
bool matches(const QStringList &boxes, const QStringList &patterns)
{
    if (boxes.size() != patterns.size())
        return false;
    for (qsizetype i = 0; i < boxes.size(); ++i) {
        const QString title = patterns[i].section(QLatin1Char('|'), 0, 0);
        const QRegularExpression text(QRegularExpression::anchoredPattern(patterns[i].section(QLatin1Char('|'), 1)),
                                      QRegularExpression::DotMatchesEverythingOption);
        if (boxes[i].section(QLatin1Char('|'), 0, 0) != title
            || !text.match(boxes[i].section(QLatin1Char('|'), 1)).hasMatch())
            return false;
    }
    return true;
}

} // namespace

#define VERIFY_BOXES(answerer, ...) \
    do { \
        QVERIFY2(matches(seen(answerer), __VA_ARGS__), qPrintable(seen(answerer).join(QStringLiteral(" // ")))); \
        QVERIFY2(looks(answerer).isEmpty(), qPrintable(looks(answerer))); \
    } while (false)

class FaultTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<PanelFixture> panel;

    void run(Command command)
    {
        if (command == Command::Pulse)
            QTest::mouseClick(panel->button("B5"), Qt::LeftButton);
        else
            QTest::mouseClick(panel->form->refreshButton(), Qt::LeftButton);
    }

    void expectIdleWithoutSpinning()
    {
        const double before = processCpuSeconds();
        QTest::qWait(400);
        QVERIFY2(processCpuSeconds() - before < 0.1, "the idle panel keeps using CPU");
    }

    static void addFaultRows(Command command)
    {
        QTest::addColumn<int>("index");
        const auto &cases = allFaultCases();
        for (std::size_t i = 0; i < cases.size(); ++i)
            if (cases[i].command == command)
                QTest::addRow("%s", cases[i].name.constData()) << int(i);
    }

    void runFaultCase()
    {
        QFETCH(int, index);
        const FaultCase &fault = allFaultCases().at(std::size_t(index));
        BoxAnswerer answerer;
        Form1 &form = panel->start();
        QVERIFY(form.link().isOpen());
        panel->board.board->setInputs(AllSet);
        run(Command::Refresh);
        QCOMPARE(darkChannels(form), AllChannels);
        answerer.boxes.clear();
        panel->board.board->setInputs(OnlyB0);
        const int requestsBeforeFault = panel->board.board->requestCount();

        fault.fault(*panel);
        run(fault.command);
        // a data-loss event is delivered after the command's last box
        QTRY_COMPARE(answerer.boxes.size(), qsizetype(fault.boxes.size()));
        VERIFY_BOXES(answerer, fault.boxes);
        QCOMPARE(form.link().isOpen(), !fault.failed);
        QCOMPARE(panel->board.board->requestCount() - requestsBeforeFault, fault.requests);
        QCOMPARE(darkChannels(form), fault.dark);
        expectIdleWithoutSpinning();

        fault.repair(*panel);
        answerer.boxes.clear();
        const int requestsBefore = panel->board.board->requestCount();
        panel->board.board->setInputs({0x21, 0x00, 0x7c});
        run(fault.command);
        const QStringList expected = fault.command == Command::Pulse
                                         ? QStringList{plainBox(Expected::PanelTitle, "33 0 0 0 124 0 32 0 0 0 128 0 0 0 0"),
                                                       plainBox(Expected::PanelTitle, "33 0 0 0 124 0 0 0 0 0 0 0 0 0 0"), PulseDone}
                                         : QStringList{RefreshDone};
        VERIFY_BOXES(answerer, expected);
        QCOMPARE(panel->board.board->requestCount() - requestsBefore, fault.command == Command::Pulse ? 2 : 1);
        if (fault.command == Command::Refresh)
            QCOMPARE(darkChannels(form), (QStringList{"B0", "B5", "D2", "D3", "D4", "D5", "D6"}));
    }

private slots:
    void init() { panel = std::make_unique<PanelFixture>(); }
    void cleanup() { panel.reset(); }

    void pulseFaults_data() { addFaultRows(Command::Pulse); }
    void pulseFaults() { runFaultCase(); }
    void refreshFaults_data() { addFaultRows(Command::Refresh); }
    void refreshFaults() { runFaultCase(); }

    // Every command tries the port again: offline while the device is missing, working once it is there.
    void deviceMissingAtStartUpThenPresent()
    {
        panel->board.board->unplug();
        BoxAnswerer answerer;
        Form1 &form = panel->start();
        VERIFY_BOXES(answerer, {Offline});
        QTest::mouseClick(panel->button("C4"), Qt::LeftButton);
        VERIFY_BOXES(answerer, {Offline, Offline});
        QVERIFY(!form.link().isOpen());
        QCOMPARE(form.link().bytesSent(), 0);
        QCOMPARE(panel->board.board->requestCount(), 0);

        panel->board.board->plugIn();
        QTest::mouseClick(panel->button("C4"), Qt::LeftButton);
        VERIFY_BOXES(answerer, {Offline, Offline, ReplyBox, ReplyBox, plainBox(Expected::PanelTitle, Expected::pulseDone("C4"))});
        QCOMPARE(panel->board.board->requestCount(), 2);
        panel->board.board->setInputs({0x01, 0, 0});
        run(Command::Refresh);
        QCOMPARE(darkChannels(form), QStringList{"B0"});
    }

    void portHeldByAnotherProgram()
    {
        // flock(1) holds the device the way a terminal program that locks its port does; without
        // forking, so that the lock goes with the process.
        QProcess holder;
        holder.start(QStringLiteral("flock"), {QStringLiteral("--no-fork"), panel->board.linkPath(),
                                               QStringLiteral("sleep"), QStringLiteral("30")});
        QVERIFY(holder.waitForStarted());
        // The lock is taken once flock runs sleep.
        QTRY_COMPARE_WITH_TIMEOUT(programRunBy(holder.processId()), QStringLiteral("sleep"), 10000);
        BoxAnswerer answerer;
        Form1 &form = panel->start();
        VERIFY_BOXES(answerer, {Offline});
        QCOMPARE(statusLine(form, "Zustand"),
                 Expected::statusNotOpened(Expected::deviceInUse(panel->board.linkPath()) + QLatin1Char(' ')
                                           + Expected::heldByProcess(QString::number(holder.processId()), QStringLiteral("sleep"))));
        run(Command::Pulse);
        VERIFY_BOXES(answerer, {Offline, Offline});
        QCOMPARE(panel->board.board->requestCount(), 0);

        holder.kill();
        holder.waitForFinished();
        run(Command::Pulse);
        VERIFY_BOXES(answerer, {Offline, Offline, ReplyBox, ReplyBox, PulseDone});
    }

    void portHeldByASecondPanel()
    {
        BoxAnswerer answerer;
        Form1 &first = panel->start();
        QVERIFY(first.link().isOpen());
        SerialLink secondLink(panel->board.portNamer());
        Form1 second(secondLink);
        second.start();
        VERIFY_BOXES(answerer, {Offline});
        QVERIFY(!second.link().isOpen());
        // the first panel's lock file names this very process
        QVERIFY2(statusLine(second, "Zustand").contains(QStringLiteral(" gehört %1.").arg(
                     Expected::process(QString::number(QCoreApplication::applicationPid()), QStringLiteral("test_faults")))),
                 qPrintable(statusLine(second, "Zustand")));
        QTest::mouseClick(second.findChild<ChannelButton *>(QStringLiteral("D3")), Qt::LeftButton);
        QTest::mouseClick(second.refreshButton(), Qt::LeftButton);
        VERIFY_BOXES(answerer, {Offline, Offline, Offline});
        QCOMPARE(second.link().bytesSent(), 0);
        QCOMPARE(panel->board.board->requestCount(), 0);

        // the first panel goes on undisturbed
        run(Command::Pulse);
        VERIFY_BOXES(answerer, {Offline, Offline, Offline, ReplyBox, ReplyBox, PulseDone});
    }

    // Anything over the link's 1024-byte buffer while nothing reads it.
    void floodWhileIdleBringsOneDataLossBox_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::newRow("2000 bytes") << 2000;
        QTest::newRow("5000 bytes") << 5000;
    }
    void floodWhileIdleBringsOneDataLossBox()
    {
        QFETCH(int, bytes);
        BoxAnswerer answerer;
        Form1 &form = panel->start();
        panel->board.board->sendUnsolicited(QByteArray(bytes, '\xAA'));
        QTRY_COMPARE(form.link().bytesReceived(), bytes);
        QTRY_VERIFY(!answerer.boxes.isEmpty());
        QTest::qWait(200); // time for a second box, which must not come
        VERIFY_BOXES(answerer, {DataLoss});
        // the flood is what the next command reads first; the one after is clean again
        run(Command::Refresh);
        run(Command::Refresh);
        QCOMPARE(answerer.boxes.size(), 3);
        QVERIFY(form.link().isOpen());
    }
};

QTEST_MAIN(FaultTest)
#include "test_faults.moc"
