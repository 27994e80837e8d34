// The log of exchanges kept by the real window on a simulated board: its lines for a pulse, a
// refresh, an offline command and a data-loss flood, read back from the file while the panel
// still runs; its time stamps; and a log that can't be written.
#include "boxanswerer.h"
#include "exchangelog.h"
#include "failurereport.h"
#include "inputrefresh.h"
#include "panelfixture.h"
#include "pioexchange.h"
#include "wrappingbutton.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace std::chrono_literals;

namespace {
const QRegularExpression LogLine(QStringLiteral(R"(^(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d) (.*)$)"));

struct LogEvent
{
    QDateTime at;
    QString event;
};

// Every line of the file, each checked to start with its time stamp.
QList<LogEvent> readLog(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<LogEvent> events;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        const QRegularExpressionMatch match = LogLine.match(QString::fromUtf8(line));
        if (!match.hasMatch()) {
            events << LogEvent{{}, QStringLiteral("(no time stamp) ") + QString::fromUtf8(line)};
            continue;
        }
        events << LogEvent{QDateTime::fromString(match.captured(1), Qt::ISODateWithMs), match.captured(2)};
    }
    return events;
}

QStringList eventsOf(const QList<LogEvent> &events)
{
    QStringList texts;
    for (const LogEvent &event : events)
        texts << event.event;
    return texts;
}

QString hex(const QByteArray &bytes)
{
    return hexBytes(bytes);
}
} // namespace

class ExchangeLogTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<PanelFixture> panel;
    std::unique_ptr<ExchangeLog> log;
    QTemporaryDir folder;
    QString logPath;

    Form1 &startLogged(PortNamer namer = {})
    {
        log = std::make_unique<ExchangeLog>();
        if (!log->open(logPath))
            qFatal("%s", qPrintable(log->errorText()));
        panel->make(std::move(namer)).setExchangeLog(log.get());
        panel->form->start();
        return *panel->form;
    }

    QString opened() const
    {
        return QStringLiteral("Schnittstelle geöffnet: %1, 57600, N, 8, 1").arg(panel->board.linkPath());
    }

private slots:
    void init()
    {
        panel = std::make_unique<PanelFixture>();
        logPath = folder.filePath(QStringLiteral("pio-%1.log").arg(QTest::currentTestFunction()));
    }
    void cleanup()
    {
        panel.reset();
        log.reset();
    }

    void timeStamps_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("text");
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
        constexpr int HeldMs = 300;
        const BoardInputs inputs{0x21, 0x00, 0x7c};
        panel->board.board->setInputs(inputs);
        QStringList linesWhileFirstBoxOpen;
        BoxAnswerer answerer([&](const SeenBox &, int number) {
            if (number == 1) {
                linesWhileFirstBoxOpen = eventsOf(readLog(logPath)); // on disk already, mid-session
                QTest::qWait(HeldMs);
            }
        });
        startLogged();
        const QDateTime before = QDateTime::currentDateTime();
        QTest::mouseClick(panel->button("B5"), Qt::LeftButton);
        const QDateTime after = QDateTime::currentDateTime();
        QCOMPARE(answerer.boxes.size(), 3);

        const QByteArray onRequest = QByteArray::fromHex("013F3FFC200080");
        const QByteArray offRequest = QByteArray::fromHex("013F3FFC000000");
        const QByteArray firstReply = SimulatedBoard::reply(inputs, QByteArray::fromHex("200080"), 8);
        const QByteArray secondReply = SimulatedBoard::reply(inputs, QByteArray(3, '\0'), 8);
        const QList<LogEvent> events = readLog(logPath);
        QCOMPARE(events.size(), 5);
        QCOMPARE(eventsOf(events).mid(0, 3),
                 (QStringList{opened(), QStringLiteral("Anfrage: %1").arg(hex(onRequest)),
                              QStringLiteral("Antwort (8 Bytes): %1").arg(hex(firstReply))}));
        QCOMPARE(linesWhileFirstBoxOpen, eventsOf(events).mid(0, 3));

        const QRegularExpression off(QStringLiteral(R"(^Anfrage: %1 \(schaltet aus, nach (\d+) ms\)$)")
                                         .arg(QRegularExpression::escape(hex(offRequest))));
        const QRegularExpressionMatch match = off.match(events.at(3).event);
        QVERIFY2(match.hasMatch(), qPrintable(events.at(3).event));
        const qint64 pulseMs = match.captured(1).toLongLong();
        QVERIFY2(pulseMs >= HeldMs && pulseMs < HeldMs + 1000, qPrintable(events.at(3).event));
        // the pulse length agrees with the time stamps of its two requests
        QVERIFY(qAbs(events.at(1).at.msecsTo(events.at(3).at) - pulseMs) <= 2);
        QCOMPARE(events.at(4).event, QStringLiteral("Antwort (8 Bytes): %1").arg(hex(secondReply)));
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
        QCOMPARE(answerer.texts(), QStringList{RefreshConfirmation});
        QCOMPARE(eventsOf(readLog(logPath)),
                 (QStringList{opened(), QStringLiteral("Anfrage: 01 3F 3F FC 00 00 00"),
                              QStringLiteral("Antwort (8 Bytes): %1").arg(hex(SimulatedBoard::reply(inputs, QByteArray(3, '\0'), 8)))}));
    }

    void offlineCommandLogsTheCauseAndTheBox()
    {
        BoxAnswerer answerer;
        startLogged(panel->missingBoard());
        QTest::mouseClick(panel->form->refreshButton(), Qt::LeftButton);
        QCOMPARE(answerer.texts(), (QStringList{OfflineText, OfflineText}));
        const QString notOpened = QStringLiteral("Schnittstelle nicht geöffnet: Das Gerät %1 wurde nicht gefunden.")
                                      .arg(panel->board.folder.filePath(QStringLiteral("ttyNothing")));
        const QString box = QStringLiteral("Fehlermeldung Nr. 8002: %1").arg(OfflineText);
        QCOMPARE(eventsOf(readLog(logPath)), (QStringList{notOpened, box, notOpened, box}));
    }

    void failedCommandLogsItsBoxAndTheClose()
    {
        BoxAnswerer answerer;
        startLogged();
        panel->board.board->setReplyLength(1);
        QTest::mouseClick(panel->form->refreshButton(), Qt::LeftButton);
        QCOMPARE(answerer.boxes.size(), 1);
        const QStringList events = eventsOf(readLog(logPath));
        QCOMPARE(events.size(), 5);
        QCOMPARE(events.at(2), QStringLiteral("Antwort (1 Bytes): 00"));
        QCOMPARE(events.at(3), QStringLiteral("Fehlermeldung Nr. 9: %1").arg(answerer.boxes.first().text));
        QCOMPARE(events.at(4), QStringLiteral("Schnittstelle geschlossen: nach dem Fehler Nr. 9"));
    }

    void dataLossFloodIsLogged()
    {
        BoxAnswerer answerer;
        startLogged();
        panel->board.board->sendUnsolicited(QByteArray(2000, '\x33'));
        QTRY_COMPARE(answerer.texts(), QStringList{DataLossText});
        QCOMPARE(eventsOf(readLog(logPath)), (QStringList{opened(), QStringLiteral("Datenverlust (Ereignis 1008)")}));
        // the flood is read with the next exchange, whose reply it leads
        QTest::mouseClick(panel->form->refreshButton(), Qt::LeftButton);
        const QStringList events = eventsOf(readLog(logPath));
        QCOMPARE(events.size(), 4);
        QVERIFY2(events.at(3).startsWith(QStringLiteral("Antwort (1024 Bytes): 33 33 33")), qPrintable(events.at(3)));
    }

    void appendsToWhatIsThere()
    {
        {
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
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines.at(0), QStringLiteral("eine frühere Sitzung"));
        QCOMPARE(LogLine.match(lines.at(1)).captured(2), QStringLiteral("Start: Test"));
        QCOMPARE(LogLine.match(lines.at(2)).captured(2), QStringLiteral("Ende: Test vorbei"));
        QCOMPARE(lines.at(3), QString());
    }

    void logThatCantBeOpenedSaysWhy()
    {
        ExchangeLog unopened;
        const QString path = folder.filePath(QStringLiteral("kein/Ordner/pio.log"));
        QVERIFY(!unopened.open(path));
        QVERIFY2(unopened.errorText().startsWith(QStringLiteral("Das Protokoll %1 kann nicht geöffnet werden: ").arg(path)),
                 qPrintable(unopened.errorText()));
    }

    void fullDiskStopsTheLogButNotThePanel()
    {
        logPath = QStringLiteral("/dev/full");
        BoxAnswerer answerer;
        Form1 &form = startLogged();
        QVERIFY(log->hasStopped());
        QVERIFY2(log->stopReason().startsWith(QStringLiteral("Schreiben in /dev/full ist fehlgeschlagen (")),
                 qPrintable(log->stopReason()));
        const QStringList lines = form.statusArea()->statusText().split(QLatin1Char('\n'));
        QCOMPARE(lines.last(), QStringLiteral("Protokoll angehalten: %1").arg(log->stopReason()));
        QCOMPARE(lines.first(), QStringLiteral("Schnittstelle 3 (%1)").arg(panel->board.linkPath()));
        QTest::mouseClick(form.refreshButton(), Qt::LeftButton);
        QCOMPARE(answerer.texts(), QStringList{RefreshConfirmation});
        QCOMPARE(panel->board.board->requestCount(), 1);
        QCOMPARE(statusLine(form, "Protokoll angehalten"), lines.last());
    }

    void statusAreaHasNoLogLineWhileTheLogWrites()
    {
        BoxAnswerer answerer;
        Form1 &form = startLogged();
        QVERIFY(!log->hasStopped());
        QCOMPARE(form.statusArea()->statusText().split(QLatin1Char('\n')).size(), 6);
    }
};

QTEST_MAIN(ExchangeLogTest)
#include "test_exchangelog.moc"
