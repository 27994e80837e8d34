// velunka-cli where the board, the line or the shell misbehave: it takes only the reply to its own
// request (what waits before a request is dropped, a reply too long or hit by data loss is no
// reading), a line lost after the port opened is a line failure that names the output that may be
// on, and stdout that can't be written ends the command with status 5. The real binary on the
// simulated board's pseudo-terminal; what it says is read from stderr, stdout and its log.
#include "tests/support/boardfixture.h"
#include "tests/support/expectedtexts.h"
#include "tests/support/logreader.h"
#include "tests/support/misbehavingboard.h"
#include "tests/support/programrun.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <csignal>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {
const ProgramRun Cli{QStringLiteral(VELUNKA_CLI_BINARY)};

QStringList lines(const QString &text)
{
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Each request in the log with the reply logged after it: "01 3F 3F FC 00 00 00 -> 02 00 …", or
// "-> (none)" where the next event was no reply.
QStringList requestsAndReplies(const QStringList &events)
{
    static const QRegularExpression request(QStringLiteral(R"(^Anfrage: ([0-9A-F ]+?)( \(.*\))?$)"));
    static const QRegularExpression reply(QStringLiteral(R"(^Antwort \((\d+) Bytes\)(: ([0-9A-F ]+))?$)"));
    QStringList pairs;
    for (qsizetype k = 0; k < events.size(); ++k) {
        const QRegularExpressionMatch asked = request.match(events[k]);
        if (!asked.hasMatch())
            continue;
        const QRegularExpressionMatch answered = reply.match(events.value(k + 1));
        pairs << asked.captured(1) + QStringLiteral(" -> ")
                     + (answered.hasMatch() ? answered.captured(3) : QStringLiteral("(none)"));
    }
    return pairs;
}

// Replies that carry the number of the request they answer, 1 for the first, in the input byte
// of port B: a reply that turns up after a later request shows it.
void numberTheReplies(SimulatedBoard &board)
{
    board.setReplyScript([](int number, const QByteArray &) -> std::optional<QByteArray> {
        QByteArray reply(8, '\0');
        reply[0] = char(number + 1);
        return reply;
    });
}

// What the test does to the board during a pulse's hold, after the on-reply was read.
enum class DuringHold {
    Nothing,
    Unplug, // the device vanishes
    Noise,  // three bytes, while nothing is asked
};

// How stdout fails in a row of a table.
enum class Stdout { DiskFull, Closed, ReaderGone };
} // namespace
Q_DECLARE_METATYPE(DuringHold)
Q_DECLARE_METATYPE(Stdout)

class CliFaultsTest : public QObject
{
    Q_OBJECT

private slots:
    // A command that gets no clean reply to its own request fails with 4 and says why; a pulse
    // sends its off-request all the same and, where no full reply confirms it, says that the
    // output may still be on.
    void noReadingWithoutItsOwnReply_data()
    {
        QTest::addColumn<Misbehaviour>("misbehaviour");
        QTest::addColumn<DuringHold>("duringHold");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitStatus");
        QTest::addColumn<QString>("err");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QStringList>("requests");
        using namespace Expected;
        const QString noisy = QStringLiteral("21 00 0C 00 00 00 00 00 55 55 55");
        const QStringList pulse{"00 10 80", "00 00 00"};
        QTest::newRow("read, noise after the reply") << Misbehaviour::NoiseInFirstReply << DuringHold::Nothing << QStringList{"read"} << 4
                                                     << cliReplyTooLong(11, noisy) << "" << QStringList{"00 00 00"};
        QTest::newRow("send, noise after the reply") << Misbehaviour::NoiseInFirstReply << DuringHold::Nothing << QStringList{"send", "0", "0", "0"} << 4
                                                     << cliReplyTooLong(11, noisy) << "" << QStringList{"00 00 00"};
        QTest::newRow("read, flood") << Misbehaviour::FloodInFirstReply << DuringHold::Nothing << QStringList{"read"} << 4 << CliBufferOverflow << ""
                                     << QStringList{"00 00 00"};
        // The off-request's reply confirms it: no word of an output left on.
        QTest::newRow("pulse, noise after the on-reply")
            << Misbehaviour::NoiseInFirstReply << DuringHold::Nothing << QStringList{"pulse", "C4", "--hold", "3000"} << 4
            << cliReplyTooLong(11, "21 00 0C 00 10 80 00 00 55 55 55")
            << cliPulseReplies("C4", "21 00 0C 00 10 80 00 00 55 55 55", "21 00 0C 00 00 00 00 00") << pulse;
        QTest::newRow("pulse, flood after the off-request")
            << Misbehaviour::FloodInSecondReply << DuringHold::Nothing << QStringList{"pulse", "C4", "--hold", "0"} << 4
            << CliBufferOverflow + cliMayBeOn("C4")
            << cliPulseReplies("C4", "21 00 0C 00 10 80 00 00", "21 00 0C 00 00 00 00 00" + QStringLiteral(" 55").repeated(1016))
            << pulse;
        QTest::newRow("pulse, off-request unanswered")
            << Misbehaviour::SecondReplyMissing << DuringHold::Nothing << QStringList{"pulse", "C4", "--hold", "0"} << 4
            << cliReplyTooShort(0, 8, NoBytes) + cliMayBeOn("C4") << cliPulseReplies("C4", "21 00 0C 00 10 80 00 00", "")
            << pulse;
        // The simulator ended while the output was held: a line lost after the port opened.
        QTest::newRow("pulse, device gone during the hold")
            << Misbehaviour::None << DuringHold::Unplug << QStringList{"pulse", "C4", "--hold", "1500"} << 4 << "%1" + cliMayBeOn("C4")
            << "" << QStringList{"00 10 80"};
        // Bytes that came while nothing was asked are dropped before the off-request.
        QTest::newRow("pulse, noise during the hold")
            << Misbehaviour::None << DuringHold::Noise << QStringList{"pulse", "C4", "--hold", "1000"} << 0 << ""
            << cliPulseReplies("C4", "21 00 0C 00 10 80 00 00", "21 00 0C 00 00 00 00 00") << pulse;
        QTest::newRow("pulse, all well") << Misbehaviour::None << DuringHold::Nothing << QStringList{"pulse", "C4", "--hold", "0"} << 0 << ""
                                         << cliPulseReplies("C4", "21 00 0C 00 10 80 00 00", "21 00 0C 00 00 00 00 00") << pulse;
    }
    void noReadingWithoutItsOwnReply()
    {
        QFETCH(Misbehaviour, misbehaviour);
        QFETCH(DuringHold, duringHold);
        QFETCH(QStringList, arguments);
        QFETCH(int, exitStatus);
        QFETCH(QString, err);
        QFETCH(QString, out);
        QFETCH(QStringList, requests);
        BoardFixture fixture;
        misbehave(*fixture.board, misbehaviour, {0x21, 0x00, 0x0C});
        const QString logPath = fixture.folder.filePath(QStringLiteral("cli.log"));
        QProcess process;
        Cli.start(process, arguments + QStringList{"--port", fixture.linkPath(), "--log", logPath});
        if (duringHold != DuringHold::Nothing) {
            // The on-reply is read: the hold has begun.
            QTRY_COMPARE_WITH_TIMEOUT(fullRepliesLogged(logPath), 1, 10000);
            if (duringHold == DuringHold::Unplug)
                fixture.board->unplug();
            else
                fixture.board->sendUnsolicited(QByteArray(3, '\x55'));
        }
        const Finished finished = ProgramRun::finish(process);
        QCOMPARE(dataBytesReceived(*fixture.board), requests);
        QCOMPARE(finished.out, out);
        // The line lost: why, in the link's words, then the output that may be on.
        if (err.startsWith(QLatin1String("%1")))
            err = err.arg(QStringLiteral("velunka-cli: ") + Expected::numberedError(8020, Expected::readFailed(fixture.linkPath())) + "\n");
        QCOMPARE(finished.err, err);
        QCOMPARE(finished.exitStatus, exitStatus);
        const QStringList events = logEvents(logPath);
        QCOMPARE(events.contains(Expected::logDropped(3)), duringHold == DuringHold::Noise);
    }

    // A board that answers 150 ms late: whatever comes, no reply is taken for that of a later
    // request. Each reply carries the number of the request it answers.
    void lateRepliesAreNotTakenForLaterOnes_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("pulse") << QStringList{"pulse", "C4", "--hold", "50"};
        QTest::newRow("watch") << QStringList{"watch", "--interval", "100"};
    }
    void lateRepliesAreNotTakenForLaterOnes()
    {
        QFETCH(QStringList, arguments);
        BoardFixture fixture;
        numberTheReplies(*fixture.board);
        fixture.board->setReplyDelay(150ms);
        const QString logPath = fixture.folder.filePath(QStringLiteral("cli.log"));
        QProcess process;
        Cli.start(process, arguments + QStringList{"--port", fixture.linkPath(), "--log", logPath, "--json"});
        QVERIFY(fixture.board->waitForRequests(2, 10s));
        if (arguments.first() == QLatin1String("watch")) {
            QVERIFY(fixture.board->waitForRequests(8, 10s));
            ::kill(pid_t(process.processId()), SIGTERM);
        }
        const Finished finished = ProgramRun::finish(process);
        QVERIFY2(finished.exitStatus == 4 || finished.exitStatus == 143, qPrintable(finished.err));

        const QStringList pairs = requestsAndReplies(logEvents(logPath));
        QVERIFY(pairs.size() >= 2);
        for (qsizetype k = 0; k < pairs.size(); ++k) {
            const QString own = QStringLiteral("%1 00 00 00 00 00 00 00").arg(k + 1, 2, 10, QLatin1Char('0'));
            const QString reply = pairs[k].section(QStringLiteral(" -> "), 1);
            QVERIFY2(reply == own || reply.isEmpty(), qPrintable(pairs.join(QLatin1Char('\n'))));
        }
        // What went to stdout came from those replies only: a reading with B = k answers request k.
        for (const QString &line : lines(finished.out)) {
            const QJsonObject object = QJsonDocument::fromJson(line.toUtf8()).object();
            if (object.contains(QLatin1String("B")))
                QVERIFY2(pairs.value(object.value("B").toInt() - 1).endsWith(object.value("reply").toString()), qPrintable(line));
            else
                QVERIFY2(!object.value("off_reply").toString().startsWith(QLatin1String("01")), qPrintable(line));
        }
    }

    // watch goes on through what would be a false reading: bytes that came between two readings are
    // dropped (and logged), a reply too long and a flood are told on stderr; the inputs never change,
    // so stdout has the first reading only.
    void watchPrintsNoFalseReading_data()
    {
        QTest::addColumn<QByteArray>("between");   // sent while no request is out
        QTest::addColumn<int>("tooLongReply");      // the request whose reply gets three more bytes, or -1
        QTest::addColumn<QString>("err");
        QTest::addColumn<QString>("logged");
        using namespace Expected;
        QTest::newRow("noise between readings") << QByteArray(3, '\x55') << -1 << QString() << logDropped(3);
        QTest::newRow("flood between readings") << QByteArray(5000, '\x55') << -1 << CliBufferOverflow << logDropped(1024);
        QTest::newRow("noise after a reply") << QByteArray() << 2 << cliReplyTooLong(11, "21 00 0C 00 00 00 00 00 55 55 55") + cliFailedReadsSoFar(1)
                                             << logReply(11, "21 00 0C 00 00 00 00 00 55 55 55");
    }
    void watchPrintsNoFalseReading()
    {
        QFETCH(QByteArray, between);
        QFETCH(int, tooLongReply);
        QFETCH(QString, err);
        QFETCH(QString, logged);
        BoardFixture fixture;
        fixture.board->setInputs({0x21, 0x00, 0x0C});
        fixture.board->setReplyScript([tooLongReply](int number, const QByteArray &request) -> std::optional<QByteArray> {
            if (number != tooLongReply)
                return std::nullopt;
            return SimulatedBoard::reply({0x21, 0x00, 0x0C}, request.mid(4, 3), 8) + QByteArray(3, '\x55');
        });
        const QString logPath = fixture.folder.filePath(QStringLiteral("cli.log"));
        QProcess process;
        Cli.start(process, {"watch", "--interval", "1000", "--port", fixture.linkPath(), "--log", logPath});
        if (!between.isEmpty()) {
            // The second reading's reply is read; the next request is a second after the last.
            QTRY_VERIFY_WITH_TIMEOUT(repliesLogged(logPath) >= 2, 10000);
            QCOMPARE(fixture.board->requestCount(), 2);
            fixture.board->sendUnsolicited(between);
        }
        // watch has read the fourth reply and goes on.
        QTRY_VERIFY_WITH_TIMEOUT(repliesLogged(logPath) >= 4, 20000);
        QCOMPARE(process.state(), QProcess::Running);
        ::kill(pid_t(process.processId()), SIGTERM);
        const Finished finished = ProgramRun::finish(process, 5000);
        QCOMPARE(finished.exitStatus, 143);
        QCOMPARE(lines(finished.out).size(), 1);
        QVERIFY2(finished.out.endsWith(Expected::cliInputs("21", "00", "0C", "B0 B5 D2 D3") + "\n"), qPrintable(finished.out));
        QCOMPARE(finished.err, err);
        QVERIFY2(logEvents(logPath).contains(logged), qPrintable(logEvents(logPath).join(QLatin1Char('\n'))));
    }

    // stdout that takes nothing: a full disk, a closed stdout, a pipe whose reader has gone. The
    // command ends with 5 and says why, after its off-request; never ended by SIGPIPE.
    void outputThatCannotBeWritten_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Stdout>("output");
        QTest::addColumn<QString>("why");
        QTest::addColumn<QStringList>("requests");
        using namespace Expected;
        QTest::newRow("read, full disk") << "velunka-cli" << QStringList{"read"} << Stdout::DiskFull << DiskFull << QStringList{"00 00 00"};
        QTest::newRow("read, closed stdout") << "velunka-cli" << QStringList{"read", "--json"} << Stdout::Closed << StdoutClosed << QStringList{"00 00 00"};
        QTest::newRow("send, full disk") << "velunka-cli" << QStringList{"send", "1", "2", "3"} << Stdout::DiskFull << DiskFull << QStringList{"01 02 03"};
        QTest::newRow("pulse, full disk") << "velunka-cli" << QStringList{"pulse", "D2", "--hold", "0"} << Stdout::DiskFull << DiskFull
                                          << QStringList{"00 00 84", "00 00 00"};
        QTest::newRow("pulse, closed stdout") << "velunka-cli" << QStringList{"pulse", "D2", "--hold", "0"} << Stdout::Closed << StdoutClosed
                                              << QStringList{"00 00 84", "00 00 00"};
        QTest::newRow("read, reader gone") << "velunka-cli" << QStringList{"read"} << Stdout::ReaderGone << PipeWithoutReader << QStringList{"00 00 00"};
        QTest::newRow("pulse, reader gone") << "velunka-cli" << QStringList{"pulse", "B5", "--hold", "0"} << Stdout::ReaderGone << PipeWithoutReader
                                            << QStringList{"20 00 80", "00 00 00"};
        // watch prints nothing while the inputs stay, and finds out all the same.
        QTest::newRow("watch, reader gone") << "velunka-cli" << QStringList{"watch", "--interval", "100"} << Stdout::ReaderGone << PipeWithoutReader
                                            << QStringList{};
        QTest::newRow("watch, full disk") << "velunka-cli" << QStringList{"watch"} << Stdout::DiskFull << DiskFull << QStringList{"00 00 00"};
        QTest::newRow("ports, full disk") << "velunka-cli" << QStringList{"ports"} << Stdout::DiskFull << DiskFull << QStringList{};
        QTest::newRow("help, closed stdout") << "velunka-cli" << QStringList{"--help"} << Stdout::Closed << StdoutClosed << QStringList{};
        // The panel's answers before any window.
        QTest::newRow("velunka --version, full disk") << "velunka" << QStringList{"--version"} << Stdout::DiskFull << DiskFull
                                                      << QStringList{};
        QTest::newRow("velunka --list-ports, closed stdout") << "velunka" << QStringList{"--list-ports"} << Stdout::Closed
                                                             << StdoutClosed << QStringList{};
        QTest::newRow("velunka --help, reader gone") << "velunka" << QStringList{"--help"} << Stdout::ReaderGone
                                                     << PipeWithoutReader << QStringList{};
    }
    void outputThatCannotBeWritten()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(Stdout, output);
        QFETCH(QString, why);
        QFETCH(QStringList, requests);
        BoardFixture fixture;
        QProcess process;
        QStringList all = arguments;
        if (!arguments.first().startsWith(QLatin1Char('-')) && arguments.first() != QLatin1String("ports"))
            all << "--port" << fixture.linkPath();
        const QString binary = program == QLatin1String("velunka") ? QStringLiteral(VELUNKA_BINARY) : QStringLiteral(VELUNKA_CLI_BINARY);
        ProgramRun direct(binary);
        direct.withoutDisplay();
        // A pipe whose reader has gone before the program starts; for watch, the reader goes after
        // the first line, as `head -1` does.
        int pipe[2] = {-1, -1};
        QVERIFY(::pipe(pipe) == 0);
        ::close(pipe[0]);
        const auto closePipe = qScopeGuard([&pipe] { ::close(pipe[1]); });
        const bool watch = arguments.first() == QLatin1String("watch");
        const QString shellLine = output == Stdout::Closed ? QStringLiteral("exec \"$0\" \"$@\" >&-")
                                  : watch ? QStringLiteral("\"$0\" \"$@\" | head -n 1 >/dev/null; exit ${PIPESTATUS[0]}")
                                          : QStringLiteral("exec \"$0\" \"$@\" >&%1").arg(pipe[1]);
        if (output != Stdout::DiskFull) {
            ProgramRun shell(QStringLiteral("bash"));
            shell.withoutDisplay().start(process, QStringList{"-c", shellLine, binary} + all);
        } else {
            process.setStandardOutputFile(QStringLiteral("/dev/full"));
            direct.start(process, all);
        }
        const Finished finished = ProgramRun::finish(process, 10000);
        QCOMPARE(finished.exitStatus, 5);
        QCOMPARE(finished.err, Expected::outputFailed(program, why));
        if (!requests.isEmpty())
            QCOMPARE(dataBytesReceived(*fixture.board), requests);
    }

    // The log's later failure in German, as the panel's status area has it: a full disk behind
    // /dev/stdout.
    void logOnAFullDiskSaysSo()
    {
        BoardFixture fixture;
        QProcess process;
        process.setStandardOutputFile(QStringLiteral("/dev/full"));
        Cli.start(process, {"read", "--port", fixture.linkPath(), "--log", "/dev/stdout"});
        const Finished finished = ProgramRun::finish(process);
        QCOMPARE(finished.exitStatus, 5);
        QCOMPARE(finished.err, Expected::cliLogStopped(Expected::logWriteFailedBecause("/dev/stdout", Expected::DiskFull))
                                   + Expected::outputFailed("velunka-cli", Expected::DiskFull));
    }

    // A log on a standard stream shares it: its lines and the result come out in order.
    void logOnStdoutKeepsTheOrder()
    {
        BoardFixture fixture;
        const Finished finished = Cli.run({"read", "--port", fixture.linkPath(), "--log", "/dev/stdout"});
        QCOMPARE(finished.exitStatus, 0);
        QCOMPARE(finished.err, QString());
        const QStringList printed = lines(finished.out);
        QCOMPARE(printed.size(), 7);
        QCOMPARE(parseLogLine(printed[3]).event, Expected::logReply(8, "00 00 00 00 00 00 00 00"));
        QCOMPARE(printed[4], Expected::cliInputs("00", "00", "00", Expected::NoBytes));
        QCOMPARE(parseLogLine(printed[6]).event, Expected::logEnd("Rückgabewert 0"));
    }

    // Every exit status either program gives is in its help and its manual page; watch is said to
    // print changes, and the ports' "line" key is named.
    void helpAndManualPagesNameEveryStatus_data()
    {
        QTest::addColumn<QString>("source");       // a program's help, or a manual page's file
        QTest::addColumn<QStringList>("statuses");
        QTest::addColumn<QStringList>("mentions");
        const QStringList cliStatuses{"0", "2", "3", "4", "5", "129", "130", "141", "143"};
        const QStringList panelStatuses{"0", "2", "5", "129", "130", "141", "143"};
        QTest::newRow("velunka-cli --help") << "velunka-cli" << cliStatuses << QStringList{"verwirft"};
        QTest::newRow("velunka-cli ports --help") << "velunka-cli ports" << QStringList{} << QStringList{"\"line\""};
        QTest::newRow("velunka-cli watch --help") << "velunka-cli watch" << QStringList{} << QStringList{"gleiche Ablesungen zeigt es nicht"};
        QTest::newRow("velunka --help") << "velunka" << panelStatuses << QStringList{};
        QTest::newRow("manual page of velunka-cli") << "velunka-cli.1.in" << cliStatuses
                                                    << QStringList{"a line for each change", ".BR line ,", "drops whatever is waiting"};
        QTest::newRow("manual page of velunka") << "velunka.1.in" << panelStatuses << QStringList{};
    }
    void helpAndManualPagesNameEveryStatus()
    {
        QFETCH(QString, source);
        QFETCH(QStringList, statuses);
        QFETCH(QStringList, mentions);
        QString text;
        // A status stands at the start of its line in the help, after .B in the manual page.
        QString statusLine = QStringLiteral("\n  %1 ");
        if (source.endsWith(QLatin1String(".1.in"))) {
            QFile page(QStringLiteral(VELUNKA_SOURCE_DIR "/packaging/man/") + source);
            QVERIFY(page.open(QIODevice::ReadOnly));
            text = QString::fromUtf8(page.readAll());
            text = text.mid(text.indexOf(QLatin1String(".SH EXIT STATUS")));
            statusLine = QStringLiteral("\n.B %1\n");
            const QString exitSection = text.left(text.indexOf(QLatin1String("\n.SH "), 1));
            for (const QString &status : statuses)
                QVERIFY2(exitSection.contains(statusLine.arg(status)), qPrintable(status));
            QFile whole(QStringLiteral(VELUNKA_SOURCE_DIR "/packaging/man/") + source);
            QVERIFY(whole.open(QIODevice::ReadOnly));
            text = QString::fromUtf8(whole.readAll());
        } else {
            const QStringList words = source.split(QLatin1Char(' '));
            const ProgramRun program(words.first() == QLatin1String("velunka") ? QStringLiteral(VELUNKA_BINARY)
                                                                              : QStringLiteral(VELUNKA_CLI_BINARY));
            ProgramRun noDisplay = program;
            const Finished finished = noDisplay.withoutDisplay().run(words.mid(1) + QStringList{"--help"});
            QCOMPARE(finished.exitStatus, 0);
            text = finished.out;
            for (const QString &status : statuses)
                QVERIFY2(text.contains(statusLine.arg(status)), qPrintable(status));
        }
        for (const QString &mention : mentions)
            QVERIFY2(text.contains(mention), qPrintable(mention));
    }

    // The README repeats each program's exit statuses in a paragraph of its own: every status is
    // there, the three signals alike.
    void readmeNamesEveryStatus_data()
    {
        QTest::addColumn<QString>("opening"); // how the paragraph starts
        QTest::addColumn<QStringList>("statuses");
        QTest::newRow("velunka") << "Exit status: 0 the window closed"
                                 << QStringList{"0", "1", "2", "5", "129", "130", "141", "143"};
        QTest::newRow("velunka-cli") << "Exit status: 0 done;"
                                     << QStringList{"0", "2", "3", "4", "5", "129", "130", "141", "143"};
        QTest::newRow("velunka-cli test") << "Exit status: 0 passed,"
                                          << QStringList{"0", "1", "2", "3", "4", "129", "130", "143"};
    }
    void readmeNamesEveryStatus()
    {
        QFETCH(QString, opening);
        QFETCH(QStringList, statuses);
        QFile readme(QStringLiteral(VELUNKA_SOURCE_DIR "/README.md"));
        QVERIFY(readme.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(readme.readAll());
        const qsizetype start = text.indexOf(QLatin1String("\n") + opening);
        QVERIFY2(start >= 0, qPrintable(opening));
        QVERIFY2(text.indexOf(QLatin1String("\n") + opening, start + 1) < 0, "the paragraph's opening is not unique");
        const QString paragraph = text.mid(start + 1, text.indexOf(QLatin1String("\n\n"), start) - start - 1).simplified();
        for (const QString &status : statuses) {
            const QRegularExpression word(QStringLiteral("(^|[ ,;(])%1([ ,;)]|$)").arg(status));
            QVERIFY2(paragraph.contains(word), qPrintable(status + QLatin1String(" in: ") + paragraph));
        }
        QVERIFY2(paragraph.contains(QLatin1String("129, 130 and 143 after SIGHUP, SIGINT and SIGTERM")), qPrintable(paragraph));
    }
};

QTEST_GUILESS_MAIN(CliFaultsTest)
#include "test_cli_faults.moc"
