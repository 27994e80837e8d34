// The window, its start-up and how it reports failures, with the real link on a simulated board.
#include "tests/support/boxanswerer.h"
#include "link/commevents.h"
#include "tests/support/expectedtexts.h"
#include "panel/failurereport.h"
#include "panel/linkstatusarea.h"
#include "errors/velunkaerror.h"
#include "tests/support/panelfixture.h"
#include "panel/wrappingbutton.h"

#include <QLabel>
#include <QSet>
#include <QSignalSpy>

using namespace std::chrono_literals;

// Each test starts the window through PanelFixture and sets up a BoxAnswerer before anything can
// raise a box. The test can then check both the recorded boxes and the link's state at the moment
// a box appeared.
class PanelTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<PanelFixture> panel;

private slots:
    // The fixture is rebuilt before each test and released after it, so no window, board state or
    // request count carries over from one test to the next.
    void init() { panel = std::make_unique<PanelFixture>(); }
    void cleanup() { panel.reset(); }

    void startsOnTheBoardWithoutAMessage()
    {
        // The answerer exists before start(), so a box raised during start-up would be recorded;
        // an empty list afterwards shows that a present board starts without one.
        BoxAnswerer answerer;
        Form1 &form = panel->start();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(answerer.boxes.isEmpty());
        QVERIFY(form.link().isOpen());
        // The panel opens port number 3, and the link's device name must be the path the fixture's
        // board gives for its link.
        QCOMPARE(form.link().portNumber(), 3);
        QCOMPARE(form.link().deviceName(), panel->board.linkPath());
        QCOMPARE(form.link().lineSettingsText(), Expected::LineSettings);
        QCOMPARE(darkChannels(form), QStringList());
        // The status text splits at newlines into six lines in this order; the counts start at
        // zero and both last-exchange lines read as nothing yet.
        QCOMPARE(form.statusArea()->statusText().split('\n'),
                 (QStringList{Expected::statusPort("3", panel->board.linkPath()),
                              Expected::StatusOpen,
                              Expected::StatusSettings,
                              Expected::statusCounts(0, 0),
                              Expected::statusLastRequest(Expected::NothingYet),
                              Expected::statusLastReply(Expected::NothingYet)}));
        // Starting and showing the window must not send a single request to the board.
        QCOMPARE(panel->board.board->requestCount(), 0);
    }

    void startsOfflineWhenThePortIsMissing()
    {
        // The callback runs while the box is up; checking the window there proves the box comes
        // before the window is shown.
        BoxAnswerer answerer([this](const SeenBox &, int) {
            QVERIFY(!panel->form->isVisible()); // the box comes before the window
        });
        // With the missing board, the expected status names ttyNothing in the board's folder, the
        // full path of a device that is not there.
        Form1 &form = panel->start(panel->missingBoard());
        QCOMPARE(answerer.boxes.size(), 1);
        const SeenBox box = answerer.boxes.first();
        QCOMPARE(box.title, Expected::PanelTitle);
        QCOMPARE(box.text, Expected::OfflineText);
        // The offline box has no icon and only an OK button, unlike the general failure box, which
        // carries a warning icon.
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        QVERIFY(box.onlyOk);
        QVERIFY(form.isVisible());
        QVERIFY(!form.link().isOpen());
        QCOMPARE(form.link().portNumber(), 3);
        QCOMPARE(form.link().lineSettingsText(), Expected::LineSettings);
        QCOMPARE(darkChannels(form), QStringList());
        // Even offline, the status line keeps why the port could not be opened, built from the
        // missing device's full path.
        QCOMPARE(statusLine(form, "Zustand"),
                 Expected::statusNotOpened(Expected::deviceNotFound(panel->board.folder.filePath(QStringLiteral("ttyNothing")))));
    }

    void statusAreaFollowsTheLinkThroughALostDevice()
    {
        BoxAnswerer answerer;
        Form1 &form = panel->start();
        QCOMPARE(statusLine(form, "Zustand"), Expected::StatusOpen);
        // Unplugging is noticed without any click, so the status is polled with QTRY_COMPARE;
        // losing the device raises no box.
        panel->board.board->unplug();
        QTRY_COMPARE(statusLine(form, "Zustand"),
                     Expected::StatusDeviceLost);
        QVERIFY(answerer.boxes.isEmpty());

        panel->board.board->plugIn();
        // Once the board is back, a refresh reopens the link and reports success in exactly one
        // box.
        QTest::mouseClick(form.refreshButton(), Qt::LeftButton);
        QCOMPARE(answerer.texts(), QStringList{Expected::RefreshDone});
        QCOMPARE(statusLine(form, "Zustand"), Expected::StatusOpen);

        // a failed command closes the port: closed, with nothing lost
        panel->board.board->setReplyLength(1);
        QTest::mouseClick(form.refreshButton(), Qt::LeftButton);
        QCOMPARE(answerer.boxes.size(), 2);
        QCOMPARE(answerer.boxes.at(1).title, Expected::GeneralFailureTitle);
        QCOMPARE(statusLine(form, "Zustand"), Expected::StatusClosed);
    }

    void startUpFailingOtherwiseShowsTheGeneralBox()
    {
        BoxAnswerer answerer;
        // The port namer throws for port 3, the port the panel opens, so start-up fails while
        // resolving the device name. Any other port would get /dev/null.
        Form1 &form = panel->start([](int port) -> QString {
            if (port == 3)
                throw VelunkaError(ErrorKind::Internal, 4711, QStringLiteral("Die Schnittstellenverwaltung antwortet nicht"));
            return QStringLiteral("/dev/null");
        });
        QCOMPARE(answerer.boxes.size(), 1);
        QCOMPARE(answerer.boxes.first().title, Expected::GeneralFailureTitle);
        // The box text joins the error's description and its number; the Internal kind leads to
        // the general box, not the offline one.
        QCOMPARE(answerer.boxes.first().text, Expected::generalFailure("Die Schnittstellenverwaltung antwortet nicht", 4711));
        QCOMPARE(answerer.boxes.first().icon, QMessageBox::Warning);
        QVERIFY(form.isVisible());
        QVERIFY(!form.link().isOpen());
    }

    void generalFailureText_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("text");
        // Each row gives a number and a description with the box text expected from them, in the
        // form "description (Nr. number)".
        QTest::newRow("plain") << 9 << "Index außerhalb" << "Index außerhalb (Nr. 9)";
        // The minimum int is written as -2147483647 - 1 because 2147483648 does not fit in an int;
        // the number must print in full.
        QTest::newRow("negative") << -2147483647 - 1 << "Fehler" << "Fehler (Nr. -2147483648)";
        // With an empty description, the text still keeps the space before the parenthesis.
        QTest::newRow("empty description") << 8020 << "" << " (Nr. 8020)";
        // Seven digits appear without any thousands separator.
        QTest::newRow("no grouping") << 1234567 << "x" << "x (Nr. 1234567)";
    }
    void generalFailureText()
    {
        QFETCH(int, number);
        QFETCH(QString, description);
        QFETCH(QString, text);
        // The test uses a link of its own on port 3, opened directly without a window; the report
        // gets a null parent.
        SerialLink link(panel->board.portNamer());
        link.setPort(PortChoice::number(3));
        link.setOpen(true);
        BoxAnswerer answerer;
        reportHandlerError(VelunkaError(ErrorKind::LineFailure, number, description), link, nullptr);
        QCOMPARE(answerer.texts(), QStringList{text});
        QCOMPARE(answerer.boxes.first().title, Expected::GeneralFailureTitle);
        QCOMPARE(answerer.boxes.first().icon, QMessageBox::Warning);
        QVERIFY(!link.isOpen()); // closed after the box
    }

    void offlineTextNeverShowsTheDescription()
    {
        SerialLink link(panel->board.portNamer());
        // This link is never opened, and the callback checks that it is closed while the offline
        // box shows.
        BoxAnswerer answerer([&link](const SeenBox &, int) { QVERIFY(!link.isOpen()); });
        reportHandlerError(VelunkaError(ErrorKind::NotReachable, 8002, QStringLiteral("geheime Ursache")), link, nullptr);
        QCOMPARE(answerer.boxes.size(), 1);
        // The word taken from the description must not appear in the box text, and the title is
        // the panel title rather than the general one.
        QVERIFY(!answerer.boxes.first().text.contains(QStringLiteral("geheime")));
        QCOMPARE(answerer.boxes.first().title, Expected::PanelTitle);
        QVERIFY(!link.isOpen());
    }

    void linkStaysOpenWhileTheBoxIsShown()
    {
        SerialLink link(panel->board.portNamer());
        link.setPort(PortChoice::number(3));
        link.setOpen(true);
        bool openDuringBox = false;
        BoxAnswerer answerer([&](const SeenBox &, int) { openDuringBox = link.isOpen(); });
        // runTrapped calls the throwing function and reports the error. For ReplyTooShort the link
        // was still open while the box was up and is closed only once the box is answered.
        runTrapped(link, nullptr, [] { throw VelunkaError(ErrorKind::ReplyTooShort, 9, QStringLiteral("kurz")); });
        QVERIFY(openDuringBox);
        QVERIFY(!link.isOpen());
    }

    void dataLossBoxForEveryDataLossEvent_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("box");
        // Only 1006 and 1008 bring the data loss box; 1007 between them, zero and the negative of
        // 1006 must not.
        QTest::newRow("driver overrun") << 1006 << true;
        QTest::newRow("input buffer overflow") << 1008 << true;
        QTest::newRow("no event") << 0 << false;
        QTest::newRow("between the two") << 1007 << false;
        QTest::newRow("negative") << -1006 << false;
    }
    void dataLossBoxForEveryDataLossEvent()
    {
        QFETCH(int, code);
        QFETCH(bool, box);
        BoxAnswerer answerer;
        Form1 &form = panel->start();
        // The event is emitted on the window's own link, as if the link had reported it.
        emit form.link().commEvent(code);
        if (box)
            QTRY_COMPARE(answerer.texts(), QStringList{Expected::DataLossText});
        else
            QTest::qWait(30); // time for a box, which must not come
        // Checked again in both cases, so a box row must end with exactly one box, not a repeat.
        QCOMPARE(answerer.texts(), box ? QStringList{Expected::DataLossText} : QStringList());
    }

    void windowAndControlsStandWhereTheTableSays()
    {
        BoxAnswerer answerer;
        Form1 &form = panel->start();
        QCOMPARE(form.windowTitle(), Expected::WindowTitle);
        // The window is 978 by 633, and its minimum and maximum sizes agree, so it cannot be
        // resized.
        QCOMPARE(form.size(), QSize(978, 633));
        QCOMPARE(form.minimumSize(), form.maximumSize());

        struct Place { const char *name; QRect place; };
        // Each named control must have exactly this geometry, lie wholly inside the window and
        // overlap no control listed before it.
        const Place controls[] = {
            {"B0", {872, 112, 105, 65}}, {"B1", {760, 112, 105, 65}}, {"B2", {648, 112, 105, 65}},
            {"B3", {536, 112, 105, 65}}, {"B4", {424, 112, 105, 65}}, {"B5", {312, 112, 105, 65}},
            {"C0", {560, 192, 105, 65}}, {"C1", {448, 192, 105, 65}}, {"C2", {336, 192, 105, 65}},
            {"C3", {224, 192, 105, 65}}, {"C4", {112, 192, 105, 65}}, {"C5", {0, 192, 105, 65}},
            {"D2", {560, 336, 105, 65}}, {"D3", {448, 336, 105, 65}}, {"D4", {336, 336, 105, 65}},
            {"D5", {224, 336, 105, 65}}, {"D6", {112, 336, 105, 65}},
            {"PIOAusgabeX", {16, 64, 257, 41}}, {"XMComm5", {216, 424, 313, 161}},
        };
        QList<QRect> places;
        for (const Place &control : controls) {
            auto *widget = form.findChild<QWidget *>(QLatin1String(control.name));
            QVERIFY2(widget, control.name);
            QCOMPARE(widget->geometry(), control.place);
            QVERIFY(form.rect().contains(widget->geometry()));
            for (const QRect &other : places)
                QVERIFY2(!other.intersects(control.place), control.name);
            places << control.place;
        }

        // Tab order: the status area, the channels by index, then the refresh button.
        QWidget *current = form.statusArea();
        QCOMPARE(current->objectName(), QStringLiteral("XMComm5"));
        current = current->nextInFocusChain();
        // The focus chain also passes through widgets that take no focus or are hidden; these are
        // skipped, because tab never stops at them.
        while (current->focusPolicy() == Qt::NoFocus || !current->isVisible())
            current = current->nextInFocusChain();
        // The channels must follow in the order of Expected::Channels, and after the last channel
        // the next stop is the refresh button.
        for (const Expected::ChannelOnBoard &channel : Expected::Channels) {
            QCOMPARE(current->objectName(), QLatin1String(channel.name));
            current = current->nextInFocusChain();
            while (current->focusPolicy() == Qt::NoFocus || !current->isVisible())
                current = current->nextInFocusChain();
        }
        QCOMPARE(current, static_cast<QWidget *>(form.refreshButton()));
    }

    // Every line of the status area can be read: the text starts a little inside its frame and,
    // with all the lines it can have, still fits inside it.
    void statusAreaShowsAllItsLines()
    {
        BoxAnswerer answerer;
        Form1 &form = panel->start();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        LinkStatusArea *area = form.statusArea();
        // Reporting a stopped log adds a line, which brings the status text to seven lines.
        area->setLogStopped(QStringLiteral("Schreiben in /var/log/velunka/austausch.log ist fehlgeschlagen (kein Platz)"));
        const QStringList lines = area->statusText().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 7);

        auto *text = area->findChild<QLabel *>();
        QVERIFY(text);
        QCOMPARE(text->text(), area->statusText());
        QVERIFY(text->isVisible());
        // The label fills the frame's contents less 6 px on the left and right and 4 px at the top
        // and bottom.
        QCOMPARE(text->geometry(), area->contentsRect().marginsRemoved(QMargins(6, 4, 6, 4)));
        // heightForWidth gives the height the wrapped text needs at the label's width, and that
        // height must not exceed the label's own height.
        QVERIFY2(text->heightForWidth(text->width()) <= text->height(),
                 qPrintable(QStringLiteral("%1 px of text in %2 px").arg(text->heightForWidth(text->width())).arg(text->height())));
    }

    void buttonsCarryTheirNamesAndCaptions()
    {
        BoxAnswerer answerer;
        Form1 &form = panel->start();
        // The caption is 98 characters long; the checks below show it cannot stand on one line of
        // the button face.
        QCOMPARE(form.refreshButton()->text().size(), 98);
        QCOMPARE(form.refreshButton()->text(),
                 Expected::RefreshCaption);
        // the caption wraps, and all of it fits the face
        WrappingButton *refresh = form.refreshButton();
        const QRect area = refresh->captionArea();
        const QFontMetrics metrics(refresh->captionFont());
        // This is the room the word-wrapped caption needs in the caption area. It must fit inside
        // the area and span at least two lines, and its unwrapped width must exceed the area, so
        // wrapping is actually needed.
        const QRect needed = metrics.boundingRect(area, Qt::AlignCenter | Qt::TextWordWrap, refresh->text());
        QVERIFY(area.contains(needed));
        QVERIFY2(needed.height() >= 2 * metrics.lineSpacing(), "the caption is not wrapped");
        QVERIFY(metrics.horizontalAdvance(refresh->text()) > area.width());

        // Equal cache keys mean shared image data, so the set counts the distinct images behind
        // all the slots.
        QSet<qint64> images; // the pixmaps behind the buttons' image slots
        for (int index = 1; index <= Expected::ChannelCount; ++index) {
            const Expected::ChannelOnBoard &channel = Expected::Channels[index - 1];
            ChannelButton *button = form.channelButton(index);
            images << button->faceImage().cacheKey() << button->disabledImage().cacheKey() << button->pressedImage().cacheKey();
            QCOMPARE(button->text(), QLatin1String(channel.name));
            QVERIFY(button->toolTip().contains(Expected::channelPortAndBit(channel.port, channel.bit)));
            QCOMPARE(button->accessibleName(), button->toolTip());
            // The disabled slot shows the light button image and the pressed slot the dark one.
            QVERIFY(sameImage(button->disabledImage(), lightButtonImage()));
            QVERIFY(sameImage(button->pressedImage(), darkButtonImage()));
            QCOMPARE(button->font().weight(), QFont::Black);
            QCOMPARE(button->font().pointSizeF(), 13.5);
        }
        // Seventeen buttons, three slots each, one light and one dark image among them all.
        QCOMPARE(images.size(), 2);
    }

    void channelsWithoutAnActionSendNothing()
    {
        BoxAnswerer answerer;
        Form1 &form = panel->start();
        // These twelve channels have no action: each turns dark while pressed and light again once
        // released, yet nothing is sent.
        for (const char *name : {"B0", "B1", "B2", "B3", "B4", "C0", "C1", "C2", "C3", "D4", "D5", "D6"}) {
            ChannelButton *button = panel->button(name);
            QTest::mousePress(button, Qt::LeftButton);
            QVERIFY2(sameImage(button->shownImage(), darkButtonImage()), name); // held down: dark
            QTest::mouseRelease(button, Qt::LeftButton);
            QVERIFY2(sameImage(button->shownImage(), lightButtonImage()), name);
        }
        QTest::qWait(50); // time for a box or a request, which must not come
        QVERIFY(answerer.boxes.isEmpty());
        QCOMPARE(panel->board.board->requestCount(), 0);
        // The board's request count and the link's sent byte count both stay at zero, so not even
        // a partial request left the link.
        QCOMPARE(form.link().bytesSent(), 0);
    }
};

// QTEST_MAIN and not the GUI-less main, because these tests show the window and its widgets.
QTEST_MAIN(PanelTest)
#include "test_panel.moc"
