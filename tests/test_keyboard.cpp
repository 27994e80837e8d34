// The real window on a simulated board, worked from the keyboard alone: every key goes to the
// window that has the keyboard focus, as the window system sends it. F5, the tab order, Space and
// Enter on the channels, Enter and Esc on the boxes, the port chooser, and the focus frame that
// only keyboard focus brings.
#include "tests/support/ownconfigfolder.h"
#include "tests/support/boxanswerer.h"
#include "tests/support/expectedtexts.h"
#include "tests/support/panelfixture.h"
#include "tests/support/windowactivator.h"
#include "panel/wrappingbutton.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QInputDialog>
#include <QMenu>
#include <QSettings>
#include <QShortcut>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

namespace {

// What a refresh sends, and the second request of every pulse. The on-requests in the pulse rows
// differ from it only in their last three bytes.
const QByteArray OffRequest = QByteArray::fromHex("013F3FFC000000");

// The window's tab stops, in order.
const QStringList TabStops{"XMComm5", "B0", "B1", "B2", "B3", "B4", "B5", "C0", "C1", "C2",
                           "C3", "C4", "C5", "D2", "D3", "D4", "D5", "D6", "PIOAusgabeX"};

// A key pressed and let go on the window with the keyboard focus; false if no window has it.
bool type(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // a box that has just closed gives the keyboard back a moment later
    (void)QTest::qWaitFor([] { return QGuiApplication::focusWindow() != nullptr; }, 1000);
    // Null if no window took the focus within the second waited above; callers check the returned
    // false with QVERIFY.
    QWindow *window = QGuiApplication::focusWindow();
    if (!window)
        return false;
    // Sent to the window rather than to a widget, so Qt's own focus handling decides which widget
    // gets the key, as it does for a real key.
    QTest::keyClick(window, Qt::Key(key), modifiers);
    return true;
}

QString focused()
{
    const QWidget *widget = QApplication::focusWidget();
    // Returns the object name so that a failing comparison prints a readable stop name.
    return widget ? widget->objectName() : QStringLiteral("(nothing)");
}

QImage grabbed(QWidget *widget)
{
    // Converted to RGB32 so that grabs can be compared pixel by pixel and the values of pixel()
    // are alike.
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// WCAG's contrast ratio of two opaque colours.
double contrast(QRgb a, QRgb b)
{
    // Relative luminance: each channel is linearised, with values up to 0.03928 divided by 12.92,
    // and the three are weighted 0.2126, 0.7152 and 0.0722.
    const auto luminance = [](QRgb c) {
        const auto channel = [](int value) {
            const double v = value / 255.0;
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
    };
    const double la = luminance(a), lb = luminance(b);
    // Ranges from 1 for equal colours to 21 for black on white: (1 + 0.05) / (0 + 0.05).
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Where the framed picture has pure black or white that the plain one lacks, those pixels must
// form a closed ring: two black pixels outside, one white inside, the rest of the picture within
// it unchanged. Returns what is wrong, or nothing; the ring's rectangle in ring.
QString ringProblem(const QImage &plain, const QImage &framed, QRect *ring)
{
    // Pictures of different sizes cannot be compared pixel by pixel.
    if (plain.size() != framed.size())
        return QStringLiteral("sizes differ");
    const QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255);
    QRect found;
    // found becomes the bounding rectangle of every pixel that turned pure black or pure white.
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x) {
            const QRgb now = framed.pixel(x, y);
            if (now != plain.pixel(x, y) && (now == black || now == white))
                found |= QRect(x, y, 1, 1);
        }
    *ring = found;
    // A bounding rectangle smaller than 30 by 20 is taken to mean that no frame was drawn.
    if (found.width() < 30 || found.height() < 20)
        return QStringLiteral("no frame (%1 x %2)").arg(found.width()).arg(found.height());
    for (int y = found.top(); y <= found.bottom(); ++y)
        for (int x = found.left(); x <= found.right(); ++x) {
            // depth is the distance to the nearest edge of the ring. Depths 0 and 1 must be black,
            // depth 2 must be white, and deeper pixels must match the plain grab; in a ring whose
            // left edge is at x = 10, the pixel at x = 11 has depth 1 unless it is near the top or
            // bottom.
            const int depth = std::min({x - found.left(), found.right() - x, y - found.top(), found.bottom() - y});
            const QRgb now = framed.pixel(x, y);
            if ((depth < 2 && now != black) || (depth == 2 && now != white) || (depth > 2 && now != plain.pixel(x, y)))
                return QStringLiteral("pixel %1,%2 (depth %3) is %4").arg(x).arg(y).arg(depth).arg(now, 8, 16, QLatin1Char('0'));
        }
    // An empty string means the ring passed.
    return {};
}

} // namespace

// Each test gets a cleared settings store, a new WindowActivator and a new PanelFixture from
// init(). cleanup() destroys the panel before the activator, so the activator outlives the window.
class KeyboardTest : public QObject
{
    Q_OBJECT

    OwnConfigFolder config;
    std::unique_ptr<PanelFixture> panel;
    std::unique_ptr<WindowActivator> windowManager;
    // Valid only between init() and cleanup(), while panel exists.
    SimulatedBoard &board() { return *panel->board.board; }

    // A box at start-up or a window that never becomes active only gives a warning; the key checks
    // that follow are what fail.
    Form1 &startActive()
    {
        Form1 &form = panel->start();
        if (QApplication::activeModalWidget())
            qWarning("a box came up at start-up");
        form.activateWindow();
        if (!QTest::qWaitForWindowActive(&form))
            qWarning("the window did not become active");
        return form;
    }

    QWidget *widget(const QString &name) { return panel->form->findChild<QWidget *>(name); }

    // Tabs from the status area, where the window starts, to the named stop.
    bool tabTo(const QString &name)
    {
        // Presses Tab as many times as the stop's index, which assumes the focus starts on XMComm5
        // at index 0. D3, for example, is index 14 and needs fourteen Tabs. A name that is not a
        // stop has index -1, so no key is sent and only the final comparison decides.
        for (qsizetype i = 0; i < TabStops.indexOf(name); ++i)
            if (!type(Qt::Key_Tab))
                return false;
        return focused() == name;
    }

private slots:
    // Taken once for the whole test case; init() then clears the settings inside it before each
    // test.
    void initTestCase() { config.take(); }
    void init()
    {
        QSettings(QStringLiteral("Velunka"), QStringLiteral("velunka")).clear(); // no port chosen before
        windowManager = std::make_unique<WindowActivator>();
        panel = std::make_unique<PanelFixture>();
    }
    void cleanup()
    {
        panel.reset();
        windowManager.reset();
    }

    void f5RefreshesWhereverTheFocusIs_data()
    {
        QTest::addColumn<QString>("focus");
        for (const char *name : {"XMComm5", "B0", "B5", "D3", "PIOAusgabeX"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    // Inputs 0x05 in B and 0x08 in D mean bits 0 and 2 of B and bit 3 of D, so B0, B2 and D3 turn
    // dark. F5 must work from every stop, send only OffRequest and leave the focus where it was.
    void f5RefreshesWhereverTheFocusIs()
    {
        QFETCH(QString, focus);
        board().setInputs({0x05, 0x00, 0x08});
        BoxAnswerer answerer;
        Form1 &form = startActive();
        QVERIFY(tabTo(focus));
        QVERIFY(type(Qt::Key_F5));
        QCOMPARE(answerer.texts(), QStringList{Expected::RefreshDone});
        QCOMPARE(requestBytes(board()), QList<QByteArray>{OffRequest});
        QCOMPARE(darkChannels(form), (QStringList{"B0", "B2", "D3"}));
        QCOMPARE(focused(), focus);
    }

    void tabWalksThePanelInItsOrder()
    {
        BoxAnswerer answerer;
        startActive();
        QCOMPARE(focused(), QStringLiteral("XMComm5")); // tab stop 0: the window opens there
        // Runs to i equal to the number of stops, so the last Tab wraps round to XMComm5 at index
        // 0.
        for (qsizetype i = 1; i <= TabStops.size(); ++i) {
            QVERIFY(type(Qt::Key_Tab));
            QCOMPARE(focused(), TabStops[i % TabStops.size()]);
        }
        // The first Shift+Tab goes from XMComm5 back to PIOAusgabeX at index 18, and the last one
        // reaches XMComm5 again.
        for (qsizetype i = TabStops.size() - 1; i >= 0; --i) {
            QVERIFY(type(Qt::Key_Tab, Qt::ShiftModifier));
            QCOMPARE(focused(), TabStops[i]);
        }
        QVERIFY(answerer.boxes.isEmpty());
        QCOMPARE(board().requestCount(), 0);
    }

    void pulseByKeyWithTheBoxesAnsweredByKey_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QByteArray>("onRequest");
        QTest::newRow("Space on B5") << "B5" << int(Qt::Key_Space) << int(Qt::NoModifier) << QByteArray::fromHex("013F3FFC200080");
        QTest::newRow("Return on D3") << "D3" << int(Qt::Key_Return) << int(Qt::NoModifier) << QByteArray::fromHex("013F3FFC000088");
        QTest::newRow("keypad Enter on C4") << "C4" << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << QByteArray::fromHex("013F3FFC001080");
    }
    void pulseByKeyWithTheBoxesAnsweredByKey()
    {
        QFETCH(QString, channel);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QByteArray, onRequest);
        // Each box answered with another key: Return, Esc, then keypad Enter.
        const QList<std::pair<int, Qt::KeyboardModifiers>> answers{
            {Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Escape, Qt::NoModifier}, {Qt::Key_Enter, Qt::KeypadModifier}};
        // The requests the board had seen when each box came up, one list per box.
        QList<QList<QByteArray>> sentWhileOpen;
        QList<bool> closedByKey;
        // number counts the boxes from 1, and (number - 1) % 3 picks the answering key. A box
        // counts as closed by key only if it had the keyboard, the key was sent and the box is
        // hidden afterwards.
        BoxAnswerer answerer([&](const SeenBox &, int number) {
            sentWhileOpen << requestBytes(board());
            QWidget *box = QApplication::activeModalWidget();
            const auto &[answerKey, answerModifiers] = answers.at((number - 1) % answers.size());
            closedByKey << (WindowActivator::keyboardOn(box) && type(answerKey, answerModifiers) && !box->isVisible());
        });
        startActive();
        QVERIFY(tabTo(channel));
        QVERIFY(type(key, Qt::KeyboardModifiers(modifiers)));

        QCOMPARE(answerer.boxes.size(), 3);
        QCOMPARE(answerer.boxes.last().text, Expected::pulseDone(channel));
        QCOMPARE(closedByKey, (QList<bool>{true, true, true}));
        // the off-request only once the first reply's box has been answered
        QCOMPARE(sentWhileOpen.at(0), QList<QByteArray>{onRequest});
        // By the second box, both requests have gone out.
        QCOMPARE(sentWhileOpen.at(1), (QList<QByteArray>{onRequest, OffRequest}));
        QCOMPARE(requestBytes(board()), (QList<QByteArray>{onRequest, OffRequest}));
        // After the last box, the focus returns to the channel that started the pulse.
        QCOMPARE(focused(), channel);
    }

    // The key that answers the pulse's first box is held down: while it is down the window system
    // repeats it, either as further presses or as pairs of release and press, each marked as a
    // repeat. Only the first press, and the last release, count; the off-request's box stays open.
    void heldKeyAnswersOneBoxOnly_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("pairs"); // repeats as release and press, as X11 sends them
        QTest::newRow("Return, repeated presses") << int(Qt::Key_Return) << int(Qt::NoModifier) << false;
        QTest::newRow("Return, repeated pairs") << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
        QTest::newRow("keypad Enter, repeated pairs") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true;
        QTest::newRow("Space, repeated presses") << int(Qt::Key_Space) << int(Qt::NoModifier) << false;
        QTest::newRow("Space, repeated pairs") << int(Qt::Key_Space) << int(Qt::NoModifier) << true;
    }
    void heldKeyAnswersOneBoxOnly()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, pairs);
        const QByteArray onRequest = QByteArray::fromHex("013F3FFC200080");
        // The text that goes with the key, as the window system sends it: a space, or a carriage
        // return for Return and keypad Enter.
        const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QStringLiteral("\r");
        // Does nothing when no window has the focus, rather than sending the key to a default
        // window.
        const auto send = [&](bool press, bool repeat) {
            if (QWindow *window = QGuiApplication::focusWindow())
                QTest::simulateEvent(window, press, key, Qt::KeyboardModifiers(modifiers), text, repeat);
        };

        // Runs from the boxes' own event loops: held for 600 ms of them, repeated every 20 ms.
        enum class Hold { WaitingForTheBox, Held, LetGo, Done };
        // Moved on by the 20 ms ticks. The timer still fires while a box runs its own modal event
        // loop, which is how the hold happens during the pulse.
        Hold hold = Hold::WaitingForTheBox;
        QElapsedTimer heldFor;
        QList<QByteArray> sentAfterTheHold;
        QStringList openAfterTheHold; // the texts of the boxes open once the key was let go
        QStringList answeredAfterwards;
        QTimer ticks;
        ticks.setInterval(20);
        connect(&ticks, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            switch (hold) {
            case Hold::WaitingForTheBox:
                // Presses only once the box holds the keyboard focus; a key sent earlier would
                // reach the main window instead.
                if (box && box->isVisible() && QGuiApplication::focusWindow() == box->windowHandle()) {
                    send(true, false);
                    heldFor.start();
                    hold = Hold::Held;
                }
                break;
            case Hold::Held:
                // Within the 600 ms, each tick adds one repeated press, with a repeated release
                // before it when pairs is set, which makes about 30 repeats in all.
                if (heldFor.elapsed() < 600) {
                    if (pairs)
                        send(false, true);
                    send(true, true);
                } else {
                    // The final release is not marked as a repeat: this is the last release that
                    // counts.
                    send(false, false);
                    hold = Hold::LetGo;
                }
                break;
            case Hold::LetGo:
                // what the last release set off has come up by then; a box that is slow to come
                // (a loaded machine) is waited for a while longer
                if (heldFor.elapsed() < 900 || (!box && heldFor.elapsed() < 5000))
                    break;
                // A snapshot taken at least 900 ms after the hold began, when what the release set
                // off has had time to arrive.
                sentAfterTheHold = requestBytes(board());
                for (QWidget *window : QApplication::topLevelWidgets())
                    if (auto *open = qobject_cast<QMessageBox *>(window); open && open->isVisible())
                        openAfterTheHold << open->text();
                hold = Hold::Done;
                break;
            case Hold::Done:
                // From here on, each box that comes up is clicked with the mouse, so the pulse can
                // finish without the keyboard.
                if (box && box->isVisible()) { // the rest of the pulse, answered with the mouse
                    answeredAfterwards << box->text();
                    box->button(QMessageBox::Ok)->click();
                }
                break;
            }
        });
        startActive();
        ticks.start();
        // A mouse click starts the B5 pulse, so the held key affects only the boxes.
        QTest::mouseClick(panel->button("B5"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(hold == Hold::Done && !QApplication::activeModalWidget(), 10000);
        ticks.stop();

        QCOMPARE(sentAfterTheHold, (QList<QByteArray>{onRequest, OffRequest}));
        // Only the second box, the one with fifteen zeros, was open once the key was let go: the
        // hold answered exactly one box.
        QCOMPARE(openAfterTheHold, QStringList{QStringLiteral("0 0 0 0 0 0 0 0 0 0 0 0 0 0 0")});
        // The mouse answered that box and then the pulse's closing box.
        QCOMPARE(answeredAfterwards, (QStringList{QStringLiteral("0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"),
                                                  Expected::pulseDone(QStringLiteral("B5"))}));
        // The long hold did not add a request to the board's list: only the pulse's two were sent.
        QCOMPARE(requestBytes(board()), (QList<QByteArray>{onRequest, OffRequest}));
    }

    void quietChannelsShowTheKeyPressAndSendNothing_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Space") << int(Qt::Key_Space);
        QTest::newRow("Return") << int(Qt::Key_Return);
    }
    void quietChannelsShowTheKeyPressAndSendNothing()
    {
        QFETCH(int, key);
        BoxAnswerer answerer;
        startActive();
        // B0, C3 and D6 are channels that start no pulse; the key is pressed and released in
        // separate steps so the face can be checked while the key is down.
        for (const QString &name : {QStringLiteral("B0"), QStringLiteral("C3"), QStringLiteral("D6")}) {
            QVERIFY(tabTo(name));
            auto *button = qobject_cast<ChannelButton *>(widget(name));
            QTest::keyPress(QGuiApplication::focusWindow(), Qt::Key(key));
            QVERIFY2(sameImage(button->shownImage(), darkButtonImage()), qPrintable(name)); // held down
            QTest::keyRelease(QGuiApplication::focusWindow(), Qt::Key(key));
            QVERIFY2(sameImage(button->shownImage(), lightButtonImage()), qPrintable(name));
            // Shift+Tab back to XMComm5 so the next tabTo starts from stop 0. The loop stops after
            // as many presses as there are stops, even if XMComm5 is never reached.
            for (int back = 0; back < TabStops.size() && focused() != TabStops.first(); ++back)
                QVERIFY(type(Qt::Key_Tab, Qt::ShiftModifier));
        }
        // Waits so that a box or request set off by the keys would have time to show up.
        QTest::qWait(50); // time for a box or a request, which must not come
        QVERIFY(answerer.boxes.isEmpty());
        QCOMPARE(board().requestCount(), 0);
    }

    void boxesAnswerToEnterAndEscape_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        const struct { const char *name; int key; int modifiers; } keys[] = {
            {"Return", Qt::Key_Return, Qt::NoModifier},
            {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier},
            {"Esc", Qt::Key_Escape, Qt::NoModifier},
        };
        // Nine rows: each of the three kinds of box with each of the three keys.
        for (const char *kind : {"confirmation", "general failure", "offline"})
            for (const auto &key : keys)
                QTest::addRow("%s, %s", kind, key.name) << QString::fromLatin1(kind) << key.key << key.modifiers;
    }
    void boxesAnswerToEnterAndEscape()
    {
        QFETCH(QString, kind);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        bool closedByKey = false;
        // Runs while the box is up, sends the key to it and records whether that key alone closed
        // it.
        BoxAnswerer answerer([&](const SeenBox &, int) {
            QWidget *box = QApplication::activeModalWidget();
            closedByKey = WindowActivator::keyboardOn(box) && type(key, Qt::KeyboardModifiers(modifiers)) && !box->isVisible();
        });
        Form1 &form = startActive();
        // A two-byte reply makes decoding fail with error 9, which the window shows as a general
        // failure.
        if (kind == QLatin1String("general failure"))
            board().setReplyLength(2);
        else if (kind == QLatin1String("offline")) {
            // The link is closed and the board unplugged, so the refresh cannot reach the board.
            form.link().setOpen(false);
            board().unplug();
        }
        QVERIFY(type(Qt::Key_F5));
        QCOMPARE(answerer.boxes.size(), 1);
        QVERIFY(closedByKey);
        const SeenBox box = answerer.boxes.first();
        if (kind == QLatin1String("confirmation")) {
            QCOMPARE(box.text, Expected::RefreshDone);
            QCOMPARE(box.title, Expected::PanelTitle);
            QCOMPARE(box.icon, QMessageBox::NoIcon);
        } else if (kind == QLatin1String("general failure")) {
            QVERIFY2(box.text.endsWith(Expected::failureNumberSuffix(9)), qPrintable(box.text));
            QCOMPARE(box.title, Expected::GeneralFailureTitle);
            QCOMPARE(box.icon, QMessageBox::Warning);
            QVERIFY(!form.link().isOpen()); // the epilogue went on after the box
        } else {
            QCOMPARE(box.text, Expected::OfflineText);
            QCOMPARE(box.title, Expected::PanelTitle);
            QCOMPARE(box.icon, QMessageBox::NoIcon);
        }
        // Once the box is gone the window has the focus back, and the focus is on the status area,
        // where startActive left it.
        QTRY_COMPARE(QGuiApplication::focusWindow(), form.windowHandle());
        QCOMPARE(focused(), QStringLiteral("XMComm5"));
    }

    void portChooserOpensFromTheKeyboard_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        const int ctrlShift = int(Qt::ControlModifier | Qt::ShiftModifier);
        QTest::newRow("menu key on the status area") << "XMComm5" << int(Qt::Key_Menu) << int(Qt::NoModifier);
        QTest::newRow("Shift+F10 on the status area") << "XMComm5" << int(Qt::Key_F10) << int(Qt::ShiftModifier);
        QTest::newRow("Ctrl+Shift+P on the status area") << "XMComm5" << int(Qt::Key_P) << ctrlShift;
        QTest::newRow("Ctrl+Shift+P on a channel") << "B3" << int(Qt::Key_P) << ctrlShift;
        QTest::newRow("Ctrl+Shift+P on the wide button") << "PIOAusgabeX" << int(Qt::Key_P) << ctrlShift;
    }
    void portChooserOpensFromTheKeyboard()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        BoxAnswerer answerer;
        Form1 &form = startActive();
        QVERIFY(tabTo(focus));
        QVERIFY(type(key, Qt::KeyboardModifiers(modifiers)));
        // The chooser is found by its object name; it must be on screen before its entries are
        // read.
        auto *menu = form.findChild<QMenu *>(QStringLiteral("portMenu"));
        QVERIFY(menu);
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QStringList entries;
        for (QAction *action : menu->actions())
            if (!action->isSeparator())
                entries << action->text() + (action->isChecked() ? QStringLiteral(" (gewählt)") : QString());
        // The standard port is the first entry and the checked one, even though init() cleared the
        // saved settings.
        QCOMPARE(entries.first(), Expected::StandardPortEntry + QStringLiteral(" (gewählt)"));
        QCOMPARE(entries.last(), Expected::OtherPortEntry);
        // Esc closes the menu without choosing anything; the focus goes back to the stop it came
        // from and nothing is sent to the board.
        QVERIFY(type(Qt::Key_Escape));
        QTRY_VERIFY(!menu->isVisible());
        QTRY_COMPARE(focused(), focus);
        QCOMPARE(board().requestCount(), 0);
    }

    void otherPortChosenWithKeysAlone()
    {
        QTemporaryDir other;
        const QString otherLink = other.filePath(QStringLiteral("ttyPIO-other"));
        // A second board on a link in a temporary folder; its input 0x02 in C is bit 1, so C1.
        SimulatedBoard secondBoard(otherLink);
        secondBoard.setInputs({0x00, 0x02, 0x00});

        QString dialogTitle;
        QTimer dialogHand;
        dialogHand.setInterval(5);
        // Checks every 5 ms for the port dialog with the keyboard on it, and stops itself before
        // typing so the typing happens only once.
        connect(&dialogHand, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible() || !WindowActivator::keyboardOn(dialog, 0))
                return;
            dialogHand.stop();
            dialogTitle = dialog->windowTitle();
            // Ctrl+A selects the text the dialog offers, so the typed path replaces it.
            type(Qt::Key_A, Qt::ControlModifier); // the offered port, selected
            QTest::keyClicks(QApplication::focusWidget(), otherLink);
            type(Qt::Key_Return);
        });
        dialogHand.start();

        BoxAnswerer answerer;
        Form1 &form = startActive();
        QVERIFY(type(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier));
        auto *menu = form.findChild<QMenu *>(QStringLiteral("portMenu"));
        QVERIFY(menu && QTest::qWaitForWindowExposed(menu));
        QVERIFY(type(Qt::Key_Up)); // from nothing chosen, up is the last entry
        QCOMPARE(menu->activeAction() ? menu->activeAction()->text() : QString(), Expected::OtherPortEntry);
        QVERIFY(type(Qt::Key_Return));
        QTRY_COMPARE(dialogTitle, Expected::OtherPortTitle);
        // The window's link now points at the path that was typed.
        QTRY_COMPARE(form.link().deviceName(), otherLink);

        QTRY_COMPARE(QGuiApplication::focusWindow(), form.windowHandle());
        QVERIFY(type(Qt::Key_F5));
        QCOMPARE(answerer.texts(), QStringList{Expected::RefreshDone});
        // The refresh reached only the second board: one request there and none on the first.
        QCOMPARE(secondBoard.requestCount(), 1);
        QCOMPARE(board().requestCount(), 0);
        QCOMPARE(darkChannels(form), QStringList{QStringLiteral("C1")});
    }

    void theChoosersShortcutIsTakenByNothingElse()
    {
        BoxAnswerer answerer;
        Form1 &form = startActive();
        QMap<QString, int> taken;
        // Collects every key sequence from QShortcuts, from the form's QActions and from actions
        // added to child widgets. An action that is both a child of the form and added to a widget
        // is counted twice.
        for (const QShortcut *shortcut : form.findChildren<QShortcut *>())
            ++taken[shortcut->key().toString()];
        for (const QAction *action : form.findChildren<QAction *>())
            for (const QKeySequence &keys : action->shortcuts())
                ++taken[keys.toString()];
        for (const QWidget *child : form.findChildren<QWidget *>())
            for (const QAction *action : child->actions())
                for (const QKeySequence &keys : action->shortcuts())
                    ++taken[keys.toString()];
        // Ctrl+Shift+P and F5 each have exactly one owner, and the loop below requires the same of
        // every other sequence.
        QCOMPARE(taken.value(QStringLiteral("Ctrl+Shift+P")), 1);
        QCOMPARE(taken.value(QStringLiteral("F5")), 1);
        for (auto it = taken.cbegin(); it != taken.cend(); ++it)
            QVERIFY2(it.value() == 1, qPrintable(it.key()));
    }

    // The operator at the mouse sees nothing new: focus that came by the mouse, or with the
    // window, draws no frame.
    void mouseFocusLooksAsNoFocus()
    {
        BoxAnswerer answerer;
        Form1 &form = startActive();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(focused(), QStringLiteral("XMComm5"));
        // Focus that comes with the window must look the same as no focus at all.
        const QImage withWindowFocus = grabbed(&form);
        QApplication::focusWidget()->clearFocus();
        QCOMPARE(focused(), QStringLiteral("(nothing)"));
        const QImage noFocus = grabbed(&form);
        QCOMPARE(withWindowFocus, noFocus);

        // Focus given by a mouse click on B2, D5 or XMComm5 must leave the picture unchanged.
        for (const char *name : {"B2", "D5", "XMComm5"}) {
            QTest::mouseClick(widget(QLatin1String(name)), Qt::LeftButton);
            QCOMPARE(focused(), QLatin1String(name));
            QVERIFY2(grabbed(&form) == noFocus, name);
        }
        // the same focus by the keyboard shows
        QVERIFY(type(Qt::Key_Tab));
        // Tab from XMComm5 lands on B0, and focus that comes this way must change the picture.
        QCOMPARE(focused(), QStringLiteral("B0"));
        QVERIFY(grabbed(&form) != noFocus);
        QVERIFY(answerer.boxes.isEmpty());
    }

    void keyboardFocusFramesTheFaceLightAndDark()
    {
        // 0x01 in B sets bit 0, so B0 turns dark on the refresh.
        board().setInputs({0x01, 0x00, 0x00});
        BoxAnswerer answerer;
        startActive();
        QWidget *b0 = widget(QStringLiteral("B0"));
        const QImage lightPlain = grabbed(b0);
        QVERIFY(type(Qt::Key_Tab));
        QCOMPARE(focused(), QStringLiteral("B0"));
        const QImage lightFramed = grabbed(b0);
        QVERIFY(type(Qt::Key_F5)); // B0 turns dark; the focus comes back to it after the box
        QCOMPARE(answerer.texts(), QStringList{Expected::RefreshDone});
        QCOMPARE(focused(), QStringLiteral("B0"));
        const QImage darkFramed = grabbed(b0);
        // The focus moves on to B1, which leaves B0 dark and without a frame.
        QVERIFY(type(Qt::Key_Tab));
        const QImage darkPlain = grabbed(b0);

        // The grey expected just inside the frame: 192 on the light face, 128 on the dark one,
        // each within 8.
        const struct { const char *face; const QImage &plain, &framed; int grey; } faces[] = {
            {"light", lightPlain, lightFramed, 192},
            {"dark", darkPlain, darkFramed, 128},
        };
        for (const auto &face : faces) {
            QRect ring;
            const QString problem = ringProblem(face.plain, face.framed, &ring);
            QVERIFY2(problem.isEmpty(), qPrintable(QStringLiteral("%1 face: %2").arg(face.face, problem)));
            // on the face: just inside the frame is the face's grey, against which black stands out
            const QRgb inside = face.plain.pixel(ring.left() + 4, ring.center().y());
            QVERIFY2(std::abs(qGray(inside) - face.grey) <= 8, qPrintable(QStringLiteral("%1 face: grey %2 inside the frame").arg(face.face).arg(qGray(inside))));
            // Grey 128 has a luminance of about 0.216, which gives (0.216 + 0.05) / 0.05, about
            // 5.3, against black; grey 192 gives about 11.5.
            QVERIFY2(contrast(qRgb(0, 0, 0), inside) >= 3.0, face.face);
            // Black against white is always 21, so this check of the ring's white line cannot
            // fail.
            QVERIFY2(contrast(qRgb(255, 255, 255), qRgb(0, 0, 0)) >= 3.0, face.face);
        }
        // The refresh did change B0's face; otherwise the two face checks would test one face
        // twice.
        QVERIFY(lightPlain != darkPlain);
    }

    void keyboardFocusFramesTheStatusArea()
    {
        BoxAnswerer answerer;
        startActive();
        QWidget *area = widget(QStringLiteral("XMComm5"));
        // Grabbed while the focus came with the window, so no frame is drawn.
        const QImage plain = grabbed(area); // focused with the window: no frame
        QVERIFY(type(Qt::Key_Tab));
        // Tab followed by Shift+Tab brings the focus back to the status area by the keyboard, so
        // this time the frame should show.
        QVERIFY(type(Qt::Key_Tab, Qt::ShiftModifier));
        QCOMPARE(focused(), QStringLiteral("XMComm5"));
        QRect ring;
        const QString problem = ringProblem(plain, grabbed(area), &ring);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // The whole ring must lie within the status area's own rectangle.
        QVERIFY(area->rect().contains(ring));
    }
};

// A full QApplication, since the real window and its boxes are shown.
QTEST_MAIN(KeyboardTest)
#include "test_keyboard.moc"
