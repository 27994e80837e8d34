// The station's window as the operator at the end of the line uses it, offscreen: real
// pio-board-sim processes on pseudo-terminals as the units in their nests (one behind Debian's
// ser2net), a real SQLite results file, the keys typed into the fields as a barcode scanner types
// them, the buttons clicked. A scan's run and its verdict, a unit wired wrong, four sockets
// scanned in a row and running at once, a plan's prompt answered with OK and with Abbrechen,
// Abbrechen in the middle of a pulse, the retest rule, every refused input, a bad plan, a port
// that does not open beside one that does, the shift's figures from a prepared database, and a
// server out of reach in the status line.
#include "station/hourlychart.h"
#include "station/shiftpanel.h"
#include "station/socketcolumn.h"
#include "station/socketdesk.h"
#include "station/stationwindow.h"
#include "tests/support/planfixtures.h"
#include "tests/support/expectedtexts.h"
#include "tests/support/accessibilityrecorder.h"
#include "tests/support/boardprocess.h"
#include "tests/support/planfile.h"
#include "tests/support/resultsfile.h"
#include "tests/support/ser2netfixture.h"
#include "tests/support/storedruns.h"
#include "tests/support/windowactivator.h"

#include "results/recordedrun.h"
#include "results/resultsdatabase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QSet>
#include <QTest>

#include <memory>
#include <vector>

namespace {
const QString Simulator = QStringLiteral(PIO_BOARD_SIM);
constexpr int RunTimeoutMs = 60000; // generous: two cores shared with other tests

// The nests' plan with a pause that keeps a socket busy while the next ones are scanned.
const QByteArray SlowPlan = R"(name: Nestprüfung
steps:
  - name: Ruhe
    send: [0, 0, 0]
    expect: {C: {value: 0x00, mask: 0x03}}
  - name: Warten
    wait: 3000
  - name: B lesen
    expect: {B: 0x21}
)";

const QByteArray PromptPlan = R"(name: Nestprüfung
steps:
  - name: Einlegen
    prompt: "Prüfling einlegen und Klemme schließen"
  - name: B lesen
    expect: {B: 0x21}
)";

const QByteArray LongPulsePlan = R"(name: Nestprüfung
steps:
  - name: B5 an
    send: [0x20, 0, 0]
  - name: Puls D3
    pulse: D3
    hold: 30000
  - name: B lesen
    expect: {B: 0x21}
)";

// B5 on, then a pulse held long enough to pull the unit out meanwhile.
const QByteArray PulledOutPlan = R"(name: Nestprüfung
steps:
  - name: B5 an
    send: [0x20, 0, 0]
  - name: Puls D3
    pulse: D3
    hold: 5000
)";

enum class Unit { Good, Crossed, Missing };

QStringList boardOptions(Unit unit)
{
    if (unit == Unit::Crossed)
        return {"--wire", "B5=C1,B4=C0", "--inputs", "B=0x21,C=0,D=0"};
    return {"--wire", "B5=C0,B4=C1", "--inputs", "B=0x21,C=0,D=0"};
}

// The units in their nests, the plan, the results file and the station's window on them.
struct Rig
{
    QTemporaryDir folder;
    std::vector<std::unique_ptr<BoardProcess>> boards; // null for a missing unit
    std::vector<std::unique_ptr<Ser2NetFixture>> servers;
    QList<PortChoice> ports;
    std::unique_ptr<StationWindow> window;
    RunClock clock; // the station's; none: the real clock

    QString resultsFile() const { return folder.filePath(QStringLiteral("results.sqlite")); }

    bool start(const QList<Unit> &units, bool throughSer2net = false)
    {
        for (qsizetype k = 0; k < units.size(); ++k) {
            const QString link = folder.filePath(QStringLiteral("ttyNest%1").arg(k + 1));
            if (units.at(k) == Unit::Missing) {
                boards.emplace_back();
                ports << parsePortChoice(link);
                continue;
            }
            auto &board = boards.emplace_back(std::make_unique<BoardProcess>(Simulator, link, boardOptions(units.at(k))));
            if (!board->start())
                return false;
            if (!throughSer2net) {
                ports << parsePortChoice(link);
                continue;
            }
            auto &server = servers.emplace_back(std::make_unique<Ser2NetFixture>(board->device(), Ser2NetFixture::Mode::Raw));
            if (!server->start())
                return false;
            ports << parsePortChoice(server->url());
        }
        return true;
    }

    // The window on the plan's text; `results` empty: the rig's own SQLite file.
    StationWindow &open(const QByteArray &plan, int maxAttempts = 0, const QString &results = {})
    {
        StationSetup setup;
        setup.planFile = writeFile(folder, QStringLiteral("nest.yaml"), plan);
        setup.ports = ports;
        setup.results = parseResultsLocation(results.isEmpty() ? QStringLiteral("sqlite:") + resultsFile() : results);
        setup.stationName = QStringLiteral("Platz-1");
        setup.maxAttempts = maxAttempts;
        setup.programVersion = QStringLiteral("velunka-station 1.0");
        setup.clock = clock;
        window = std::make_unique<StationWindow>(setup);
        window->resize(1600, 900);
        window->show();
        window->activateWindow();
        return *window;
    }

    SocketColumn &column(int number) const { return *window->column(number); }

    // The verdict once the socket's run has ended and been written.
    QString verdictOf(int number) const
    {
        (void)QTest::qWaitFor([&] { return !column(number).verdictText().isEmpty() && window->desk(number)->state() == SocketDesk::State::Idle; },
                        RunTimeoutMs);
        return column(number).verdictText();
    }

    // The rows of the results file: "unit|socket|station|verdict|first failed step".
    QStringList runRows() const
    {
        return sqliteRows(resultsFile(), QStringLiteral("SELECT unit, socket, station, verdict, coalesce(first_failed_step, '') "
                                                        "FROM runs ORDER BY socket, started_at"));
    }
    bool waitForRuns(int count) const
    {
        return QTest::qWaitFor([&] { return runRows().size() >= count && !runRows().first().startsWith("(failed"); }, RunTimeoutMs);
    }
};

// With VELUNKA_STATION_SCREENSHOTS set to a folder, the window as it is now, for a person to
// look at: NAME.png there.
void keepScreenshot(QWidget &window, const QString &name)
{
    const QString folder = qEnvironmentVariable("VELUNKA_STATION_SCREENSHOTS");
    if (!folder.isEmpty())
        window.grab().save(folder + u'/' + name + QStringLiteral(".png"));
}

// As a barcode scanner does it: the number's keys, then Enter, into whatever has the focus.
void scan(const QString &number, QWidget *into = nullptr)
{
    QWidget *target = into ? into : QApplication::focusWidget();
    QVERIFY2(target, "nothing has the focus");
    QTest::keyClicks(target, number);
    QTest::keyClick(target, Qt::Key_Return);
}

} // namespace

class StationWindowTest : public QObject
{
    Q_OBJECT

    WindowActivator activator;

private slots:
    void scanRunsThePlanAndShowsPassed()
    {
        Rig rig;
        QVERIFY(rig.start({Unit::Good}));
        StationWindow &window = rig.open(Plans::Nest);
        QVERIFY(WindowActivator::keyboardOn(&window));
        // The operator scans without a click: the focus waits in socket 1's field.
        QTRY_COMPARE(QApplication::focusWidget(), rig.column(1).field());
        scan(QStringLiteral("4711"));
        QCOMPARE(rig.verdictOf(1), Expected::Passed);
        QCOMPARE(rig.column(1).stepLines(), (QStringList{"ok  Schritt 1: Ruhe", "ok  Schritt 2: B5 auf C0",
                                                         "ok  Schritt 3: Puls D3", "ok  Schritt 4: B lesen"}));
        QCOMPARE(rig.boards[0]->requests(), (QStringList{"00 00 00", "20 00 00", "00 00 88", "00 00 00", "00 00 00", "00 00 00"}));
        QVERIFY(rig.waitForRuns(1));
        QCOMPARE(rig.runRows(), QStringList{"4711|1|Platz-1|passed|"});
        // The verdict stays while nothing is scanned.
        QTest::qWait(300);
        QCOMPARE(rig.column(1).verdictText(), Expected::Passed);
    }

    void aNewVerdictIsANameChangeOfItsLabel()
    {
        AccessibilityRecorder recorder;
        Rig rig;
        QVERIFY(rig.start({Unit::Good}));
        rig.open(Plans::Nest);
        scan(QStringLiteral("4711"), rig.column(1).field());
        QCOMPARE(rig.verdictOf(1), Expected::Passed);
        QObject *verdict = nullptr;
        for (const NotedAccessibilityEvent &event : std::as_const(recorder.events))
            if (event.type == QAccessible::NameChanged && event.description == QLatin1String("Urteil Nest 1"))
                verdict = event.object;
        QVERIFY2(verdict, "no name change of socket 1's verdict");
        QAccessibleInterface *label = QAccessible::queryAccessibleInterface(verdict);
        QVERIFY(label);
        QCOMPARE(label->text(QAccessible::Name), Expected::Passed);
        QCOMPARE(label->text(QAccessible::Description), QStringLiteral("Urteil Nest 1"));
        // The field and the list by their names.
        QCOMPARE(QAccessible::queryAccessibleInterface(rig.column(1).field())->text(QAccessible::Name),
                 QStringLiteral("Seriennummer Nest 1"));
    }

    void tabWalksTheSocketsInOrder()
    {
        Rig rig;
        QVERIFY(rig.start({Unit::Good, Unit::Good, Unit::Good}));
        StationWindow &window = rig.open(Plans::Nest);
        QVERIFY(WindowActivator::keyboardOn(&window));
        QTRY_COMPARE(QApplication::focusWidget(), rig.column(1).field());
        // Nothing runs: no prompt, no Abbrechen to stop at; field after field.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), rig.column(2).field());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), rig.column(3).field());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), rig.column(2).field());
        // A running socket's Abbrechen comes after its field.
        scan(QStringLiteral("4711"));
        QTRY_COMPARE(QApplication::focusWidget(), rig.column(3).field());
        rig.column(2).field()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), rig.column(2).stopButton());
        QCOMPARE(rig.verdictOf(2), Expected::Passed);
    }

    void aJigWiredWrongShowsTheFailedStep()
    {
        Rig rig;
        QVERIFY(rig.start({Unit::Crossed}));
        rig.open(Plans::Nest);
        scan(QStringLiteral("SN-0815"), rig.column(1).field());
        QCOMPARE(rig.verdictOf(1), Expected::NotPassed);
        QCOMPARE(rig.column(1).verdictDetail(), QStringLiteral("Prüfling SN-0815\n"
                                                               "Schritt 2: B5 auf C0\n"
                                                               "erwartet: C0=1, C1=0\n"
                                                               "gelesen: B=0x21 C=0x02 D=0x00\n"
                                                               "C0 erwartet 1, gelesen 0; C1 erwartet 0, gelesen 1"));
        QCOMPARE(rig.column(1).stepLines(),
                 (QStringList{"ok  Schritt 1: Ruhe", "FEHLER  Schritt 2: B5 auf C0: C0 erwartet 1, gelesen 0; C1 erwartet 0, gelesen 1",
                              "übersprungen  Schritt 3: Puls D3", "übersprungen  Schritt 4: B lesen"}));
        QVERIFY(rig.waitForRuns(1));
        QCOMPARE(rig.runRows(), QStringList{"SN-0815|1|Platz-1|failed|2"});
        keepScreenshot(*rig.window, QStringLiteral("one-socket-failed"));
        // The next scan takes the verdict away and runs again.
        scan(QStringLiteral("SN-0816"), rig.column(1).field());
        QTRY_COMPARE(rig.column(1).verdictText(), QString());
        QCOMPARE(rig.verdictOf(1), Expected::NotPassed);
    }

    void fourSocketsScannedInARowRunAtOnce()
    {
        Rig rig;
        QVERIFY(rig.start({Unit::Good, Unit::Good, Unit::Good, Unit::Good}));
        StationWindow &window = rig.open(SlowPlan);
        QVERIFY(WindowActivator::keyboardOn(&window));
        QTRY_COMPARE(QApplication::focusWidget(), rig.column(1).field());
        for (int socket = 1; socket <= 4; ++socket) {
            QCOMPARE(QApplication::focusWidget(), rig.column(socket).field());
            scan(QStringLiteral("A-%1").arg(socket));
        }
        // Every socket runs while the last was scanned: the first is still in its pause.
        for (int socket = 1; socket <= 4; ++socket)
            QCOMPARE(window.desk(socket)->state(), SocketDesk::State::Running);
        keepScreenshot(window, QStringLiteral("four-sockets-running"));
        for (int socket = 1; socket <= 4; ++socket)
            QCOMPARE(rig.verdictOf(socket), Expected::Passed);
        QVERIFY(rig.waitForRuns(4));
        QCOMPARE(rig.runRows(), (QStringList{"A-1|1|Platz-1|passed|", "A-2|2|Platz-1|passed|", "A-3|3|Platz-1|passed|",
                                             "A-4|4|Platz-1|passed|"}));
        QTRY_COMPARE(window.shiftPanel()->unitsText(), QStringLiteral("4"));
        keepScreenshot(window, QStringLiteral("four-sockets-passed"));
    }

    void aPromptStopsTheRunUntilAnswered_data()
    {
        QTest::addColumn<bool>("byKeyboard");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("verdict");
        QTest::addColumn<QString>("recorded");
        QTest::addColumn<QStringList>("requests");
        QTest::newRow("OK clicked") << false << "OK" << Expected::Passed << "4711|1|Platz-1|passed|" << QStringList{"00 00 00", "00 00 00"};
        QTest::newRow("OK by Enter") << true << "OK" << Expected::Passed << "4711|1|Platz-1|passed|" << QStringList{"00 00 00", "00 00 00"};
        // Stopped in the prompt's step: the run's first step that did not pass.
        QTest::newRow("Abbrechen clicked") << false << "Abbrechen" << Expected::Aborted << "4711|1|Platz-1|aborted|1"
                                           << QStringList{"00 00 00"};
        QTest::newRow("Abbrechen by Esc") << true << "Abbrechen" << Expected::Aborted << "4711|1|Platz-1|aborted|1"
                                          << QStringList{"00 00 00"};
    }
    void aPromptStopsTheRunUntilAnswered()
    {
        QFETCH(bool, byKeyboard);
        QFETCH(QString, answer);
        Rig rig;
        QVERIFY(rig.start({Unit::Good, Unit::Good}));
        StationWindow &window = rig.open(PromptPlan);
        QVERIFY(WindowActivator::keyboardOn(&window));
        QTRY_COMPARE(QApplication::focusWidget(), rig.column(1).field());
        scan(QStringLiteral("4711"));
        QTRY_VERIFY_WITH_TIMEOUT(rig.column(1).promptShown(), RunTimeoutMs);
        QCOMPARE(rig.column(1).promptText(), QStringLiteral("Prüfling einlegen und Klemme schließen"));
        QCOMPARE(rig.column(1).stepLines(), QStringList{"läuft  Schritt 1: Einlegen"});
        // The prompt is no box over the window: the next socket takes its scan and runs meanwhile.
        QCOMPARE(QApplication::focusWidget(), rig.column(2).field());
        scan(QStringLiteral("4712"));
        QTRY_VERIFY_WITH_TIMEOUT(rig.column(2).promptShown(), RunTimeoutMs);
        keepScreenshot(window, QStringLiteral("two-prompts"));
        QTest::qWait(500);
        QCOMPARE(rig.column(1).verdictText(), QString());
        QCOMPARE(rig.boards[0]->requests(), QStringList{});

        if (byKeyboard) {
            // Tab back to socket 1's prompt: its field, then its OK.
            rig.column(1).field()->setFocus(Qt::TabFocusReason);
            if (answer == QLatin1String("OK")) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QCOMPARE(QApplication::focusWidget(), rig.column(1).promptOkButton());
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            } else {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            }
        } else {
            auto *button = answer == QLatin1String("OK") ? rig.column(1).promptOkButton() : rig.column(1).promptCancelButton();
            QCOMPARE(button->text(), answer);
            QTest::mouseClick(button, Qt::LeftButton);
        }
        QFETCH(QString, verdict);
        QCOMPARE(rig.verdictOf(1), verdict);
        QVERIFY(!rig.column(1).promptShown());
        QFETCH(QStringList, requests);
        QCOMPARE(rig.boards[0]->requests(), requests);
        QVERIFY(rig.waitForRuns(1));
        QFETCH(QString, recorded);
        QCOMPARE(rig.runRows(), QStringList{recorded});
        // Socket 2 still waits at its own prompt.
        QVERIFY(rig.column(2).promptShown());
        QCOMPARE(window.desk(2)->state(), SocketDesk::State::Running);
    }

    void abbrechenInTheMiddleOfAPulseSwitchesOff_data()
    {
        QTest::addColumn<bool>("byKeyboard");
        QTest::newRow("clicked") << false;
        QTest::newRow("Esc") << true;
    }
    void abbrechenInTheMiddleOfAPulseSwitchesOff()
    {
        QFETCH(bool, byKeyboard);
        Rig rig;
        QVERIFY(rig.start({Unit::Good}));
        StationWindow &window = rig.open(LongPulsePlan);
        QVERIFY(WindowActivator::keyboardOn(&window));
        scan(QStringLiteral("4711"), rig.column(1).field());
        // The pulse is on: its on-request has reached the board.
        QVERIFY(rig.boards[0]->waitForRequests(2, RunTimeoutMs));
        QCOMPARE(rig.boards[0]->requests(), (QStringList{"20 00 00", "00 00 88"}));
        QTRY_COMPARE(rig.column(1).stepLines().value(1), QStringLiteral("läuft  Schritt 2: Puls D3"));
        if (byKeyboard) {
            rig.column(1).field()->setFocus(Qt::TabFocusReason);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        } else {
            QPushButton *stop = rig.column(1).stopButton();
            QCOMPARE(stop->text(), QStringLiteral("Abbrechen"));
            QTest::mouseClick(stop, Qt::LeftButton);
        }
        QCOMPARE(rig.verdictOf(1), Expected::Aborted);
        // The pulse's off-request, then the all-off.
        QCOMPARE(rig.boards[0]->requests(), (QStringList{"20 00 00", "00 00 88", "00 00 00", "00 00 00"}));
        QVERIFY(rig.waitForRuns(1));
        QCOMPARE(rig.runRows(), QStringList{"4711|1|Platz-1|aborted|2"}); // stopped in the pulse
    }

    // The unit stops answering during a pulse (as one pulled out does, but its terminal stays,
    // so that no other test's board takes its name meanwhile): the run ends in an error, and the
    // socket says, once and readable, which outputs may still be on.
    void aUnitSilentDuringAPulseIsWarnedOf()
    {
        Rig rig;
        QVERIFY(rig.start({Unit::Good}));
        StationWindow &window = rig.open(PulledOutPlan);
        scan(QStringLiteral("4711"), rig.column(1).field());
        // The pulse is on: its on-request was answered, and its hold goes on.
        QVERIFY(rig.boards[0]->waitForRequests(2, RunTimeoutMs));
        QTRY_COMPARE_WITH_TIMEOUT(rig.column(1).stepLines().value(1), QStringLiteral("läuft  Schritt 2: Puls D3"), RunTimeoutMs);
        rig.boards[0]->freeze();
        QCOMPARE(rig.verdictOf(1), Expected::NotPassed);
        QTRY_VERIFY(rig.column(1).warningText().contains(Expected::MaybeStillOn));
        QVERIFY2(rig.column(1).warningText().contains(QLatin1String("B5")) && rig.column(1).warningText().contains(QLatin1String("D3")),
                 qPrintable(rig.column(1).warningText()));
        // Each line of the verdict's detail once.
        const QStringList detail = rig.column(1).verdictDetail().split(u'\n');
        QCOMPARE(QSet<QString>(detail.cbegin(), detail.cend()).size(), detail.size());
        keepScreenshot(window, QStringLiteral("outputs-may-be-on"));
        // Gone with the next scan.
        scan(QStringLiteral("4712"), rig.column(1).field());
        QTRY_COMPARE(rig.column(1).warningText(), QString());
    }

    void closingTheWindowStopsTheRunsFirst()
    {
        Rig rig;
        QVERIFY(rig.start({Unit::Good}));
        StationWindow &window = rig.open(LongPulsePlan);
        scan(QStringLiteral("4711"), rig.column(1).field());
        QVERIFY(rig.boards[0]->waitForRequests(2, RunTimeoutMs));
        // The close waits for the run's end: the pulse's off-request and the all-off go out.
        QVERIFY(!window.close());
        QVERIFY(window.isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), RunTimeoutMs);
        QCOMPARE(rig.column(1).verdictText(), Expected::Aborted);
        QCOMPARE(rig.boards[0]->requests(), (QStringList{"20 00 00", "00 00 88", "00 00 00", "00 00 00"}));
        QVERIFY(rig.waitForRuns(1));
        QCOMPARE(rig.runRows(), QStringList{"4711|1|Platz-1|aborted|2"});
    }

    void aUnitThatFailedTooOftenIsNotRun()
    {
        Rig rig;
        QVERIFY(rig.start({Unit::Good}));
        {
            ResultsDatabase database(parseResultsLocation(QStringLiteral("sqlite:") + rig.resultsFile()));
            const QString earlier = recordedTime(QDateTime::currentDateTimeUtc().addDays(-2));
            QList<StoredRun> runs{
                {"r1", "4711", earlier, "failed", "Nestprüfung"}, {"r2", "4711", earlier, "error", "Nestprüfung"},
                {"r3", "4711", earlier, "failed", "Nestprüfung"}, {"r4", "4712", earlier, "failed", "Nestprüfung"},
                {"r5", "4712", earlier, "failed", "Nestprüfung"}, {"r6", "4712", earlier, "aborted", "Nestprüfung"},
                {"r7", "4712", earlier, "failed", "Anderer Plan"},
            };
            for (const StoredRun &run : runs)
                QVERIFY(storeRun(database.sql(), run));
        }
        rig.open(Plans::Nest, 3);
        scan(QStringLiteral("4711"), rig.column(1).field());
        QTRY_COMPARE_WITH_TIMEOUT(rig.column(1).refusalText(), QStringLiteral("Prüfling 4711 hat 3 Fehlversuche: bitte aussortieren"),
                                  RunTimeoutMs);
        QCOMPARE(rig.window->desk(1)->state(), SocketDesk::State::Idle);
        QTest::qWait(500);
        QCOMPARE(rig.boards[0]->requests(), QStringList{});
        QCOMPARE(rig.column(1).verdictText(), QString());
        // Two failures of this plan (an aborted run and another plan's count for nothing): run.
        scan(QStringLiteral("4712"), rig.column(1).field());
        QCOMPARE(rig.verdictOf(1), Expected::Passed);
        QCOMPARE(rig.column(1).refusalText(), QString());
        QCOMPARE(rig.boards[0]->requests().size(), 6);
    }

    void badScansAreRefusedInTheirSocket_data()
    {
        QTest::addColumn<QString>("scanned");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("empty") << "" << "Keine Seriennummer gescannt";
        QTest::newRow("blanks") << "   " << "Keine Seriennummer gescannt";
        QTest::newRow("tab inside") << "47\t11" << "Seriennummer mit Steuerzeichen (U+0009) abgelehnt";
        QTest::newRow("escape") << "4711\x1b" << "Seriennummer mit Steuerzeichen (U+001B) abgelehnt";
        QTest::newRow("zero-width joiner") << QStringLiteral("47\u200d11") << "Seriennummer mit Steuerzeichen (U+200D) abgelehnt";
        QTest::newRow("right-to-left override") << QStringLiteral("SN-\u202e1174") << "Seriennummer mit Steuerzeichen (U+202E) abgelehnt";
        QTest::newRow("3000 characters") << QString(3000, u'7') << "Seriennummer mit 3000 Zeichen abgelehnt (höchstens 100)";
        QTest::newRow("while running") << "4712" << "Prüfling 4712 abgelehnt: Nest 1 prüft noch Prüfling 4711";
    }
    void badScansAreRefusedInTheirSocket()
    {
        QFETCH(QString, scanned);
        QFETCH(QString, refusal);
        Rig rig;
        QVERIFY(rig.start({Unit::Good, Unit::Good}));
        rig.open(SlowPlan);
        const bool whileRunning = scanned == QLatin1String("4712");
        if (whileRunning) {
            scan(QStringLiteral("4711"), rig.column(1).field());
            QCOMPARE(rig.window->desk(1)->state(), SocketDesk::State::Running);
        }
        // A scanner's text arrives whole in the field, control characters and all.
        rig.column(1).field()->setText(scanned);
        QTest::keyClick(rig.column(1).field(), Qt::Key_Return);
        QCOMPARE(rig.column(1).refusalText(), refusal);
        QCOMPARE(rig.column(2).refusalText(), QString());
        QCOMPARE(rig.column(1).field()->text(), QString());
        if (whileRunning) {
            QCOMPARE(rig.verdictOf(1), Expected::Passed);
            QVERIFY(rig.waitForRuns(1));
        }
        // Nothing was queued: no run starts after it.
        QTest::qWait(1000);
        QCOMPARE(rig.window->desk(1)->state(), SocketDesk::State::Idle);
        QCOMPARE(rig.runRows().size(), whileRunning ? 1 : 0);
        // Ruhe's request, B lesen's, the all-off.
        QCOMPARE(rig.boards[0]->requests().size(), whileRunning ? 3 : 0);
    }

    // A scanner types characters and Enter into whatever has the focus: when a prompt comes up
    // in the socket being scanned into, the next scan must not answer it. It is refused in the
    // socket, and the prompt waits for its own key (Strg+Eingabe) or a click.
    void aScanNeverAnswersAPrompt()
    {
        Rig rig;
        QVERIFY(rig.start({Unit::Good, Unit::Good}));
        StationWindow &window = rig.open(PromptPlan);
        QVERIFY(WindowActivator::keyboardOn(&window));
        QTRY_COMPARE(QApplication::focusWidget(), rig.column(1).field());
        scan(QStringLiteral("FA1"));
        scan(QStringLiteral("FA2"));
        scan(QStringLiteral("FA3"));
        QCOMPARE(rig.column(2).refusalText(), QStringLiteral("Prüfling FA3 abgelehnt: Nest 2 prüft noch Prüfling FA2"));
        QTRY_VERIFY_WITH_TIMEOUT(rig.column(2).promptShown(), RunTimeoutMs);
        scan(QStringLiteral("FA4"));
        QCOMPARE(rig.column(2).refusalText(), QStringLiteral("Prüfling FA4 abgelehnt: Nest 2 prüft noch Prüfling FA2"));
        QCOMPARE(QApplication::focusWidget(), rig.column(2).field());
        // On a small screen the refusal takes no line from the prompt's text.
        window.resize(900, 560);
        QCoreApplication::processEvents();
        QLabel *promptLabel = nullptr;
        for (QLabel *label : rig.column(2).findChildren<QLabel *>())
            if (label->text() == rig.column(2).promptText())
                promptLabel = label;
        QVERIFY(promptLabel);
        QTRY_VERIFY2(promptLabel->height() >= promptLabel->heightForWidth(promptLabel->width()),
                     qPrintable(QStringLiteral("%1 < %2").arg(promptLabel->height()).arg(promptLabel->heightForWidth(promptLabel->width()))));
        keepScreenshot(window, QStringLiteral("prompt-beside-a-refusal"));
        QTest::qWait(500);
        QVERIFY(rig.column(2).promptShown());
        QCOMPARE(rig.column(2).verdictText(), QString());
        QCOMPARE(rig.boards[1]->requests(), QStringList{});
        // The prompt's own key, where the operator is.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(rig.verdictOf(2), Expected::Passed);
        // The refusals were of scans during the run: they do not stand beside its verdict.
        QCOMPARE(rig.column(2).refusalText(), QString());
        QVERIFY(rig.column(1).promptShown());
        QVERIFY(rig.waitForRuns(1));
        QCOMPARE(rig.runRows(), QStringList{"FA2|2|Platz-1|passed|"});
    }

    // While the unit's failed attempts are counted nothing has reached the board: Abbrechen, a
    // signal's stop or closing the window take the scan back, and the unit is never run.
    void abbrechenWhileTheAttemptsAreCounted()
    {
        Rig rig;
        QVERIFY(rig.start({Unit::Good}));
        StationWindow &window = rig.open(Plans::Nest, 3);
        // The count's answer comes back through the event loop, which the click does not run.
        scan(QStringLiteral("4711"), rig.column(1).field());
        QCOMPARE(window.desk(1)->state(), SocketDesk::State::Checking);
        QVERIFY(rig.column(1).stopButton()->isEnabled());
        QTest::mouseClick(rig.column(1).stopButton(), Qt::LeftButton);
        QCOMPARE(window.desk(1)->state(), SocketDesk::State::Idle);
        QCOMPARE(rig.column(1).refusalText(), QStringLiteral("Prüfling 4711 nicht geprüft: abgebrochen"));
        // Closing the window while the next unit is being counted does not wait for its run.
        scan(QStringLiteral("4712"), rig.column(1).field());
        QCOMPARE(window.desk(1)->state(), SocketDesk::State::Checking);
        window.close();
        QTRY_VERIFY(!window.isVisible());
        QTest::qWait(1000);
        QCOMPARE(rig.boards[0]->requests(), QStringList{});
        QCOMPARE(rig.column(1).verdictText(), QString());
        QCOMPARE(rig.runRows(), QStringList{});
    }

    // A scan's text is shown as it was scanned: no markup, whatever it holds; and a long scan
    // without blanks (a QR code's URL) leaves every column its width.
    void scannedTextIsShownAsItIs()
    {
        Rig rig;
        QVERIFY(rig.start({Unit::Good, Unit::Good}));
        StationWindow &window = rig.open(Plans::Nest);
        QTRY_VERIFY(window.isVisible());
        const int width = window.width();
        const int firstWidth = rig.column(1).width();
        const int secondWidth = rig.column(2).width();
        const QString marked = QStringLiteral("<s>SN</s>-<i>42</i>");
        scan(marked, rig.column(1).field());
        const QString url = QStringLiteral("https://qr.example.com/u?id=") + QString(72, u'x');
        QCOMPARE(url.size(), 100);
        scan(url, rig.column(2).field());
        QCOMPARE(rig.verdictOf(1), Expected::Passed);
        QCOMPARE(rig.verdictOf(2), Expected::Passed);
        QCOMPARE(rig.column(1).verdictDetail(), QStringLiteral("Prüfling ") + marked);
        QVERIFY(rig.waitForRuns(2));
        QCOMPARE(rig.runRows(), (QStringList{marked + "|1|Platz-1|passed|", url + "|2|Platz-1|passed|"}));
        QCoreApplication::processEvents();
        QCOMPARE(window.width(), width);
        QCOMPARE(rig.column(1).width(), firstWidth);
        QCOMPARE(rig.column(2).width(), secondWidth);
        // No label of the window reads what it shows as markup.
        for (const QLabel *label : window.findChildren<QLabel *>())
            QVERIFY2(!label->text().contains(u'<') || label->textFormat() == Qt::PlainText, qPrintable(label->text()));
        keepScreenshot(window, QStringLiteral("scanned-text-as-it-is"));
    }

    void aPlanThatFailsItsCheckRunsNothing()
    {
        Rig rig;
        QVERIFY(rig.start({Unit::Good}));
        rig.open("name: Kaputt\nsteps:\n  - name: Eins\n    send: [0, 0, 0x1FF]\n");
        const QString file = rig.folder.filePath(QStringLiteral("nest.yaml"));
        QVERIFY2(rig.window->planFault().startsWith(QStringLiteral("Der Prüfplan ist fehlerhaft, es läuft nichts:\n") + file + ":4:"),
                 qPrintable(rig.window->planFault()));
        QVERIFY(!rig.column(1).field()->isEnabled());
        scan(QStringLiteral("4711"), rig.column(1).field());
        QTest::qWait(500);
        QCOMPARE(rig.boards[0]->requests(), QStringList{});
        QCOMPARE(rig.column(1).verdictText(), QString());
    }

    void aPortThatDoesNotOpenLeavesTheOthersWorking()
    {
        Rig rig;
        QVERIFY(rig.start({Unit::Missing, Unit::Good}));
        rig.open(Plans::Nest);
        scan(QStringLiteral("4711"), rig.column(1).field());
        scan(QStringLiteral("4712"), rig.column(2).field());
        QCOMPARE(rig.verdictOf(1), Expected::NotPassed);
        QCOMPARE(rig.column(1).verdictDetail(),
                 QStringLiteral("Prüfling 4711\nSchritt 1: Ruhe\n")
                     + Expected::unreachable(Expected::deviceNotFound(rig.folder.filePath(QStringLiteral("ttyNest1")))));
        QCOMPARE(rig.verdictOf(2), Expected::Passed);
        QVERIFY(rig.waitForRuns(2));
        QCOMPARE(rig.runRows(), (QStringList{"4711|1|Platz-1|not_opened|1", "4712|2|Platz-1|passed|"}));
    }

    void oneSocketThroughSer2net()
    {
        if (!Ser2NetFixture::available())
            QSKIP("no ser2net here (scripts/install-deps installs it)");
        Rig rig;
        QVERIFY(rig.start({Unit::Good}, true));
        rig.open(Plans::Nest);
        scan(QStringLiteral("4711"), rig.column(1).field());
        QCOMPARE(rig.verdictOf(1), Expected::Passed);
        QCOMPARE(rig.boards[0]->requests(), (QStringList{"00 00 00", "20 00 00", "00 00 88", "00 00 00", "00 00 00", "00 00 00"}));
    }

    void theShiftAtAGlance()
    {
        Rig rig;
        QVERIFY(rig.start({Unit::Good}));
        // The station's clock runs from half past ten: the runs a few seconds before, and the one
        // run here, fall in the same hour of the same day however long the run takes.
        const QDateTime now(QDate(2026, 12, 14), QTime(10, 30));
        QElapsedTimer sinceNow;
        sinceNow.start();
        rig.clock = [now, sinceNow] { return now.addMSecs(sinceNow.elapsed()); };
        // Today, within the current hour (seconds ago), at this station, of this plan.
        const auto ago = [now](int seconds) { return recordedTime(now.toUTC().addSecs(-seconds)); };
        StoredStep failing;
        failing.number = 2;
        failing.name = QStringLiteral("B5 auf C0");
        failing.outcome = QStringLiteral("failed");
        const QList<StoredStep> failedStep{failing};
        {
            ResultsDatabase database(parseResultsLocation(QStringLiteral("sqlite:") + rig.resultsFile()));
            QList<StoredRun> runs{
                {"s1", "U1", ago(15), "passed", "Nestprüfung", "Platz-1"},
                {"s2", "U2", ago(14), "failed", "Nestprüfung", "Platz-1", 1000, failedStep},
                {"s3", "U2", ago(13), "passed", "Nestprüfung", "Platz-1"},
                {"s4", "U3", ago(12), "failed", "Nestprüfung", "Platz-1", 1000, failedStep},
                // Not this station's, not this plan's, not counted.
                {"s5", "U4", ago(11), "failed", "Nestprüfung", "Platz-2", 1000, failedStep},
                {"s6", "U5", ago(10), "failed", "Anderer Plan", "Platz-1", 1000, failedStep},
                {"s7", "U6", ago(9), "aborted", "Nestprüfung", "Platz-1"},
            };
            for (const StoredRun &run : runs)
                QVERIFY(storeRun(database.sql(), run));
        }
        StationWindow &window = rig.open(Plans::Nest);
        ShiftPanel &shift = *window.shiftPanel();
        QTRY_COMPARE_WITH_TIMEOUT(shift.unitsText(), QStringLiteral("3"), RunTimeoutMs);
        QCOMPARE(shift.passedText(), QStringLiteral("2"));
        QCOMPARE(shift.failedText(), QStringLiteral("1"));
        QCOMPARE(shift.yieldText(), QStringLiteral("33,3 %"));
        QCOMPARE(shift.failingText(), QStringLiteral("B5 auf C0: 2-mal"));
        const QString thisHour = QStringLiteral("10");
        const QString description = shift.chart()->accessibleDescription();
        QVERIFY2(description.startsWith(QStringLiteral("Prüflinge je Stunde: ")), qPrintable(description));
        QVERIFY2(description.endsWith(thisHour + QStringLiteral(" Uhr: 2 bestanden, 2 nicht bestanden")), qPrintable(description));
        QCOMPARE(description.count(QStringLiteral(" Uhr: ")), 8);

        // After every run: a new unit that passes.
        scan(QStringLiteral("U7"), rig.column(1).field());
        QCOMPARE(rig.verdictOf(1), Expected::Passed);
        QTRY_COMPARE_WITH_TIMEOUT(shift.unitsText(), QStringLiteral("4"), RunTimeoutMs);
        QCOMPARE(shift.passedText(), QStringLiteral("3"));
        QCOMPARE(shift.yieldText(), QStringLiteral("50,0 %"));
        QTRY_VERIFY(shift.chart()->accessibleDescription().endsWith(thisHour + QStringLiteral(" Uhr: 3 bestanden, 2 nicht bestanden")));
    }

    void aServerOutOfReachIsSaidInTheStatusLine()
    {
        Rig rig;
        QVERIFY(rig.start({Unit::Good}));
        // The station's own file in the rig's folder, made by this run alone.
        qputenv("XDG_DATA_HOME", rig.folder.path().toLocal8Bit());
        // Nothing listens on this port: the run stays in the station's own file.
        const quint16 port = Ser2NetFixture::freePort();
        StationWindow &window = rig.open(Plans::Nest, 0, QStringLiteral("postgresql://velunka@127.0.0.1:%1/linie").arg(port));
        scan(QStringLiteral("4711"), rig.column(1).field());
        QCOMPARE(rig.verdictOf(1), Expected::Passed);
        QTRY_VERIFY_WITH_TIMEOUT(window.statusText().startsWith(QStringLiteral("Ergebnis lokal gespeichert; Server nicht erreichbar: ")),
                                 RunTimeoutMs);
        const QString stationFile = rig.folder.filePath(QStringLiteral("velunka/results.sqlite"));
        QCOMPARE(sqliteRows(stationFile, QStringLiteral("SELECT unit, socket, station FROM runs")), QStringList{"4711|1|Platz-1"});
    }
};

QTEST_MAIN(StationWindowTest)
#include "test_stationwindow.moc"
