// The input refresh pressed on the real window, on a simulated board over its pty.
#include "tests/support/boxanswerer.h"
#include "tests/support/expectedtexts.h"
#include "tests/support/panelfixture.h"
#include "panel/wrappingbutton.h"

class RefreshTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<PanelFixture> panel;
    // Dereferences the fixture's board, so it can only be used between init and cleanup, while
    // panel holds a fixture.
    SimulatedBoard &board() { return *panel->board.board; }

    // Clicks the form's refresh button; each test calls it only after panel->start() has given it
    // a form.
    void refresh() { QTest::mouseClick(panel->form->refreshButton(), Qt::LeftButton); }

private slots:
    // A new fixture for each test function, so inputs, recorded requests and the link's state
    // don't carry from one test to the next.
    void init() { panel = std::make_unique<PanelFixture>(); }
    void cleanup() { panel.reset(); }

    void paintsTheSetInputsDarkAndConfirms()
    {
        // Each set bit of the three bytes becomes one dark channel of B, C and D: 0x3f gives B0 to
        // B5, 0x21 gives C0 and C5, 0x7c gives D2 to D6.
        board().setInputs({0x3f, 0x21, 0x7c});
        BoxAnswerer answerer;
        Form1 &form = panel->start();
        refresh();
        QCOMPARE(darkChannels(form), (QStringList{"B0", "B1", "B2", "B3", "B4", "B5", "C0", "C5",
                                                  "D2", "D3", "D4", "D5", "D6"}));
        QCOMPARE(answerer.boxes.size(), 1);
        QCOMPARE(answerer.boxes.first().title, Expected::PanelTitle);
        QCOMPARE(answerer.boxes.first().text, Expected::RefreshDone);
        QCOMPARE(answerer.boxes.first().icon, QMessageBox::NoIcon);
        QCOMPARE(board().requests().at(0).bytes, QByteArray::fromHex("013F3FFC000000"));
    }

    void aSecondRefreshTurnsClearedInputsLight()
    {
        board().setInputs({0x3f, 0x3f, 0x7c});
        BoxAnswerer answerer;
        Form1 &form = panel->start();
        refresh();
        // 0x3f, 0x3f and 0x7c set six, six and five bits, so 17 channels are dark.
        QCOMPARE(darkChannels(form).size(), 17);
        board().setInputs({0x02, 0x00, 0x10});
        refresh();
        QCOMPARE(darkChannels(form), (QStringList{"B1", "D4"}));
        QCOMPARE(answerer.boxes.size(), 2);
    }

    void facesArePaintedBeforeTheConfirmation()
    {
        board().setInputs({0x01, 0x00, 0x00});
        QStringList darkDuringBox;
        // The answerer's callback runs while the confirmation is up, so it records the faces as
        // they are at that moment.
        BoxAnswerer answerer([&](const SeenBox &, int) { darkDuringBox = darkChannels(*panel->form); });
        panel->start();
        refresh();
        QCOMPARE(darkDuringBox, QStringList{"B0"}); // painted before the confirmation
    }

    void missingPortLeavesEveryFaceAsBefore()
    {
        board().setInputs({0x05, 0x00, 0x08});
        BoxAnswerer answerer;
        Form1 &form = panel->start();
        refresh();
        const QStringList before = darkChannels(form);
        QCOMPARE(before, (QStringList{"B0", "B2", "D3"}));

        // Closing the link and unplugging the board leaves the next refresh with no port.
        form.link().setOpen(false);
        board().unplug();
        refresh();
        QCOMPARE(answerer.boxes.size(), 2);
        QCOMPARE(answerer.boxes.last().text, Expected::OfflineText);
        QCOMPARE(darkChannels(form), before);

        board().plugIn();
        board().setInputs({0x00, 0x00, 0x00});
        refresh();
        QCOMPARE(darkChannels(form), QStringList());
    }
};

QTEST_MAIN(RefreshTest)
#include "test_refresh.moc"
