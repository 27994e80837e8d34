// What assistive technology reads of the real window on a simulated board, through Qt's
// accessibility interfaces: each channel's input as its description, the events that tell a
// screen reader of a change, what a press does, and the status area's text.
#include "tests/support/ownconfigfolder.h"
#include "tests/support/accessibilityrecorder.h"
#include "tests/support/boxanswerer.h"
#include "tests/support/expectedtexts.h"
#include "tests/support/panelfixture.h"
#include "panel/wrappingbutton.h"

#include <QAccessible>
#include <QFile>
#include <QTemporaryDir>

namespace {

const QStringList AllChannels{"B0", "B1", "B2", "B3", "B4", "B5", "C0", "C1", "C2",
                              "C3", "C4", "C5", "D2", "D3", "D4", "D5", "D6"};

QAccessibleInterface *accessibleOf(QWidget *widget)
{
    return QAccessible::queryAccessibleInterface(widget);
}

QString descriptionOf(QWidget *widget)
{
    QAccessibleInterface *interface = accessibleOf(widget);
    return interface ? interface->text(QAccessible::Description) : QStringLiteral("(not accessible)");
}

// "B0: <its description>" for every channel, in channel order.
QStringList descriptions(const Form1 &form)
{
    QStringList all;
    for (const QString &name : AllChannels)
        all << name + QStringLiteral(": ") + descriptionOf(form.findChild<ChannelButton *>(name));
    return all;
}

// Every channel with the one description.
QStringList allSaying(const QString &description)
{
    QStringList all;
    for (const QString &name : AllChannels)
        all << name + QStringLiteral(": ") + description;
    return all;
}

// The named channels set, every other one clear.
QStringList setAndClear(const QStringList &set)
{
    QStringList all;
    for (const QString &name : AllChannels)
        all << name + QStringLiteral(": ") + (set.contains(name) ? Expected::InputSet : Expected::InputClear);
    return all;
}

// The inputs that set exactly the channels that the given ones leave clear.
BoardInputs complement(BoardInputs inputs)
{
    return {std::uint8_t(~inputs.b & 0x3f), std::uint8_t(~inputs.c & 0x3f), std::uint8_t(~inputs.d & 0x7c)};
}

} // namespace

class AccessibilityTest : public QObject
{
    Q_OBJECT

    OwnConfigFolder config;
    std::unique_ptr<PanelFixture> panel;
    SimulatedBoard &board() { return *panel->board.board; }
    void refresh() { QTest::mouseClick(panel->form->refreshButton(), Qt::LeftButton); }

private slots:
    void initTestCase() { config.take(); }
    void init() { panel = std::make_unique<PanelFixture>(); }
    void cleanup() { panel.reset(); }

    void everyInputIsNotYetReadAtStartUp_data()
    {
        QTest::addColumn<bool>("boardThere");
        QTest::newRow("board there") << true;
        QTest::newRow("board missing") << false;
    }
    void everyInputIsNotYetReadAtStartUp()
    {
        QFETCH(bool, boardThere);
        BoxAnswerer answerer;
        Form1 &form = boardThere ? panel->start() : panel->start(panel->missingBoard());
        QCOMPARE(answerer.boxes.size(), boardThere ? 0 : 1); // the offline box: no refresh has failed
        QCOMPARE(descriptions(form), allSaying(Expected::InputNotYetRead));
    }

    void namesStayAsTheyWere()
    {
        BoxAnswerer answerer;
        board().setInputs({0x3f, 0x3f, 0x7c});
        Form1 &form = panel->start();
        const QStringList &names = Expected::ChannelNames;
        QCOMPARE(names.size(), AllChannels.size());
        refresh();
        for (qsizetype i = 0; i < AllChannels.size(); ++i) {
            ChannelButton *button = form.findChild<ChannelButton *>(AllChannels[i]);
            QCOMPARE(accessibleOf(button)->text(QAccessible::Name), names[i]);
            QCOMPARE(accessibleOf(button)->role(), QAccessible::Button);
            QCOMPARE(button->toolTip(), names[i]); // what the mouse shows stays as it was
        }
    }

    void helpSaysWhatAPressDoes()
    {
        BoxAnswerer answerer;
        Form1 &form = panel->start();
        const QStringList pulsing{"B5", "C4", "C5", "D2", "D3"};
        for (const QString &name : AllChannels) {
            QAccessibleInterface *button = accessibleOf(form.findChild<ChannelButton *>(name));
            const QString expected = pulsing.contains(name) ? Expected::pulseHelp(name) : Expected::PressOnlyShownHelp;
            QCOMPARE(button->text(QAccessible::Help), expected);
            QCOMPARE(button->text(QAccessible::Description), Expected::InputNotYetRead);
        }
    }

    // Each row follows a refresh of the opposite inputs, so that every channel's description has
    // to change.
    void refreshDescribesEveryInput_data()
    {
        QTest::addColumn<int>("b");
        QTest::addColumn<int>("c");
        QTest::addColumn<int>("d");
        QTest::addColumn<QStringList>("set");
        QTest::newRow("all set") << 0x3f << 0x3f << 0x7c << AllChannels;
        QTest::newRow("none set") << 0x00 << 0x00 << 0x00 << QStringList();
        QTest::newRow("B0") << 0x01 << 0x00 << 0x00 << QStringList{"B0"};
        QTest::newRow("B5") << 0x20 << 0x00 << 0x00 << QStringList{"B5"};
        QTest::newRow("C0 and C5") << 0x00 << 0x21 << 0x00 << QStringList{"C0", "C5"};
        QTest::newRow("D2 to D6") << 0x00 << 0x00 << 0x7c << QStringList{"D2", "D3", "D4", "D5", "D6"};
        QTest::newRow("D6") << 0x00 << 0x00 << 0x40 << QStringList{"D6"};
        QTest::newRow("bits without a channel") << 0xc0 << 0xc0 << 0x83 << QStringList();
        QTest::newRow("every other") << 0x15 << 0x2a << 0x24 << QStringList{"B0", "B2", "B4", "C1", "C3", "C5", "D2", "D5"};
    }
    void refreshDescribesEveryInput()
    {
        QFETCH(int, b);
        QFETCH(int, c);
        QFETCH(int, d);
        QFETCH(QStringList, set);
        const BoardInputs inputs{std::uint8_t(b), std::uint8_t(c), std::uint8_t(d)};
        BoxAnswerer answerer;
        Form1 &form = panel->start();
        board().setInputs(complement(inputs));
        refresh();
        QStringList before = AllChannels;
        for (const QString &name : set)
            before.removeAll(name);
        QCOMPARE(descriptions(form), setAndClear(before));

        board().setInputs(inputs);
        refresh();
        QCOMPARE(answerer.texts(), (QStringList{Expected::RefreshDone, Expected::RefreshDone}));
        QCOMPARE(descriptions(form), setAndClear(set));
        QCOMPARE(darkChannels(form), set); // what the eye sees
    }

    void failedRefreshLeavesEveryInputUnknown_data()
    {
        QTest::addColumn<bool>("readFirst");   // a good refresh before the failing one
        QTest::addColumn<QString>("failure");  // "short reply" or "no board"
        QTest::addColumn<QStringList>("darkAfter");
        QTest::newRow("short reply after a good refresh") << true << "short reply" << QStringList();
        QTest::newRow("short reply as the first refresh") << false << "short reply" << QStringList();
        QTest::newRow("no board after a good refresh") << true << "no board" << QStringList{"B1", "C2", "D4"};
        QTest::newRow("no board as the first refresh") << false << "no board" << QStringList();
    }
    void failedRefreshLeavesEveryInputUnknown()
    {
        QFETCH(bool, readFirst);
        QFETCH(QString, failure);
        QFETCH(QStringList, darkAfter);
        board().setInputs({0x02, 0x04, 0x10});
        QStringList duringErrorBox;
        BoxAnswerer answerer([&](const SeenBox &box, int) {
            if (box.text != Expected::RefreshDone)
                duringErrorBox = descriptions(*panel->form);
        });
        Form1 &form = panel->start();
        if (readFirst) {
            refresh();
            QCOMPARE(descriptions(form), setAndClear({"B1", "C2", "D4"}));
        }
        if (failure == QLatin1String("short reply")) {
            board().setReplyLength(2); // four elements: port D's is missing
        } else {
            form.link().setOpen(false);
            board().unplug();
        }
        refresh();
        QCOMPARE(answerer.boxes.size(), readFirst ? 2 : 1);
        if (failure == QLatin1String("short reply"))
            QVERIFY2(answerer.boxes.last().text.endsWith(Expected::failureNumberSuffix(9)), qPrintable(answerer.boxes.last().text));
        else
            QCOMPARE(answerer.boxes.last().text, Expected::OfflineText);
        QCOMPARE(darkChannels(form), darkAfter);
        QCOMPARE(descriptions(form), allSaying(Expected::InputUnknown));
        QCOMPARE(duringErrorBox, allSaying(Expected::InputUnknown)); // told before the box comes up

        // the next good refresh reads them again
        board().plugIn();
        board().setReplyLength(SimulatedBoard::DefaultReplyLength);
        board().setInputs({0x00, 0x00, 0x08});
        refresh();
        QCOMPARE(answerer.texts().last(), Expected::RefreshDone);
        QCOMPARE(descriptions(form), setAndClear({"D3"}));
    }

    void aPulseLeavesTheDescriptionsAlone()
    {
        board().setInputs({0x20, 0x00, 0x00});
        BoxAnswerer answerer;
        Form1 &form = panel->start();
        refresh();
        QCOMPARE(descriptions(form), setAndClear({"B5"}));
        AccessibilityRecorder recorder;
        QTest::mouseClick(panel->button("C4"), Qt::LeftButton);
        QCOMPARE(answerer.boxes.last().text, Expected::pulseDone(QStringLiteral("C4")));
        QCOMPARE(descriptions(form), setAndClear({"B5"}));
        QCOMPARE(recorder.noted(QAccessible::DescriptionChanged), QStringList());
    }

    // A screen reader sitting on a button hears of a new description through the event, once per
    // change and only for a change; the passing light faces of a refresh are no change.
    void everyChangeSendsOneEvent()
    {
        std::unique_ptr<AccessibilityRecorder> recording;
        qsizetype eventsWhenBoxCame = -1;
        BoxAnswerer answerer([&](const SeenBox &, int) {
            if (recording)
                eventsWhenBoxCame = recording->noted(QAccessible::DescriptionChanged).size();
        });
        panel->start();
        recording = std::make_unique<AccessibilityRecorder>();
        AccessibilityRecorder &recorder = *recording;

        board().setInputs({0x21, 0x00, 0x04});
        refresh();
        QStringList first = setAndClear({"B0", "B5", "D2"}); // every channel leaves "not yet read"
        QCOMPARE(recorder.noted(QAccessible::DescriptionChanged), first);
        QCOMPARE(eventsWhenBoxCame, 17); // all of them before the confirmation

        recorder.events.clear();
        board().setInputs({0x01, 0x00, 0x08});
        refresh();
        QCOMPARE(recorder.noted(QAccessible::DescriptionChanged),
                 (QStringList{"B5: " + Expected::InputClear, "D2: " + Expected::InputClear, "D3: " + Expected::InputSet}));

        recorder.events.clear();
        refresh(); // the same inputs again
        QCOMPARE(recorder.noted(QAccessible::DescriptionChanged), QStringList());

        recorder.events.clear();
        board().setReplyLength(2); // four elements: port D's is missing
        refresh();
        QCOMPARE(recorder.noted(QAccessible::DescriptionChanged), allSaying(Expected::InputUnknown));

        recorder.events.clear();
        refresh(); // failing again changes nothing
        QCOMPARE(recorder.noted(QAccessible::DescriptionChanged), QStringList());
        QCOMPARE(answerer.boxes.size(), 5);
    }

    // Assistive technology can press a button that a box holds from the mouse and the keyboard;
    // a command started so would run inside the one that holds the box.
    void pressFromAssistiveTechnologyIsRefusedWhileACommandRuns()
    {
        BoxAnswerer answerer([&](const SeenBox &box, int) {
            if (box.text == Expected::RefreshDone) {
                QAccessibleActionInterface *b5 = accessibleOf(panel->button("B5"))->actionInterface();
                QVERIFY(b5);
                b5->doAction(QAccessibleActionInterface::pressAction());
                QTest::qWait(400); // the press comes as the button's own animated click
            }
        });
        panel->start();
        refresh();
        QTest::qWait(400);
        QCOMPARE(answerer.texts(), QStringList{Expected::RefreshDone});
        QCOMPARE(requestBytes(board()), QList<QByteArray>{QByteArray::fromHex("013F3FFC000000")});

        // with no command running, the same press pulses
        accessibleOf(panel->button("B5"))->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(answerer.texts().last(), Expected::pulseDone(QStringLiteral("B5")));
        QCOMPARE(requestBytes(board()), (QList<QByteArray>{QByteArray::fromHex("013F3FFC000000"),
                                                           QByteArray::fromHex("013F3FFC200080"),
                                                           QByteArray::fromHex("013F3FFC000000")}));
    }

    void statusAreaIsReadAsText()
    {
        BoxAnswerer answerer;
        board().setInputs({0x01, 0x00, 0x00});
        Form1 &form = panel->start();
        QAccessibleInterface *area = accessibleOf(form.statusArea());
        QVERIFY(area);
        QCOMPARE(area->text(QAccessible::Name), Expected::StatusAreaName);
        QVERIFY(area->state().focusable);
        QVERIFY(area->state().readOnly);
        QVERIFY(area->state().multiLine);
        QCOMPARE(area->childCount(), 0); // its text is read once, not again as a label's
        QAccessibleTextInterface *text = area->textInterface();
        QVERIFY(text);
        const QString opened = QStringList{Expected::statusPort(QStringLiteral("3"), panel->board.linkPath()),
                                           Expected::StatusOpen,
                                           Expected::StatusSettings,
                                           Expected::statusCounts(0, 0),
                                           Expected::statusLastRequest(Expected::NothingYet),
                                           Expected::statusLastReply(Expected::NothingYet)}
                                   .join(QLatin1Char('\n'));
        QCOMPARE(text->characterCount(), int(opened.size()));
        QCOMPARE(text->text(0, text->characterCount()), opened);
        QCOMPARE(text->text(opened.indexOf(Expected::StatusOpen), opened.indexOf(QStringLiteral("\n") + Expected::StatusSettings)),
                 Expected::StatusOpen);

        AccessibilityRecorder recorder;
        refresh();
        const QString refreshed = text->text(0, text->characterCount());
        QVERIFY2(refreshed.contains(QLatin1Char('\n') + Expected::statusLastRequest(QStringLiteral("01 3F 3F FC 00 00 00")) + QLatin1Char('\n')), qPrintable(refreshed));
        QVERIFY2(refreshed.contains(QLatin1Char('\n') + Expected::statusLastReply(QStringLiteral("01 00 00 00 00 00 00 00"))), qPrintable(refreshed));
        // the change reaches assistive technology as a changed text of the area itself
        QVERIFY(!recorder.of(QAccessible::TextUpdated, form.statusArea()).isEmpty());
    }
};

QTEST_MAIN(AccessibilityTest)
#include "test_accessibility.moc"
