// The log of exchanges kept by the real window on a simulated board: its lines for a pulse, a
// refresh, an offline command and a data-loss flood, read back from the file while the panel
// still runs; its time stamps; and a log that can't be written.
#include "tests/support/boxanswerer.h"
#include "common/exchangelog.h"
#include "tests/support/expectedtexts.h"
#include "tests/support/logreader.h"
#include "tests/support/panelfixture.h"
#include "panel/wrappingbutton.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

using namespace std::chrono_literals;

// Drives the real panel window, built by PanelFixture on a simulated board, with an ExchangeLog
// attached. The tests click its buttons, then read the log file back through readLog, eventsOf and
// logEvents and compare each event with the texts from Expected. init gives each test function a
// fresh fixture and its own log file inside one temporary folder kept for the whole class.
// startLogged must come after any board setup, such as inputs, because it opens the log and starts
// the form. BoxAnswerer answers the dialogs, and its callback lets a test read the log while a box
// is still open; other tests use ExchangeLog alone for stamps, appending and open or write
// failures.
class ExchangeLogTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<PanelFixture> panel;
    std::unique_ptr<ExchangeLog> log;
    QTemporaryDir folder;
    QString logPath;

    // Opens a new log at logPath before the form is built and started, so even the port's opening
    // is logged; a log that can't be opened aborts the whole run with its reason. The default
    // namer is passed to make as is; offlineCommandLogsTheCauseAndTheBox passes missingBoard()
    // instead.
    Form1 &startLogged(PortNamer namer = {})
    {
        log = std::make_unique<ExchangeLog>();
        if (!log->open(logPath))
            qFatal("%s", qPrintable(log->errorText()));
        panel->make(std::move(namer)).setExchangeLog(log.get());
        panel->form->start();
        return *panel->form;
    }

    // The expected open line names the board's symbolic link path, not its device path.
    QString opened() const
    {
        return Expected::logOpened(panel->board.linkPath());
    }

private slots:
    void init()
    {
        panel = std::make_unique<PanelFixture>();
        // One file per function, e.g. "pio-refreshLogsItsRequestAndReply.log", so that no test
        // reads lines that another test appended to the same file.
        logPath = folder.filePath(QStringLiteral("pio-%1.log").arg(QTest::currentTestFunction()));
    }
    void cleanup()
    {
        // The form was handed a raw pointer to the log, so the panel goes first and the log after
        // it.
        panel.reset();
        log.reset();
    }

    void timeStamps_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("text");
        // Stamps carry milliseconds and an explicit offset, so UTC is written as +00:00. For
        // example, -(3 * 3600 + 1800) is -12600 seconds, which is written -03:30, and 5 ms is
        // padded to .005.
        const QDate day(2026, 12, 13);
        const QTime time(14, 3, 7, 123);
        QTest::newRow("one hour east") << QDateTime(day, time, Qt::OffsetFromUTC, 3600) << "2026-12-13T14:03:07.123+01:00";
        QTest::newRow("UTC") << QDateTime(day, time, Qt::UTC) << "2026-12-13T14:03:07.123+00:00";
        QTest::newRow("west, half hours") << QDateTime(day, QTime(0, 0, 0, 5), Qt::OffsetFromUTC, -(3 * 3600 + 1800))
                                           << "2026-12-13T00:00:00.005-03:30";
        QTest::newRow("far east") << QDateTime(QDate(2027, 1, 2), QTime(23, 59, 59, 999), Qt::OffsetFromUTC, 14 * 3600)
                                  << "2027-01-02T23:59:59.999+14:00";
    }
    void timeStamps()
    {
        QFETCH(QDateTime, time);
        QFETCH(QString, text);
        QCOMPARE(ExchangeLog::timestamp(time), text);
    }

    void pulseIsReadableFromTheLog()
    {
        // The first box's callback waits this long, so the gap between the pulse's on and off
        // requests is at least HeldMs.
        constexpr int HeldMs = 300;
        const BoardInputs inputs{0x21, 0x00, 0x7c};
        panel->board.board->setInputs(inputs);
        QStringList linesWhileFirstBoxOpen;
        BoxAnswerer answerer([&](const SeenBox &, int number) {
            if (number == 1) {
                // Read while the first box is still open, which proves that the request and reply
                // reached the disk before the box was answered.
                linesWhileFirstBoxOpen = eventsOf(readLog(logPath)); // on disk already, mid-session
                QTest::qWait(HeldMs);
            }
        });
        startLogged();
        const QDateTime before = QDateTime::currentDateTime();
        QTest::mouseClick(panel->button("B5"), Qt::LeftButton);
        const QDateTime after = QDateTime::currentDateTime();
        QCOMPARE(answerer.boxes.size(), 3);

        // The board answers with its inputs, the latches as the request set them, and two status bytes.
        const QList<LogEvent> events = readLog(logPath);
        // Five events: the open, the on-request, its reply, the off-request and its reply.
        QCOMPARE(events.size(), 5);
        QCOMPARE(eventsOf(events).mid(0, 3),
                 (QStringList{opened(), Expected::logRequest("01 3F 3F FC 20 00 80"),
                              Expected::logReply(8, "21 00 7C 20 00 80 00 00")}));
        QCOMPARE(linesWhileFirstBoxOpen, eventsOf(events).mid(0, 3));

        // The off-request sets the latches back to 00 00 00, and capture 1 of the pattern holds
        // the pulse length in milliseconds.
        const QRegularExpressionMatch match = Expected::logOffRequestPattern("01 3F 3F FC 00 00 00").match(events.at(3).event);
        QVERIFY2(match.hasMatch(), qPrintable(events.at(3).event));
        const qint64 pulseMs = match.captured(1).toLongLong();
        QVERIFY2(pulseMs >= HeldMs && pulseMs < HeldMs + 1000, qPrintable(events.at(3).event));
        // the pulse length agrees with the time stamps of its two requests
        QVERIFY(qAbs(events.at(1).at.msecsTo(events.at(3).at) - pulseMs) <= 2);
        QCOMPARE(events.at(4).event, Expected::logReply(8, "21 00 7C 00 00 00 00 00"));
        // The open line is skipped because startLogged writes it before `before` is taken; one
        // millisecond either side allows for the stamps' resolution.
        for (const LogEvent &event : events.mid(1)) {
            QVERIFY(event.at.isValid());
            QVERIFY(event.at >= before.addMSecs(-1) && event.at <= after.addMSecs(1));
        }
    }

    void refreshLogsItsRequestAndReply()
    {
        const BoardInputs inputs{0x3f, 0x21, 0x04};
        panel->board.board->setInputs(inputs);
        BoxAnswerer answerer;
        startLogged();
        QTest::mouseClick(panel->form->refreshButton(), Qt::LeftButton);
        QCOMPARE(answerer.texts(), QStringList{Expected::RefreshDone});
        QCOMPARE(eventsOf(readLog(logPath)),
                 (QStringList{opened(), Expected::logRequest("01 3F 3F FC 00 00 00"), Expected::logReply(8, "3F 21 04 00 00 00 00 00")}));
    }

    void offlineCommandLogsTheCauseAndTheBox()
    {
        BoxAnswerer answerer;
        startLogged(panel->missingBoard());
        QTest::mouseClick(panel->form->refreshButton(), Qt::LeftButton);
        QCOMPARE(answerer.texts(), (QStringList{Expected::OfflineText, Expected::OfflineText}));
        const QString notOpened = Expected::logNotOpened(Expected::deviceNotFound(panel->board.folder.filePath(QStringLiteral("ttyNothing"))));
        const QString box = Expected::logErrorBox(8002, Expected::OfflineText);
        // Each attempt on the missing device logs the cause and then its box, once at start and
        // once for the click, which matches the two boxes.
        QCOMPARE(eventsOf(readLog(logPath)), (QStringList{notOpened, box, notOpened, box}));
    }

    void failedCommandLogsItsBoxAndTheClose()
    {
        BoxAnswerer answerer;
        startLogged();
        // A one-byte reply instead of eight makes the exchange fail with number 9, so the events
        // are: the open, the request, the short reply, the error box and the close.
        panel->board.board->setReplyLength(1);
        QTest::mouseClick(panel->form->refreshButton(), Qt::LeftButton);
        QCOMPARE(answerer.boxes.size(), 1);
        const QStringList events = eventsOf(readLog(logPath));
        QCOMPARE(events.size(), 5);
        QCOMPARE(events.at(2), Expected::logReply(1, "00"));
        QVERIFY2(answerer.boxes.first().text.endsWith(Expected::failureNumberSuffix(9)), qPrintable(answerer.boxes.first().text));
        QCOMPARE(events.at(3), Expected::logErrorBox(9, answerer.boxes.first().text));
        QCOMPARE(events.at(4), Expected::logClosed(Expected::closedAfterError(9)));
    }

    void dataLossFloodIsLogged()
    {
        BoxAnswerer answerer;
        startLogged();
        // Nothing is sent for these 2000 bytes. The loss is logged on its own, and the bytes that
        // are still pending become the head of the next reply, which here is 1024 bytes of 0x33.
        panel->board.board->sendUnsolicited(QByteArray(2000, '\x33'));
        QTRY_COMPARE(answerer.boxes.size(), 1);
        QCOMPARE(answerer.texts(), QStringList{Expected::DataLossText});
        QCOMPARE(eventsOf(readLog(logPath)), (QStringList{opened(), Expected::logDataLoss(1008)}));
        // the flood is read with the next exchange, whose reply it leads
        QTest::mouseClick(panel->form->refreshButton(), Qt::LeftButton);
        const QStringList events = eventsOf(readLog(logPath));
        QCOMPARE(events.size(), 4);
        QCOMPARE(events.at(3), Expected::logReply(1024, QStringLiteral("33 ").repeated(1023) + QStringLiteral("33")));
    }

    void appendsToWhatIsThere()
    {
        {
            // A line written without a stamp is read back with UnstampedMark in front of it, and
            // it stays ahead of the new session's lines.
            QFile earlier(logPath);
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("eine frühere Sitzung\n");
        }
        ExchangeLog appended;
        QVERIFY(appended.open(logPath));
        appended.programStarted(QStringLiteral("Test"));
        appended.programEnded(QStringLiteral("Test vorbei"));
        QFile file(logPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file ends with a newline, so each entry is a whole line.
        QVERIFY(file.readAll().endsWith("\n"));
        QCOMPARE(logEvents(logPath), (QStringList{UnstampedMark + QStringLiteral("eine frühere Sitzung"),
                                                  Expected::logStart("Test"), Expected::logEnd("Test vorbei")}));
    }

    void logThatCantBeOpenedSaysWhy()
    {
        ExchangeLog unopened;
        const QString path = folder.filePath(QStringLiteral("kein/Ordner/pio.log"));
        // Opening fails when the folders above the file don't exist, and the reason names the
        // file's parent folder.
        QVERIFY(!unopened.open(path));
        QCOMPARE(unopened.errorText(), Expected::logCannotOpen(path, Expected::noSuchFolder(folder.filePath(QStringLiteral("kein/Ordner")))));
    }

    // A full disk, as /dev/full is one. The log takes a device only where it is a standard stream,
    // so stderr leads there while the log opens.
    void fullDiskStopsTheLogButNotThePanel()
    {
        // Saves stderr and then points descriptor 2 at /dev/full, so the log opened on /dev/stderr
        // fails at its first write. The real stderr is restored only after startLogged, once the
        // log has already met the full device.
        logPath = QStringLiteral("/dev/stderr");
        const int savedStderr = ::dup(STDERR_FILENO);
        const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
        QVERIFY(savedStderr >= 0 && full >= 0);
        ::dup2(full, STDERR_FILENO);
        BoxAnswerer answerer;
        Form1 &form = startLogged();
        ::dup2(savedStderr, STDERR_FILENO);
        ::close(savedStderr);
        ::close(full);
        QVERIFY(log->hasStopped());
        QCOMPARE(log->stopReason(), Expected::logWriteFailedBecause("/dev/stderr", Expected::DiskFull));
        // The first status line still names port 3 and its link, and the last one reports why the
        // log stopped.
        const QStringList lines = form.statusArea()->statusText().split(QLatin1Char('\n'));
        QCOMPARE(lines.last(), Expected::statusLogStopped(Expected::logWriteFailedBecause("/dev/stderr", Expected::DiskFull)));
        QCOMPARE(lines.first(), Expected::statusPort("3", panel->board.linkPath()));
        QTest::mouseClick(form.refreshButton(), Qt::LeftButton);
        QCOMPARE(answerer.texts(), QStringList{Expected::RefreshDone});
        // The refresh still reached the board, so the panel keeps working after the log has
        // stopped.
        QCOMPARE(panel->board.board->requestCount(), 1);
        QCOMPARE(statusLine(form, "Protokoll angehalten"), lines.last());
    }

    void statusAreaHasNoLogLineWhileTheLogWrites()
    {
        BoxAnswerer answerer;
        Form1 &form = startLogged();
        QVERIFY(!log->hasStopped());
        // Six lines and no more: while the log writes, there is no log-stopped line like the one
        // the full-disk test finds last.
        QCOMPARE(form.statusArea()->statusText().split(QLatin1Char('\n')).size(), 6);
    }
};

// The widgets in these tests need a full application object, which QTEST_MAIN provides.
QTEST_MAIN(ExchangeLogTest)
#include "test_exchangelog.moc"
