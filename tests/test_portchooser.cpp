// Choosing the port in the real window: the status area's context menu and its free entry, the
// choice remembered in a temporary configuration folder and taken by the next window, the order
// command line, remembered, port 3, and how the status area names a port given by device.
#include "tests/support/ownconfigfolder.h"
#include "tests/support/boxanswerer.h"
#include "tests/support/expectedtexts.h"
#include "panel/failurereport.h"
#include "boardactions/inputrefresh.h"
#include "tests/support/panelfixture.h"
#include "link/portchoice.h"
#include "tests/support/ser2netfixture.h"
#include "panel/wrappingbutton.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QDialogButtonBox>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>

namespace {
QSettings panelSettings()
{
    return QSettings(QStringLiteral("Velunka"), QStringLiteral("velunka"));
}

// The status text holds several lines separated by newlines; the port line is the first, and the
// later lines (the state, notes) are left to other checks.
QString firstStatusLine(const Form1 &form)
{
    return form.statusArea()->statusText().split(QLatin1Char('\n')).first();
}

// What the free-entry dialog showed before the test typed into it; chooseOther's timer fills it
// in, and an empty title means the dialog was never seen.
struct DialogAnswer
{
    QString title;
    QString label;
    QString offered;
};
} // namespace

class PortChooserTest : public QObject
{
    Q_OBJECT

    OwnConfigFolder config;
    // Built afresh in init and destroyed in cleanup, so every test function starts with a new
    // simulated board and no window left over from the one before.
    std::unique_ptr<PanelFixture> panel;

    // Sends a mouse context-menu event at the centre of the status area, then looks the menu up
    // among the form's children by the object name "portMenu". It gives null when no such menu
    // exists or it is not exposed in time. Callers close the menu themselves before opening it
    // again.
    QMenu *openMenu(Form1 &form)
    {
        LinkStatusArea *area = form.statusArea();
        const QPoint at = area->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, area->mapToGlobal(at));
        QApplication::sendEvent(area, &event);
        auto *menu = form.findChild<QMenu *>(QStringLiteral("portMenu"));
        // A menu that never comes on the screen is no menu the operator could choose from.
        if (menu && !QTest::qWaitForWindowExposed(menu))
            return nullptr;
        return menu;
    }

    // Matches the exact action text, so changed wording or an added accelerator ampersand makes it
    // return null; the first match wins.
    static QAction *entry(QMenu *menu, const QString &text)
    {
        for (QAction *action : menu->actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }

    // Collects the text of every checked action in menu order; the tests expect exactly one, the
    // current port choice.
    static QStringList checkedEntries(QMenu *menu)
    {
        QStringList checked;
        for (QAction *action : menu->actions())
            if (action->isChecked())
                checked << action->text();
        return checked;
    }

    // Opens the menu, picks the free entry and answers its dialog with the text.
    std::shared_ptr<DialogAnswer> chooseOther(Form1 &form, const QString &text)
    {
        // Held by shared pointer because the timer's lambda keeps its own copy, while the timer
        // itself is captured by reference and lives only as long as this call.
        auto answer = std::make_shared<DialogAnswer>();
        // The dialog is modal and runs its own event loop, so it is answered from a 5 ms timer
        // started before the entry is clicked rather than by code after the click.
        QTimer timer;
        timer.setInterval(5);
        connect(&timer, &QTimer::timeout, [&timer, answer, text] {
            // Ticks with no visible QInputDialog as the active modal widget do nothing and keep
            // the timer running.
            auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            // Stopped first so that a later tick cannot answer a second dialog.
            timer.stop();
            // Read before setTextValue replaces the offered text with the test's own.
            answer->title = dialog->windowTitle();
            answer->label = dialog->labelText();
            answer->offered = dialog->textValue();
            dialog->setTextValue(text);
            // Relies on the dialog having a button box with an OK button; clicking it accepts the
            // typed text.
            QTest::mouseClick(dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        timer.start();
        QMenu *menu = openMenu(form);
        if (!menu)
            return nullptr;
        QAction *other = entry(menu, Expected::OtherPortEntry);
        if (!other)
            return nullptr;
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(other).center());
        // Done once the timer has filled in the title and no modal widget is active any more;
        // after 5 seconds this gives null, which every caller checks with QVERIFY.
        if (!QTest::qWaitFor([&] { return !answer->title.isEmpty() && !QApplication::activeModalWidget(); }, 5000))
            return nullptr;
        return answer;
    }

private slots:
    // Taken once for the whole run, before any test touches the settings.
    void initTestCase() { config.take(); }
    void init()
    {
        // Cleared before the fixture exists, so no test sees a port that another test chose and
        // kept.
        panelSettings().clear();
        panel = std::make_unique<PanelFixture>();
    }
    // Destroys the window and the board before the next init builds new ones.
    void cleanup() { panel.reset(); }

    // With nothing remembered the window starts on port 3, and the status line names it together
    // with the path of the fixture board's link.
    void statusAreaSaysHowToChoose()
    {
        BoxAnswerer answerer;
        Form1 &form = panel->start();
        QCOMPARE(form.statusArea()->toolTip(), Expected::PortMenuHint);
        QCOMPARE(firstStatusLine(form), Expected::statusPort("3", panel->board.linkPath()));
    }

    void otherPortFromTheMenuTakesEffectAndIsRemembered()
    {
        // a second board, reached through a symbolic link by its name
        QTemporaryDir other;
        // A full path inside a temporary folder, given to the second board as its link; the dialog
        // is answered with this same path.
        const QString otherLink = other.filePath(QStringLiteral("usb-PIO-if00"));
        SimulatedBoard secondBoard(otherLink);
        // These inputs produce the single dark channel that the refresh further down expects.
        secondBoard.setInputs({0x04, 0x00, 0x00});

        BoxAnswerer answerer;
        Form1 &form = panel->start();
        QVERIFY(form.link().isOpen());
        QMenu *menu = openMenu(form);
        QVERIFY(menu);
        // Before any choice, the standard entry is the only checked one.
        QCOMPARE(checkedEntries(menu), QStringList{Expected::StandardPortEntry});
        QVERIFY(entry(menu, Expected::OtherPortEntry));
        // Closed so that chooseOther can open a fresh menu of its own.
        menu->close();

        const auto answer = chooseOther(form, otherLink);
        QVERIFY(answer);
        QCOMPARE(answer->title, Expected::OtherPortTitle);
        QCOMPARE(answer->label, Expected::OtherPortLabel);
        // The dialog offers the current choice, port 3, as its starting text.
        QCOMPARE(answer->offered, QStringLiteral("3"));
        QVERIFY(answerer.boxes.isEmpty());

        // closed at once, the new port shown with the device it leads to, and kept
        QVERIFY(!form.link().isOpen());
        QCOMPARE(form.link().deviceName(), otherLink);
        QCOMPARE(firstStatusLine(form), Expected::statusPortThroughLink(otherLink, secondBoard.devicePath()));
        QCOMPARE(statusLine(form, "Zustand"), Expected::StatusClosed);
        // The choice is kept exactly as typed, and the settings file now exists in the temporary
        // folder.
        QCOMPARE(panelSettings().value(QStringLiteral("Schnittstelle/Port")).toString(), otherLink);
        QVERIFY(QFile::exists(config.filePath(QStringLiteral("Velunka/velunka.conf"))));

        // the next command goes to the new board
        QTest::mouseClick(form.refreshButton(), Qt::LeftButton);
        QCOMPARE(answerer.texts(), QStringList{Expected::RefreshDone});
        // One request on the new board and none on the fixture's own board show that the refresh
        // went through the chosen link.
        QCOMPARE(secondBoard.requestCount(), 1);
        QCOMPARE(panel->board.board->requestCount(), 0);
        QCOMPARE(darkChannels(form), QStringList{QStringLiteral("B2")});

        menu = openMenu(form);
        // After a free choice, the checked entry is the one built from that path, not the standard
        // entry.
        QCOMPARE(checkedEntries(menu), QStringList{Expected::chosenPortEntry(otherLink)});
        menu->close();

        // a new window starts on the remembered port, without a box
        panel->form.reset();
        BoxAnswerer second;
        Form1 &next = panel->start();
        // The start port comes from the settings as a device choice, and it opens without any box.
        QCOMPARE(next.startPort(), PortChoice::device(otherLink));
        QVERIFY(next.link().isOpen());
        QCOMPARE(next.link().deviceName(), otherLink);
        QVERIFY(second.boxes.isEmpty());
    }

    // A board on another machine, typed as a URL: the next command connects through ser2net, the
    // menu keeps the URL as the last choice, and it is remembered as written.
    void networkPortTypedInTheChooser()
    {
        // Skips the test instead of failing it when ser2net cannot be found.
        if (!Ser2NetFixture::available())
            QSKIP("ser2net is not installed (scripts/install-deps installs it)");
        panel->board.board->setInputs({0x00, 0x21, 0x00});
        // Serves the fixture board's device over the network in RFC 2217 mode; if the server fails
        // to start, its log is shown.
        Ser2NetFixture server(panel->board.board->devicePath(), Ser2NetFixture::Mode::Rfc2217);
        QVERIFY2(server.start(), qPrintable(server.log()));

        BoxAnswerer answerer;
        // Starts on a board that is missing, so the window begins offline and shows one offline
        // box before any choice.
        Form1 &form = panel->start(panel->missingBoard());
        QCOMPARE(answerer.texts(), QStringList{Expected::OfflineText});
        QVERIFY(chooseOther(form, server.url()));
        // Before any connection the status line names only the URL; after the refresh it also
        // names the local address and the server port it connected to.
        QCOMPARE(firstStatusLine(form), QStringLiteral("Schnittstelle %1").arg(server.url()));
        QCOMPARE(panelSettings().value(QStringLiteral("Schnittstelle/Port")).toString(), server.url());

        QTest::mouseClick(form.refreshButton(), Qt::LeftButton);
        QCOMPARE(answerer.texts(), (QStringList{Expected::OfflineText, Expected::RefreshDone}));
        QCOMPARE(darkChannels(form), (QStringList{"C0", "C5"}));
        QCOMPARE(firstStatusLine(form),
                 QStringLiteral("Schnittstelle %1 (verbunden mit 127.0.0.1:%2)").arg(server.url()).arg(server.port()));

        QMenu *menu = openMenu(form);
        QVERIFY(menu);
        QCOMPARE(checkedEntries(menu), QStringList{Expected::chosenPortEntry(server.url())});
        menu->close();
    }

    // Seeds a remembered device path that does not exist, so the start is offline.
    void standardEntryGoesBackToPort3()
    {
        rememberedIs(QStringLiteral("/dev/nonexistent-velunka"));
        BoxAnswerer answerer;
        Form1 &form = panel->start();
        QCOMPARE(answerer.texts(), QStringList{Expected::OfflineText}); // a remembered port that is gone: offline
        QMenu *menu = openMenu(form);
        QVERIFY(menu);
        QAction *standard = entry(menu, Expected::StandardPortEntry);
        QVERIFY(standard);
        // Clicking the standard entry opens no dialog, so no timer is needed; it sets port 3,
        // stores the text "3", and the next refresh reaches the fixture's board.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(standard).center());
        QCOMPARE(form.link().portNumber(), 3);
        QCOMPARE(firstStatusLine(form), Expected::statusPort("3", panel->board.linkPath()));
        QCOMPARE(panelSettings().value(QStringLiteral("Schnittstelle/Port")).toString(), QStringLiteral("3"));
        QTest::mouseClick(form.refreshButton(), Qt::LeftButton);
        QCOMPARE(answerer.texts(), (QStringList{Expected::OfflineText, Expected::RefreshDone}));
    }

    // The dialog is German down to Qt's own buttons, whatever the locale; Cancel leaves the port.
    void otherPortDialogSpeaksGerman()
    {
        BoxAnswerer answerer;
        Form1 &form = panel->start();
        QStringList buttons;
        QTimer timer;
        timer.setInterval(5);
        // Polls the same way as chooseOther but only records the button texts; ampersands are
        // removed because Qt marks accelerators with them, and a missing button is recorded as
        // "(none)".
        connect(&timer, &QTimer::timeout, [&timer, &buttons] {
            auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            timer.stop();
            auto *box = dialog->findChild<QDialogButtonBox *>();
            for (const auto which : {QDialogButtonBox::Ok, QDialogButtonBox::Cancel})
                buttons << (box->button(which) ? box->button(which)->text().remove(u'&') : QStringLiteral("(none)"));
            // Cancel must leave the choice on port 3 with the link still open.
            QTest::mouseClick(box->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        });
        timer.start();
        QMenu *menu = openMenu(form);
        QVERIFY(menu);
        QAction *other = entry(menu, OtherPortEntry);
        QVERIFY(other);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(other).center());
        // Waits until both buttons have been read and the dialog has closed.
        QTRY_VERIFY(!buttons.isEmpty() && !QApplication::activeModalWidget());
        QCOMPARE(buttons, (QStringList{QStringLiteral("OK"), QStringLiteral("Abbrechen")}));
        QCOMPARE(form.link().port(), PortChoice::number(3));
        QVERIFY(form.link().isOpen());
        QVERIFY(answerer.boxes.isEmpty());
    }

    // An entry of 256 is outside the port range: one warning box refuses it, the port stays 3, and
    // nothing is written to the settings.
    void badFreeEntryIsRefusedWithABox()
    {
        BoxAnswerer answerer;
        Form1 &form = panel->start();
        const auto answer = chooseOther(form, QStringLiteral("256"));
        QVERIFY(answer);
        QCOMPARE(answerer.boxes.size(), 1);
        QCOMPARE(answerer.boxes.first().title, Expected::GeneralFailureTitle);
        QCOMPARE(answerer.boxes.first().text,
                 Expected::generalFailure(Expected::portNumberOutOfRange("256"), 380));
        QCOMPARE(answerer.boxes.first().icon, QMessageBox::Warning);
        QCOMPARE(form.link().portNumber(), 3);
        QVERIFY(!panelSettings().contains(QStringLiteral("Schnittstelle/Port")));
    }

    void orderOfPrecedence_data()
    {
        // The rows say that the command line wins over a remembered value and a remembered value
        // wins over port 3; a remembered value that is no port, "0" or control characters, falls
        // back to port 3.
        QTest::addColumn<QString>("commandLine"); // empty: none
        QTest::addColumn<QString>("remembered");  // empty: none
        QTest::addColumn<QString>("used");
        QTest::newRow("nothing: port 3") << "" << "" << "3";
        QTest::newRow("remembered") << "" << "/dev/ttyUSB0" << "/dev/ttyUSB0";
        QTest::newRow("remembered number") << "" << "7" << "7";
        QTest::newRow("command line before remembered") << "/dev/ttyACM0" << "/dev/ttyUSB0" << "/dev/ttyACM0";
        QTest::newRow("command line alone") << "12" << "" << "12";
        QTest::newRow("remembered nonsense: port 3") << "" << "0" << "3";
        QTest::newRow("remembered control characters: port 3") << "" << "\x01\x02\x03" << "3";
    }
    void orderOfPrecedence()
    {
        QFETCH(QString, commandLine);
        QFETCH(QString, remembered);
        QFETCH(QString, used);
        if (!remembered.isEmpty())
            rememberedIs(remembered);
        // make builds the window without starting it, so the command-line port is set before the
        // start port is read.
        Form1 &form = panel->make();
        if (!commandLine.isEmpty())
            form.setCommandLinePort(parsePortChoice(commandLine));
        QCOMPARE(form.startPort(), parsePortChoice(used));
    }

    // What the configuration keeps is no port: the panel says so in the status area and starts on
    // port 3, without touching a device (or a lock file) of that name.
    void rememberedValueThatIsNoPort_data()
    {
        // Raw bytes written straight into the file rather than through QSettings; the why column
        // is the reason expected in the status note, with control characters shown escaped and
        // invalid bytes shown as U+FFFD.
        QTest::addColumn<QByteArray>("stored"); // the line in the configuration file
        QTest::addColumn<QString>("why");
        QTest::newRow("binary bytes") << QByteArray("Port=\x01\x02\xff\xfe\x03tty\n")
                                      << Expected::portNameWithControlCharacters(QStringLiteral("\\x01\\x02\uFFFD\uFFFD\\x03tty"));
        QTest::newRow("escaped by QSettings") << QByteArray("Port=\\x1b[31mtty\n")
                                              << Expected::portNameWithControlCharacters(QStringLiteral("\\x1B[31mtty"));
        QTest::newRow("a path with a tab") << QByteArray("Port=/dev/tty\tUSB0\n")
                                           << Expected::portNameWithControlCharacters(QStringLiteral("/dev/tty\\tUSB0"));
        QTest::newRow("number out of range") << QByteArray("Port=0\n") << Expected::portNumberOutOfRange(QStringLiteral("0"));
    }
    void rememberedValueThatIsNoPort()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, why);
        // The file is created under the temporary configuration folder, in the group the panel
        // reads its port from.
        QFile file(config.filePath(QStringLiteral("Velunka/velunka.conf")));
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[Schnittstelle]\n" + stored);
        file.close();
        // Lock files that already exist are listed first, so only lock files created during the
        // test are judged.
        const QStringList locksBefore = QDir(QStringLiteral("/run/lock")).entryList(QDir::Files);

        BoxAnswerer answerer;
        Form1 &form = panel->start();
        // The window falls back to port 3, opens it without a box, and adds a note line that gives
        // the reason.
        QCOMPARE(form.startPort(), PortChoice::number(3));
        QVERIFY(form.link().isOpen());
        QVERIFY(answerer.boxes.isEmpty());
        QCOMPARE(firstStatusLine(form), Expected::statusPort(QStringLiteral("3"), panel->board.linkPath()));
        QVERIFY2(form.statusArea()->statusText().split(u'\n').contains(Expected::statusRememberedPortIgnored(why)),
                 qPrintable(form.statusArea()->statusText()));
        // Only new lock files whose names contain a control character count as stray, since those
        // could only come from the ignored name.
        form.link().setOpen(false);
        QStringList strayLocks;
        for (const QString &lock : QDir(QStringLiteral("/run/lock")).entryList(QDir::Files))
            if (!locksBefore.contains(lock) && std::any_of(lock.begin(), lock.end(), [](QChar c) { return c.category() == QChar::Other_Control; }))
                strayLocks << lock;
        QCOMPARE(strayLocks, QStringList());

        // the operator's next choice is the port, and the note goes
        form.choosePort(PortChoice::number(3));
        QVERIFY(!form.statusArea()->statusText().contains(QStringLiteral("Gespeicherte Schnittstelle")));
    }

    void linkOpensADeviceByItsName()
    {
        // A SerialLink built directly with the fixture's port namer: a device choice has port
        // number 0 and opens; an empty device name throws VelunkaError.
        SerialLink link(panel->board.portNamer());
        link.setPort(PortChoice::device(panel->board.board->devicePath()));
        QCOMPARE(link.portNumber(), 0);
        link.setOpen(true);
        QVERIFY(link.isOpen());
        QVERIFY_THROWS_EXCEPTION(VelunkaError, link.setPort(PortChoice::device(QString())));
        QCOMPARE(link.deviceName(), panel->board.board->devicePath()); // a refused name changes nothing
    }

private:
    // Synced at once so that a window made afterwards reads the value from the file.
    void rememberedIs(const QString &text)
    {
        QSettings settings = panelSettings();
        settings.setValue(QStringLiteral("Schnittstelle/Port"), text);
        settings.sync();
    }
};

QTEST_MAIN(PortChooserTest)
#include "test_portchooser.moc"
