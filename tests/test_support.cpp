// The helpers that the tests, the soak run and the benchmarks share: the box answerer, the clocks,
// the resident memory reader, the log reader and the program runner. Each answerer test has a
// watchdog that closes any box still open after a few seconds, so that an answerer that fails to
// answer fails the test instead of hanging it.
#include "tests/support/boxanswerer.h"
#include "tests/support/cputime.h"
#include "tests/support/logreader.h"
#include "tests/support/monotonicclock.h"
#include "tests/support/processmemory.h"
#include "tests/support/programrun.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <sys/mman.h>

namespace {

// Reads the whole /proc status file of the given pid as Latin-1 text. It returns an empty string
// when the file can't be opened, for example once the process is gone, so that the callers' prefix
// and field checks then simply fail.
QString statusText(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

// A "Key:   value kB" line of a /proc status text, read without the reader under test.
long statusField(const QString &status, const QString &key)
{
    // Takes the first line that starts with the key and a colon, so "VmRSS" can't match a longer
    // key. simplified() folds the tabs and blanks, and section 0 keeps the number. For example,
    // "VmRSS:\t   1234 kB" gives "1234 kB" and then 1234.
    for (const QString &line : status.split(QLatin1Char('\n')))
        if (line.startsWith(key + QLatin1Char(':')))
            return line.mid(key.size() + 1).simplified().section(QLatin1Char(' '), 0, 0).toLong();
    // A missing key gives -1, and so does an empty status text.
    return -1;
}

// Counts the presses of each box's buttons.
struct PressCounter
{
    // Every buttonClicked signal adds one, whichever button it was, so presses counts presses of
    // any button and 0 means none was pressed.
    explicit PressCounter(QMessageBox &box)
    {
        QObject::connect(&box, &QMessageBox::buttonClicked, [this] { ++presses; });
    }
    int presses = 0;
};

} // namespace

// QTest runs each private slot as a test, with init() before it and cleanup() after it, so the
// watchdog is armed afresh for every test.
class SupportTest : public QObject
{
    Q_OBJECT

    QTimer watchdog;
    // Set only by the watchdog's timeout and read in cleanup(), so a test whose box had to be
    // closed fails even when its own checks passed.
    bool watchdogFired = false;

private slots:
    // Resets the flag and restarts the single-shot timer before each test.
    void init()
    {
        watchdogFired = false;
        watchdog.setSingleShot(true);
        watchdog.setInterval(5000);
        // On timeout it shows and rejects every top-level QMessageBox. This ends each pending
        // exec() with Rejected, so the test body returns instead of blocking.
        watchdog.callOnTimeout(this, [this] {
            watchdogFired = true;
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (auto *box = qobject_cast<QMessageBox *>(widget)) {
                    // A box hidden before its exec() loop ran waits in exec() unseen, and only a
                    // visible one ends that loop when it closes.
                    box->show();
                    box->reject();
                }
            }
        });
        // A QTimer fires only while an event loop runs, that is inside an exec(), a qWait() or a
        // QTRY_ macro. Code that blocks without one can't be interrupted by it.
        watchdog.start();
    }

    void cleanup()
    {
        // Stopped before the check, so it can't fire later into the next test.
        watchdog.stop();
        QVERIFY2(!watchdogFired, "a box was left open until the watchdog closed it");
    }

    // Checks that the callback runs while the box is visible and is the active modal widget, and
    // that numbering starts at 1. It also checks that Ok was pressed through its button
    // (clickedButton and the counter), and that shownNs lies between two clock reads taken around
    // exec().
    void answersABoxWithOkAndNotesWhatItSaid()
    {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Laufzeitfehler"), QStringLiteral("kaputt (Nr. 9)"),
                        QMessageBox::Ok);
        PressCounter counter(box);
        bool openDuringOnBox = false;
        bool modalDuringOnBox = false;
        int numberSeen = 0;
        BoxAnswerer answerer([&](const SeenBox &, int number) {
            openDuringOnBox = box.isVisible();
            modalDuringOnBox = QApplication::activeModalWidget() == &box;
            numberSeen = number;
        });
        // before and after bracket exec(), so shownNs must come from the same monotonic clock as
        // monotonicNs().
        const long long before = monotonicNs();
        // exec() runs the box's own event loop, and the press has to come from inside it. If no
        // answer came, the watchdog's reject would make exec() return something other than Ok.
        QCOMPARE(box.exec(), int(QMessageBox::Ok));
        const long long after = monotonicNs();

        QVERIFY(openDuringOnBox);
        QVERIFY(modalDuringOnBox);
        QCOMPARE(numberSeen, 1);
        QCOMPARE(box.clickedButton(), box.button(QMessageBox::Ok));
        QCOMPARE(counter.presses, 1);
        QCOMPARE(answerer.boxes.size(), 1);
        const SeenBox &seen = answerer.boxes.first();
        QCOMPARE(seen.title, QStringLiteral("Laufzeitfehler"));
        QCOMPARE(seen.text, QStringLiteral("kaputt (Nr. 9)"));
        QCOMPARE(seen.icon, QMessageBox::Warning);
        // Ok is the box's only button, so onlyOk must be true.
        QVERIFY(seen.onlyOk);
        QVERIFY(seen.shownNs >= before && seen.shownNs <= after);
        QCOMPARE(answerer.texts(), QStringList{QStringLiteral("kaputt (Nr. 9)")});
    }

    // With Cancel beside it, Ok is still the button pressed, but onlyOk is false.
    void pressesOkBesideOtherButtons()
    {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Velunka"), QStringLiteral("Weiter?"),
                        QMessageBox::Ok | QMessageBox::Cancel);
        BoxAnswerer answerer;
        QCOMPARE(box.exec(), int(QMessageBox::Ok));
        QCOMPARE(answerer.boxes.size(), 1);
        QVERIFY(!answerer.boxes.first().onlyOk);
        QCOMPARE(answerer.boxes.first().icon, QMessageBox::Question);
    }

    // With no Ok button, the test expects the box to be closed as rejected and no button to be
    // pressed. The box is still listed, with onlyOk false.
    void rejectsABoxWithoutOk()
    {
        QMessageBox box(QMessageBox::Information, QStringLiteral("Velunka"), QStringLiteral("Speichern?"),
                        QMessageBox::Save | QMessageBox::Discard);
        PressCounter counter(box);
        BoxAnswerer answerer;
        // exec()'s return value isn't compared here. result() is checked instead, against
        // QDialog::Rejected.
        box.exec();
        QVERIFY(!box.isVisible());
        QCOMPARE(box.result(), int(QDialog::Rejected));
        QCOMPARE(counter.presses, 0); // neither Save nor Discard
        QCOMPARE(answerer.boxes.size(), 1);
        QVERIFY(!answerer.boxes.first().onlyOk);
    }

    void answersABoxWhoseWindowIsNotShownYet()
    {
        // As at start-up: the panel's window is made but not shown when the first box comes.
        QWidget window;
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Velunka"), QStringLiteral("offline"), QMessageBox::Ok, &window);
        box.setWindowModality(Qt::ApplicationModal);
        // It starts as true, so a callback that never ran would also fail the check below.
        bool windowShownDuringBox = true;
        BoxAnswerer answerer([&](const SeenBox &, int) { windowShownDuringBox = window.isVisible(); });
        QCOMPARE(box.exec(), int(QMessageBox::Ok));
        QVERIFY(!windowShownDuringBox);
        QCOMPARE(answerer.texts(), QStringList{QStringLiteral("offline")});
    }

    // The test expects the box opened last, over the other one, to be answered first. The one
    // below must still be open when the upper exec() returns, and each box is pressed exactly
    // once.
    void answersTheBoxOnTopFirst()
    {
        // A warning queued before the reply box came up opens over it: the operator meets it first.
        QMessageBox reply(QMessageBox::NoIcon, QStringLiteral("Velunka"), QStringLiteral("Antwort"), QMessageBox::Ok);
        QMessageBox warning(QMessageBox::NoIcon, QStringLiteral("Velunka"), QStringLiteral("Datenverlust!"), QMessageBox::Ok);
        PressCounter replyPresses(reply);
        PressCounter warningPresses(warning);
        QStringList seenOpen;
        // Records each box's text and which of the two boxes are visible at the moment the
        // callback runs. The expected order is: the warning with both open, then the reply after
        // the warning has closed.
        BoxAnswerer answerer([&](const SeenBox &seen, int) {
            seenOpen << QStringLiteral("%1 (reply %2, warning %3)")
                            .arg(seen.text)
                            .arg(reply.isVisible() ? "open" : "closed", warning.isVisible() ? "open" : "closed");
        });
        bool replyOpenAfterWarning = false;
        int warningResult = -1;
        // The queued lambda can run only once an event loop processes events. The first one is
        // reply.exec() below, so warning.exec() runs nested inside the reply's loop.
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                warningResult = warning.exec();
                // If the reply is still visible when the warning's exec() returns, the reply
                // wasn't pressed from within the warning's loop.
                replyOpenAfterWarning = reply.isVisible();
            },
            Qt::QueuedConnection);
        // reply.exec() can return only after the nested warning.exec() has returned, because
        // nested event loops unwind innermost first.
        QCOMPARE(reply.exec(), int(QMessageBox::Ok));

        QCOMPARE(warningResult, int(QMessageBox::Ok));
        QVERIFY(replyOpenAfterWarning);
        QCOMPARE(seenOpen, (QStringList{QStringLiteral("Datenverlust! (reply open, warning open)"),
                                        QStringLiteral("Antwort (reply open, warning closed)")}));
        QCOMPARE(answerer.texts(), (QStringList{QStringLiteral("Datenverlust!"), QStringLiteral("Antwort")}));
        QCOMPARE(replyPresses.presses, 1);
        QCOMPARE(warningPresses.presses, 1);
    }

    // The callback for the first box runs its own event loop through qWait(), and the second box's
    // exec() starts inside it. The test expects the second box to be answered there, the first
    // still open afterwards, and only then the first answered.
    void answersABoxThatComesUpWhileOnBoxRuns()
    {
        QMessageBox first(QMessageBox::NoIcon, QStringLiteral("Velunka"), QStringLiteral("erste"), QMessageBox::Ok);
        QMessageBox second(QMessageBox::NoIcon, QStringLiteral("Velunka"), QStringLiteral("zweite"), QMessageBox::Ok);
        PressCounter firstPresses(first);
        PressCounter secondPresses(second);
        int secondResult = -1;
        bool firstOpenDuringSecond = false;
        bool firstOpenAfterWait = false;
        BoxAnswerer answerer([&](const SeenBox &, int number) {
            if (number == 1) {
                // The operator looks at the first box for a while; meanwhile the second comes up.
                QTimer::singleShot(10, [&] { secondResult = second.exec(); });
                // qWait() can't return while second.exec() is still running in its loop. So the
                // line after it runs only once the second box has been answered.
                QTest::qWait(100);
                firstOpenAfterWait = first.isVisible();
            } else {
                // Number 2 is the second box. The first one still being open shows it wasn't
                // pressed before its turn.
                firstOpenDuringSecond = first.isVisible();
            }
        });
        QCOMPARE(first.exec(), int(QMessageBox::Ok));
        QCOMPARE(secondResult, int(QMessageBox::Ok));
        QVERIFY(firstOpenDuringSecond);
        QVERIFY(firstOpenAfterWait);
        QCOMPARE(answerer.texts(), (QStringList{QStringLiteral("erste"), QStringLiteral("zweite")}));
        QCOMPARE(firstPresses.presses, 1);
        QCOMPARE(secondPresses.presses, 1);
    }

    // Showing the same box again counts as a new showing: two exec() calls must give two presses,
    // two entries and a later shownNs for the second one.
    void answersEachShowingOnce()
    {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Velunka"), QStringLiteral("nochmal"), QMessageBox::Ok);
        PressCounter counter(box);
        BoxAnswerer answerer;
        QCOMPARE(box.exec(), int(QMessageBox::Ok));
        QCOMPARE(box.exec(), int(QMessageBox::Ok));
        // Any answer still queued would be delivered during this wait and push the count to 3.
        QTest::qWait(50); // time for a third press, which must not come
        QCOMPARE(counter.presses, 2);
        QCOMPARE(answerer.boxes.size(), 2);
        QVERIFY(answerer.boxes.at(1).shownNs > answerer.boxes.at(0).shownNs);
    }

    // A box shown and hidden again, with no event loop in between, must still be listed. The onBox
    // callback is not called for it and no button is pressed.
    void listsABoxTheProgramClosesItselfWithoutPressingIt()
    {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Velunka"), QStringLiteral("kurz"), QMessageBox::Ok);
        PressCounter counter(box);
        int onBoxCalls = 0;
        BoxAnswerer answerer([&](const SeenBox &, int) { ++onBoxCalls; });
        box.show();
        box.hide();
        // QTRY_COMPARE processes events while it polls, so the listing is allowed to arrive later
        // than the hide().
        QTRY_COMPARE(answerer.texts(), QStringList{QStringLiteral("kurz")});
        QTest::qWait(50); // time for a press, which must not come
        QCOMPARE(onBoxCalls, 0);
        QCOMPARE(counter.presses, 0);
    }

    void aBoxClosedByTheProgramLeavesNoAnswerBehind()
    {
        // The first box comes and goes with no event loop in between, so the answer it asked for
        // is still queued when the program queues a warning and then shows its reply: the warning
        // must still come up over the reply and be answered first.
        QMessageBox brief(QMessageBox::NoIcon, QStringLiteral("Velunka"), QStringLiteral("kurz"), QMessageBox::Ok);
        QMessageBox reply(QMessageBox::NoIcon, QStringLiteral("Velunka"), QStringLiteral("Antwort"), QMessageBox::Ok);
        QMessageBox warning(QMessageBox::NoIcon, QStringLiteral("Velunka"), QStringLiteral("Datenverlust!"), QMessageBox::Ok);
        BoxAnswerer answerer;
        // show() and hide() with no event loop between them. The listing and any answer they cause
        // can only run in the next loop, which is reply.exec()'s.
        brief.show();
        brief.hide();
        int warningResult = -1;
        // Queued, so the warning opens inside reply.exec()'s loop. The expected list is the brief
        // box, then the warning, then the reply.
        QMetaObject::invokeMethod(qApp, [&] { warningResult = warning.exec(); }, Qt::QueuedConnection);
        QCOMPARE(reply.exec(), int(QMessageBox::Ok));
        QCOMPARE(warningResult, int(QMessageBox::Ok));
        QCOMPARE(answerer.texts(), (QStringList{QStringLiteral("kurz"), QStringLiteral("Datenverlust!"),
                                                QStringLiteral("Antwort")}));
    }

    void theBoxBelowWaitsUntilTheOneAboveHasReturned()
    {
        // A box that comes and goes over the warning leaves two answer requests queued: one
        // presses the warning, and the other must not press the reply in the warning's event
        // loop, before the code after the warning's exec() has run.
        QMessageBox reply(QMessageBox::NoIcon, QStringLiteral("Velunka"), QStringLiteral("Antwort"), QMessageBox::Ok);
        QMessageBox warning(QMessageBox::NoIcon, QStringLiteral("Velunka"), QStringLiteral("Datenverlust!"), QMessageBox::Ok);
        QMessageBox brief(QMessageBox::NoIcon, QStringLiteral("Velunka"), QStringLiteral("kurz"), QMessageBox::Ok);
        BoxAnswerer answerer;
        bool replyOpenAfterWarning = false;
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                // This inner queued call runs inside warning.exec()'s loop, so the brief box comes
                // and goes over the warning.
                QMetaObject::invokeMethod(qApp, [&] { brief.show(); brief.hide(); }, Qt::QueuedConnection);
                warning.exec();
                replyOpenAfterWarning = reply.isVisible();
            },
            Qt::QueuedConnection);
        QCOMPARE(reply.exec(), int(QMessageBox::Ok));
        // If the stale answer had pressed the reply inside the warning's loop, the reply would
        // already be hidden here.
        QVERIFY(replyOpenAfterWarning);
        QCOMPARE(answerer.texts(), (QStringList{QStringLiteral("kurz"), QStringLiteral("Datenverlust!"),
                                                QStringLiteral("Antwort")}));
    }

    // With answerOnlyOnceExposed(), the callback must run after the box's native window reports
    // being exposed, and exposedNs must not come before shownNs. The failure message prints the
    // gap in nanoseconds.
    void waitsForTheBoxToBeExposed()
    {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Velunka"), QStringLiteral("sichtbar"), QMessageBox::Ok);
        bool exposedDuringOnBox = false;
        BoxAnswerer answerer([&](const SeenBox &, int) {
            // windowHandle() is null until the native window exists, hence the check before
            // isExposed().
            exposedDuringOnBox = box.windowHandle() && box.windowHandle()->isExposed();
        });
        answerer.answerOnlyOnceExposed();
        QCOMPARE(box.exec(), int(QMessageBox::Ok));
        QVERIFY(exposedDuringOnBox);
        const SeenBox &seen = answerer.boxes.first();
        QVERIFY(seen.shownNs > 0);
        QVERIFY2(seen.exposedNs >= seen.shownNs, qPrintable(QString::number(seen.exposedNs - seen.shownNs)));
    }

    void answersABoxThatIsNeverExposedAfterAWhile()
    {
        // A filter installed after the answerer sees every event first: it keeps the box's
        // window from ever being reported exposed.
        struct ExposeSwallower : QObject
        {
            // Returning true drops the event. Only Expose events sent to a QWindow are dropped,
            // and everything else passes.
            bool eventFilter(QObject *watched, QEvent *event) override
            {
                return event->type() == QEvent::Expose && qobject_cast<QWindow *>(watched);
            }
        };
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Velunka"), QStringLiteral("unsichtbar"), QMessageBox::Ok);
        long long answeredNs = 0;
        BoxAnswerer answerer([&](const SeenBox &, int) { answeredNs = monotonicNs(); });
        answerer.answerOnlyOnceExposed();
        ExposeSwallower swallower;
        qApp->installEventFilter(&swallower);
        // The filter is removed right after exec(), so the windows of later tests are exposed
        // normally.
        const int result = box.exec();
        qApp->removeEventFilter(&swallower);
        QCOMPARE(result, int(QMessageBox::Ok));
        const SeenBox &seen = answerer.boxes.first();
        // No Expose event ever arrived, so exposedNs keeps its value of 0.
        QCOMPARE(seen.exposedNs, 0);
        // Nanoseconds to milliseconds: a gap of 300,000,000 ns gives 300.0 ms. The answer must
        // wait at least ExposeFallbackMs and come well under 3 s.
        const double waitedMs = double(answeredNs - seen.shownNs) / 1e6;
        QVERIFY2(waitedMs >= BoxAnswerer::ExposeFallbackMs && waitedMs < 3000, qPrintable(QString::number(waitedMs)));
    }

    // msecsSinceReference() on a MonotonicClock timer counts from the clock's zero. So
    // monotonicNs() divided by 1,000,000 must match it to within 2 ms, which allows for the two
    // reads and the truncation. A 50 ms sleep must then measure between 50 ms and 1 s.
    void monotonicClockIsTheSystemWideOne()
    {
        // QElapsedTimer reads CLOCK_MONOTONIC here; its reference is the clock's own zero.
        QCOMPARE(QElapsedTimer::clockType(), QElapsedTimer::MonotonicClock);
        QElapsedTimer timer;
        timer.start();
        const long long ours = monotonicNs();
        QVERIFY2(std::abs(ours / 1000000 - timer.msecsSinceReference()) <= 2,
                 qPrintable(QStringLiteral("%1 ms against %2 ms").arg(ours / 1000000).arg(timer.msecsSinceReference())));

        const long long start = monotonicNs();
        // msleep() blocks the thread with no event loop, so the watchdog can't fire during it.
        QThread::msleep(50);
        const double sleptMs = double(monotonicNs() - start) / 1e6;
        QVERIFY2(sleptMs >= 50 && sleptMs < 1000, qPrintable(QString::number(sleptMs)));
    }

    // A 100 ms sleep must add under 20 ms of process CPU time. Spinning until 50 ms of CPU time
    // has been used must take at least 49 ms of wall time, a millisecond of slack between the two
    // clocks.
    void cpuTimeCountsWorkNotSleep()
    {
        const double beforeSleep = processCpuSeconds();
        QThread::msleep(100);
        const double asleep = processCpuSeconds() - beforeSleep;
        QVERIFY2(asleep < 0.02, qPrintable(QString::number(asleep)));

        // Busy for 50 ms of CPU time: that takes at least as long on the wall clock, however busy
        // the machine is.
        const double beforeWork = processCpuSeconds();
        const long long start = monotonicNs();
        // volatile keeps the compiler from dropping the otherwise useless loop body.
        volatile unsigned long spin = 0;
        // 5,000,000,000 ns is 5 s. It caps the loop if CPU time never advances, and the check
        // after the loop then fails with its message.
        while (processCpuSeconds() - beforeWork < 0.05 && monotonicNs() - start < 5'000'000'000LL)
            spin = spin + 1;
        const double wallSeconds = double(monotonicNs() - start) / 1e9;
        QVERIFY2(processCpuSeconds() - beforeWork >= 0.05, "five seconds of spinning did not count as CPU time");
        QVERIFY2(wallSeconds >= 0.049, qPrintable(QString::number(wallSeconds)));
    }

    void residentMemoryFollowsThisProcessAndKeepsItsPeak()
    {
        // 64 × 1024 KiB is 64 MiB. Each check below accepts 9/10 of it, 58,982 KiB, as a margin.
        constexpr long sizeKiB = 64 * 1024;
        const ResidentMemory before = residentMemory();
        QVERIFY(before.currentKiB > 0);
        QVERIFY(before.peakKiB >= before.currentKiB);

        // An anonymous mapping returns its pages to the kernel as soon as munmap() runs, so the
        // drop is measurable right away.
        void *block = mmap(nullptr, sizeKiB * 1024, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        QVERIFY(block != MAP_FAILED);
        // Writing one byte every 4096 bytes touches each 4 KiB page, so every page becomes
        // resident.
        for (long offset = 0; offset < sizeKiB * 1024; offset += 4096)
            static_cast<volatile char *>(block)[offset] = 1;
        const ResidentMemory holding = residentMemory();
        munmap(block, sizeKiB * 1024);
        const ResidentMemory after = residentMemory();

        QVERIFY2(holding.currentKiB - before.currentKiB >= sizeKiB * 9 / 10,
                 qPrintable(QStringLiteral("%1 -> %2 KiB").arg(before.currentKiB).arg(holding.currentKiB)));
        QVERIFY(holding.peakKiB >= holding.currentKiB);
        QVERIFY2(holding.currentKiB - after.currentKiB >= sizeKiB * 9 / 10,
                 qPrintable(QStringLiteral("%1 -> %2 KiB").arg(holding.currentKiB).arg(after.currentKiB)));
        // The peak stays. The kernel notes it from counters that may lag a little behind VmRSS.
        QVERIFY2(after.peakKiB - before.currentKiB >= sizeKiB * 9 / 10,
                 qPrintable(QStringLiteral("peak %1 KiB, %2 KiB before").arg(after.peakKiB).arg(before.currentKiB)));
    }

    // Starts a sleep process and compares residentMemory(pid) with that process's own /proc status
    // figures taken at the same time. Once the process has ended and been reaped, both figures
    // must be -1.
    void residentMemoryOfAnotherProcess()
    {
        QProcess sleeper;
        sleeper.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        QVERIFY(sleeper.waitForStarted());
        const qint64 pid = sleeper.processId();
        // Until sleep has been loaded and gone to sleep, its memory grows: compare a reading taken
        // between two equal ones (before exec, the figures are even those of a copy of this program).
        ResidentMemory memory;
        QString status;
        // The name check confirms that the exec of sleep has happened. When VmRSS and VmHWM are
        // equal before and after the reading, the residentMemory(pid) reading taken between them
        // must match them exactly.
        const auto settledReading = [&] {
            const QString before = statusText(pid);
            memory = residentMemory(pid);
            status = statusText(pid);
            return before.startsWith(QStringLiteral("Name:\tsleep"))
                   && statusField(before, QStringLiteral("VmRSS")) == statusField(status, QStringLiteral("VmRSS"))
                   && statusField(before, QStringLiteral("VmHWM")) == statusField(status, QStringLiteral("VmHWM"));
        };
        bool settled = false;
        // Stops at the first settled reading. settled keeps the result of the last try, and at
        // most 500 tries are made 10 ms apart.
        for (int tries = 0; tries < 500 && !(settled = settledReading()); ++tries)
            QTest::qWait(10);
        QVERIFY2(settled, "sleep's memory did not settle");
        QVERIFY(memory.currentKiB > 0);
        QCOMPARE(memory.currentKiB, statusField(status, QStringLiteral("VmRSS")));
        QCOMPARE(memory.peakKiB, statusField(status, QStringLiteral("VmHWM")));
        QVERIFY(memory.currentKiB < residentMemory().currentKiB); // sleep is far smaller than a Qt test

        sleeper.kill();
        // waitForFinished() reaps the killed child, so its pid has no /proc entry left to read.
        QVERIFY(sleeper.waitForFinished());
        const ResidentMemory gone = residentMemory(pid);
        QCOMPARE(gone.currentKiB, -1);
        QCOMPARE(gone.peakKiB, -1);
    }

    // A log line counts as an event only after a whole, real time stamp and one blank.
    void logReaderTakesOnlyProperTimeStamps_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("event");     // empty: the line is marked as having no time stamp
        QTest::addColumn<QDateTime>("at");
        // An offset of 3600 s is +01:00.
        const QDateTime at(QDate(2026, 12, 13), QTime(14, 3, 7, 123), Qt::OffsetFromUTC, 3600);
        QTest::newRow("east of UTC") << "2026-12-13T14:03:07.123+01:00 Anfrage: 01 3F 3F FC 00 00 00"
                                     << "Anfrage: 01 3F 3F FC 00 00 00" << at;
        // -03:30 is -(3 × 3600 + 1800) = -12,600 s.
        QTest::newRow("west, half hours") << "2026-12-13T09:03:07.123-03:30 Ende: Signal 15" << "Ende: Signal 15"
                                          << QDateTime(QDate(2026, 12, 13), QTime(9, 3, 7, 123), Qt::OffsetFromUTC, -(3 * 3600 + 1800));
        QTest::newRow("empty event") << "2026-12-13T14:03:07.123+01:00 " << "" << at;
        // From here on each row has an invalid QDateTime, so the parser must hand back the whole
        // line behind UnstampedMark.
        QTest::newRow("Z for UTC") << "2026-12-13T14:03:07.123Z Anfrage" << "" << QDateTime();
        QTest::newRow("no offset") << "2026-12-13T14:03:07.123 Anfrage" << "" << QDateTime();
        QTest::newRow("no milliseconds") << "2026-12-13T14:03:07+01:00 Anfrage" << "" << QDateTime();
        QTest::newRow("comma before the milliseconds") << "2026-12-13T14:03:07,123+01:00 Anfrage" << "" << QDateTime();
        QTest::newRow("blank for T") << "2026-12-13 14:03:07.123+01:00 Anfrage" << "" << QDateTime();
        QTest::newRow("thirteenth month") << "2026-13-13T14:03:07.123+01:00 Anfrage" << "" << QDateTime();
        QTest::newRow("no blank after it") << "2026-12-13T14:03:07.123+01:00Anfrage" << "" << QDateTime();
        QTest::newRow("time only") << "14:03:07.123 Anfrage" << "" << QDateTime();
        QTest::newRow("nothing but an event") << "Anfrage: 01 3F 3F FC 00 00 00" << "" << QDateTime();
    }
    void logReaderTakesOnlyProperTimeStamps()
    {
        QFETCH(QString, line);
        QFETCH(QString, event);
        QFETCH(QDateTime, at);
        // Whether a row counts as stamped comes from whether its time is valid, not from the event
        // text. So the "empty event" row expects a stamped line with an empty event.
        const bool stamped = at.isValid();
        const LogEvent parsed = parseLogLine(line);
        QCOMPARE(parsed.event, stamped ? event : UnstampedMark + line);
        QCOMPARE(parsed.at.isValid(), stamped);
        if (stamped) {
            QCOMPARE(parsed.at, at);
            // QDateTime equality compares instants only: 14:03+01:00 equals 13:03Z. So the offset
            // is checked separately to prove it was kept.
            QCOMPARE(parsed.at.offsetFromUtc(), at.offsetFromUtc());
        }
    }

    // A missing file gives the single entry "(no log)". Lines without a time stamp keep their
    // place, marked with UnstampedMark.
    void logReaderReadsEveryLineOfTheFile()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("pio.log"));
        QCOMPARE(logEvents(path), QStringList{QStringLiteral("(no log)")});
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("2026-12-13T14:03:07.123+01:00 Start: velunka 1.0, Schnittstelle 3\n"
                   "eine Zeile ohne Zeit\n"
                   "2026-12-13T14:03:07.230+01:00 Schnittstelle geöffnet: /dev/ttyS2, 57600, N, 8, 1\n");
        file.close();
        QCOMPARE(logEvents(path), (QStringList{QStringLiteral("Start: velunka 1.0, Schnittstelle 3"),
                                               UnstampedMark + QStringLiteral("eine Zeile ohne Zeit"),
                                               QStringLiteral("Schnittstelle geöffnet: /dev/ttyS2, 57600, N, 8, 1")}));
        const QList<LogEvent> events = readLog(path);
        QCOMPARE(events.size(), 3);
        QCOMPARE(events.at(0).at.msecsTo(events.at(2).at), 107);
    }

    // How a program ended: its status and both of its outputs, in UTF-8 and the C locale's words.
    void programRunTellsHowAProgramEnded_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("timeoutMs");
        // 0 and 4 are exit codes. -2 means the program was ended by a signal, and -1 means it was
        // still running when the timeout ran out. Each of these cases adds its own note to err.
        QTest::addColumn<int>("exitStatus");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("done") << "printf 'Ausgänge\\n'; printf 'Meldung' >&2" << 5000 << 0 << "Ausgänge\n" << "Meldung";
        QTest::newRow("exit status 4") << "printf x; exit 4" << 5000 << 4 << "x" << "";
        QTest::newRow("the locale") << "printf %s \"$LC_ALL\"" << 5000 << 0 << "C.UTF-8" << "";
        // kill -KILL $$ kills the shell itself, and the output it wrote before that must survive.
        QTest::newRow("killed by a signal") << "printf 'bis hier'; kill -KILL $$" << 5000 << -2 << "bis hier" << "(ended by a signal) ";
        // exec replaces the shell with sleep, so the 300 ms timeout hits the sleeping process
        // itself. The bound of 10 s below shows that run() doesn't wait out the 30 s sleep.
        QTest::newRow("still running") << "printf 'angefangen'; exec sleep 30" << 300 << -1 << "angefangen" << "(still running)";
    }
    void programRunTellsHowAProgramEnded()
    {
        QFETCH(QString, script);
        QFETCH(int, timeoutMs);
        QFETCH(int, exitStatus);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QElapsedTimer took;
        took.start();
        // Runs the row's script through /bin/sh -c with the row's timeout.
        const Finished finished = ProgramRun(QStringLiteral("/bin/sh")).run({QStringLiteral("-c"), script}, timeoutMs);
        QCOMPARE(finished.exitStatus, exitStatus);
        QCOMPARE(finished.out, out);
        QCOMPARE(finished.err, err);
        QVERIFY(took.elapsed() < 10000);
    }

    void programRunWithoutDisplay()
    {
        ProgramRun shell(QStringLiteral("/bin/sh"));
        shell.environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":99"));
        shell.environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // ${VAR-none} prints "none" only when the variable is unset, not when it is set but empty.
        // So the second run proves the variables were removed rather than blanked.
        const QStringList arguments{QStringLiteral("-c"), QStringLiteral("printf '%s|%s|%s' \"${DISPLAY-none}\" \"${WAYLAND_DISPLAY-none}\" \"${QT_QPA_PLATFORM-none}\"")};
        QCOMPARE(shell.run(arguments).out, QStringLiteral(":99|none|xcb"));
        // withoutDisplay() must drop DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM, including the
        // two that were just inserted.
        QCOMPARE(shell.withoutDisplay().run(arguments).out, QStringLiteral("none|none|none"));
    }
};

// Creates the application object that the boxes need and runs every private slot of SupportTest as
// a test.
QTEST_MAIN(SupportTest)
#include "test_support.moc"
