// The real velunka-cli binary on the simulated board's pseudo-terminal: each command's text and
// JSON output, the exit status of every failure, the off-request that always follows an
// on-request, watch printing only changes, and the libraries the binary needs.
#include "tests/support/boardfixture.h"
#include "tests/support/expectedtexts.h"
#include "tests/support/knownports.h"
#include "tests/support/logreader.h"
#include "tests/support/misbehavingboard.h"
#include "tests/support/programrun.h"
#include "link/seriallink.h"
#include "common/velunkaversion.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include <csignal>

using namespace std::chrono_literals;

namespace {
// One ProgramRun for the built binary, whose path comes from the VELUNKA_CLI_BINARY build
// definition; every test starts the program through it, either to completion or as a running
// process.
const ProgramRun Cli{QStringLiteral(VELUNKA_CLI_BINARY)};

// Runs the binary until it ends with these arguments and returns its Finished result, whose out,
// err and exitStatus fields the tests compare.
Finished runCli(const QStringList &arguments)
{
    return Cli.run(arguments);
}

// Used after a test has signalled a started process, to collect its remaining output and its exit
// status within the timeout.
Finished finish(QProcess &process, int timeoutMs)
{
    return ProgramRun::finish(process, timeoutMs);
}

// Never fails: text that is not a JSON object comes back as an object with one "not JSON" key
// holding the text, so a QCOMPARE against an expected object shows the offending line. The
// trailing newline of a printed line is whitespace to QJsonDocument::fromJson and does not stop
// the parse.
QJsonObject parseObject(const QString &line)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return QJsonObject{{QStringLiteral("not JSON"), line}};
    return document.object();
}

// The lines a running process has written to stdout so far, from the start.
QStringList outputLines(QProcess &process, QString &collected)
{
    // Whatever the pipe holds now; QProcess takes it in only while it waits or runs events. A line
    // is written before the next request goes out, so what the board has seen is in the pipe.
    while (process.waitForReadyRead(0))
        collected += QString::fromUtf8(process.readAllStandardOutput());
    // readAllStandardOutput removes what it returns from QProcess, so collected must keep every
    // earlier chunk for the count to start from the first line.
    collected += QString::fromUtf8(process.readAllStandardOutput());
    // Dropping empty parts keeps the final newline from counting as an extra line.
    return collected.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Where the port leads.
enum class Port { ToTheBoard, Missing, HeldByAnother };
} // namespace
// Registers Port with Qt's meta-type system so QTest::addColumn<Port> and QFETCH can carry it.
Q_DECLARE_METATYPE(Port)

class CliTest : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the arguments, the exact stdout and the data bytes the board must receive, in
    // order. The pulse rows pair each channel with its on-request: B5 puts 0x20 in the first byte,
    // C4 0x10 and C5 0x20 in the second, D2 0x04 and D3 0x08 in the third, which in every
    // on-request also carries 0x80.
    void commandsOnTheBoard_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QStringList>("requests");
        // The board's inputs are B=21 C=00 D=0C; its reply carries them, the latches and two status bytes.
        QTest::newRow("read") << QStringList{"read"} << Expected::cliInputs("21", "00", "0C", "B0 B5 D2 D3") + "\n"
                              << QStringList{"00 00 00"};
        // Decimal 32, 0 and 128 go out as 20 00 80, and the reply echoes them after the three
        // input bytes.
        QTest::newRow("send decimal") << QStringList{"send", "32", "0", "128"} << Expected::cliReply("21 00 0C 20 00 80 00 00")
                                      << QStringList{"20 00 80"};
        // The 0x and 0X prefixes are both read as hexadecimal: 0xff and 0X10 go out as FF and 10.
        QTest::newRow("send hex") << QStringList{"send", "0xff", "0X10", "0"} << Expected::cliReply("21 00 0C FF 10 00 00 00")
                                  << QStringList{"FF 10 00"};
        const struct { const char *channel; const char *on; } pulses[] = {
            {"B5", "20 00 80"}, {"C4", "00 10 80"}, {"C5", "00 20 80"}, {"D2", "00 00 84"}, {"D3", "00 00 88"}};
        // Run with --hold 0 so the test is quick; each pulse still sends its on-request and then
        // an all-zero off-request.
        for (const auto &pulse : pulses) {
            const QString channel = QString::fromLatin1(pulse.channel);
            const QString on = QString::fromLatin1(pulse.on);
            QTest::newRow(qPrintable(QStringLiteral("pulse %1").arg(channel)))
                << QStringList{"pulse", channel, "--hold", "0"}
                << Expected::cliPulseReplies(channel, QStringLiteral("21 00 0C %1 00 00").arg(on), "21 00 0C 00 00 00 00 00")
                << QStringList{on, "00 00 00"};
        }
    }
    void commandsOnTheBoard()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, out);
        QFETCH(QStringList, requests);
        BoardFixture fixture;
        // Set before the run so the very first reply already carries these inputs.
        fixture.board->setInputs({0x21, 0x00, 0x0C});
        // --port goes after the command's own arguments, so options are accepted after the
        // command.
        const Finished finished = runCli(arguments + QStringList{"--port", fixture.linkPath()});
        QCOMPARE(finished.err, QString());
        QCOMPARE(finished.out, out);
        QCOMPARE(finished.exitStatus, 0);
        // Compares only the data bytes of each request the board received, in arrival order.
        QCOMPARE(dataBytesReceived(*fixture.board), requests);
    }

    // The "set" list names channels whose input bits are set: bit n of B is Bn, bits 4 and 5 of C
    // are C4 and C5, bits 2 to 6 of D are D2 to D6. E.g. C=0x30 names C4 and C5, while D=0x83 sets
    // only bits 0, 1 and 7 and names nothing.
    void readNamesTheSetChannels_data()
    {
        QTest::addColumn<int>("b");
        QTest::addColumn<int>("c");
        QTest::addColumn<int>("d");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QStringList>("set");
        QTest::addColumn<QString>("reply"); // the inputs, the latches of a read (0, 0, 0) and two status bytes
        // With all inputs zero no channel is named, and the text shows Expected::NoBytes in place
        // of a list.
        QTest::newRow("none") << 0 << 0 << 0 << Expected::cliInputs("00", "00", "00", Expected::NoBytes) + "\n"
                              << QStringList{} << "00 00 00 00 00 00 00 00";
        // 0xFF on B names only B0 to B5, so bits 6 and 7 of B stand for no channel either.
        QTest::newRow("all of B") << 0xFF << 0 << 0 << Expected::cliInputs("FF", "00", "00", "B0 B1 B2 B3 B4 B5") + "\n"
                                  << QStringList{"B0", "B1", "B2", "B3", "B4", "B5"} << "FF 00 00 00 00 00 00 00";
        // D0, D1 and D7 are no channels of the panel.
        QTest::newRow("C and D") << 0 << 0x30 << 0x83 << Expected::cliInputs("00", "30", "83", "C4 C5") + "\n"
                                 << QStringList{"C4", "C5"} << "00 30 83 00 00 00 00 00";
        QTest::newRow("D2 to D6") << 0 << 0 << 0x7C << Expected::cliInputs("00", "00", "7C", "D2 D3 D4 D5 D6") + "\n"
                                  << QStringList{"D2", "D3", "D4", "D5", "D6"} << "00 00 7C 00 00 00 00 00";
    }
    // Each board state is read twice, once as text and once as JSON, and both must agree with the
    // row.
    void readNamesTheSetChannels()
    {
        QFETCH(int, b);
        QFETCH(int, c);
        QFETCH(int, d);
        QFETCH(QString, out);
        QFETCH(QStringList, set);
        QFETCH(QString, reply);
        BoardFixture fixture;
        fixture.board->setInputs({std::uint8_t(b), std::uint8_t(c), std::uint8_t(d)});
        const Finished text = runCli({"read", "--port", fixture.linkPath()});
        QCOMPARE(text.out, out);
        QCOMPARE(text.exitStatus, 0);

        const Finished json = runCli({"read", "--json", "--port", fixture.linkPath()});
        QCOMPARE(json.exitStatus, 0);
        QCOMPARE(json.err, QString());
        QVERIFY(json.out.endsWith(QLatin1Char('\n')));
        // Exactly one line, ending in a newline: the JSON object is printed compactly on a single
        // line.
        QCOMPARE(json.out.count(QLatin1Char('\n')), 1);
        const QJsonObject object = parseObject(json.out);
        // toInt(-1) makes a missing or non-numeric key read as -1, which fails, rather than as 0,
        // which could match.
        QCOMPARE(object.value("B").toInt(-1), b);
        QCOMPARE(object.value("C").toInt(-1), c);
        QCOMPARE(object.value("D").toInt(-1), d);
        QCOMPARE(object.value("set").toVariant().toStringList(), set);
        QCOMPARE(object.value("reply").toString(), reply);
    }

    // The on_reply carries the input byte 01 and the latches of the on-request; the off_reply
    // shows the latches back at zero.
    void jsonOfPulseAndSend_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("json");
        QTest::newRow("pulse") << QStringList{"pulse", "C5", "--hold", "150", "--json"}
                               << R"({"channel":"C5","hold":150,"on_reply":"01 00 00 00 20 80 00 00","off_reply":"01 00 00 00 00 00 00 00"})";
        // Without --hold the JSON reports a hold of 500, and --json before the command is accepted
        // too.
        QTest::newRow("pulse, default hold") << QStringList{"--json", "pulse", "D2"}
                               << R"({"channel":"D2","hold":500,"on_reply":"01 00 00 00 00 84 00 00","off_reply":"01 00 00 00 00 00 00 00"})";
        // The inputs are 01, so "set" is ["B0"] whatever bytes were sent: it reports the inputs,
        // not the sent latches.
        QTest::newRow("send") << QStringList{"send", "1", "2", "3", "--json"}
                              << R"({"sent":[1,2,3],"B":1,"C":0,"D":0,"set":["B0"],"reply":"01 00 00 01 02 03 00 00"})";
    }
    void jsonOfPulseAndSend()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, json);
        BoardFixture fixture;
        // Inputs 01, 0, 0 are what every row's expected B, C, D and reply start with.
        fixture.board->setInputs({0x01, 0, 0});
        const Finished finished = runCli(arguments + QStringList{"--port", fixture.linkPath()});
        QCOMPARE(finished.err, QString());
        QCOMPARE(finished.exitStatus, 0);
        QCOMPARE(finished.out.count(QLatin1Char('\n')), 1);
        // Compared as parsed objects, so key order and spacing in the printed line do not matter.
        QCOMPARE(parseObject(finished.out), parseObject(json));
    }

    void holdCountsFromTheOnRequest()
    {
        BoardFixture fixture;
        const QString logPath = fixture.folder.filePath(QStringLiteral("cli.log"));
        const Finished finished = runCli({"pulse", "B5", "--hold", "400", "--port", fixture.linkPath(), "--log", logPath});
        QCOMPARE(finished.exitStatus, 0);
        // Exactly two requests, the on-request and the off-request.
        QCOMPARE(fixture.board->requests().size(), std::size_t(2));
        // Timed by the program's own log, which notes each request as it is handed to the line:
        // the board's thread notes one only when a busy machine lets it run. The log's time
        // stamps are whole milliseconds.
        QList<QDateTime> requestTimes;
        for (const LogEvent &event : readLog(logPath))
            if (event.event.startsWith(Expected::logRequest(QString())))
                requestTimes << event.at;
        QCOMPARE(requestTimes.size(), 2);
        const qint64 held = requestTimes[0].msecsTo(requestTimes[1]);
        // The lower bound of 399 rather than 400 allows for both stamps being cut to whole
        // milliseconds; 480 leaves room for scheduling delay.
        QVERIFY2(held >= 399 && held < 480, qPrintable(QString::number(held)));
    }

    // Failures: what the board gets, the exit status and what stderr says; nothing on stdout
    // unless both replies of a pulse came.
    void failures_data()
    {
        // Port picks where --port leads, Misbehaviour how the simulated board answers; replyLength
        // is used only with RepliesOfLength.
        QTest::addColumn<Port>("portLeads");
        QTest::addColumn<Misbehaviour>("misbehaviour");
        QTest::addColumn<int>("replyLength"); // for replies of another length
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitStatus");
        QTest::addColumn<QString>("err");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QStringList>("requests");
        using Expected::cliReplyTooShort;
        using Expected::NoBytes;
        // A pulse on C4 sends 00 10 80 and then 00 00 00; the off-request must go out in every
        // pulse row, even when the on-reply failed.
        const QStringList pulseRequests{"00 10 80", "00 00 00"};
        // %1 stands for the port.
        const QString notFound = Expected::cliUnreachable(Expected::deviceNotFound("%1")) + "\n";
        // An unreachable port ends with exit status 3 before any request is sent, for read, pulse
        // and watch alike.
        QTest::newRow("no device") << Port::Missing << Misbehaviour::None << 0 << QStringList{"read"} << 3 << notFound << "" << QStringList{};
        QTest::newRow("no device, pulse") << Port::Missing << Misbehaviour::None << 0 << QStringList{"pulse", "C4"} << 3 << notFound << "" << QStringList{};
        QTest::newRow("no device, watch") << Port::Missing << Misbehaviour::None << 0 << QStringList{"watch"} << 3 << notFound << "" << QStringList{};
        // The test itself holds the port open through a SerialLink, so the program finds it in
        // use; this also ends with status 3.
        QTest::newRow("held port") << Port::HeldByAnother << Misbehaviour::None << 0 << QStringList{"read"} << 3
                                   << Expected::cliUnreachable(Expected::deviceInUse("%1")) << "" << QStringList{};
        // A missing or short reply ends with exit status 4, after the one request has reached the
        // board.
        QTest::newRow("silent board") << Port::ToTheBoard << Misbehaviour::Silent << 0 << QStringList{"read"} << 4 << cliReplyTooShort(0, 3, NoBytes) << "" << QStringList{"00 00 00"};
        QTest::newRow("two bytes") << Port::ToTheBoard << Misbehaviour::RepliesOfLength << 2 << QStringList{"read"} << 4 << cliReplyTooShort(2, 3, "00 00") << "" << QStringList{"00 00 00"};
        QTest::newRow("send, five bytes") << Port::ToTheBoard << Misbehaviour::RepliesOfLength << 5 << QStringList{"send", "0", "0", "0"} << 4
                                          << cliReplyTooShort(5, 8, "00 00 00 00 00") << "" << QStringList{"00 00 00"};
        // The 3000 ms hold lets failures() tell an off-request sent at once from one sent after
        // the hold.
        QTest::newRow("silent board, pulse") << Port::ToTheBoard << Misbehaviour::Silent << 0 << QStringList{"pulse", "C4", "--hold", "3000"} << 4
                                             << cliReplyTooShort(0, 8, NoBytes) << Expected::cliPulseReplies("C4", "", "") << pulseRequests;
        // Both replies came, so stdout shows them even though the first one was short and the exit
        // status is 4.
        QTest::newRow("first reply short") << Port::ToTheBoard << Misbehaviour::FirstReplyShort << 0 << QStringList{"pulse", "C4", "--hold", "3000"} << 4
                                           << cliReplyTooShort(2, 8, "00 00")
                                           << Expected::cliPulseReplies("C4", "00 00", "00 00 00 00 00 00 00 00") << pulseRequests;
        QTest::newRow("first reply missing") << Port::ToTheBoard << Misbehaviour::FirstReplyMissing << 0 << QStringList{"pulse", "C4", "--hold", "3000"} << 4
                                             << cliReplyTooShort(0, 8, NoBytes)
                                             << Expected::cliPulseReplies("C4", "", "00 00 00 00 00 00 00 00") << pulseRequests;
        // Every reply is cut to five bytes; stderr names the on-reply's five bytes 00 00 00 00 10,
        // and both short replies appear on stdout.
        QTest::newRow("off reply short") << Port::ToTheBoard << Misbehaviour::RepliesOfLength << 5 << QStringList{"pulse", "C4", "--hold", "0"} << 4
                                         << cliReplyTooShort(5, 8, "00 00 00 00 10")
                                         << Expected::cliPulseReplies("C4", "00 00 00 00 10", "00 00 00 00 00") << pulseRequests;
    }
    void failures()
    {
        QFETCH(Port, portLeads);
        QFETCH(Misbehaviour, misbehaviour);
        QFETCH(int, replyLength);
        QFETCH(QStringList, arguments);
        QFETCH(int, exitStatus);
        QFETCH(QString, err);
        QFETCH(QString, out);
        QFETCH(QStringList, requests);
        BoardFixture fixture;
        QString port = fixture.linkPath();
        // Declared outside the switch so it keeps the port open for the whole run; it opens it
        // only for HeldByAnother.
        SerialLink holder;
        switch (portLeads) {
        case Port::ToTheBoard:
            break;
        case Port::Missing:
            // A path in the fixture's folder that nothing creates.
            port = fixture.folder.filePath(QStringLiteral("ttyGone"));
            break;
        case Port::HeldByAnother:
            holder.setPort(PortChoice::device(port));
            holder.setOpen(true);
            break;
        }
        misbehave(*fixture.board, misbehaviour, {}, replyLength);
        const Finished finished = runCli(arguments + QStringList{"--port", port});
        // What reached the board first: an output left on is the worst outcome.
        QCOMPARE(dataBytesReceived(*fixture.board), requests);
        QCOMPARE(finished.exitStatus, exitStatus);
        // err is a required prefix of stderr; where it contains %1 the port actually passed is
        // filled in, which for Missing differs from the board's link.
        QVERIFY2(finished.err.startsWith(err.contains(QLatin1String("%1")) ? err.arg(port) : err), qPrintable(finished.err));
        QCOMPARE(finished.out, out);
        // A failed first reply sends the off-request at once, not after the hold.
        if (requests.size() == 2) {
            const std::vector<BoardRequest> received = fixture.board->requests();
            // One second is far less than the 3000 ms hold of the pulse rows that reach this
            // check.
            QVERIFY(received[1].receivedAt - received[0].receivedAt < 1000ms);
        }
    }

    // Every row must exit with status 2, print nothing on stdout and put the complaint, wrapped by
    // cliComplaint, on stderr. The rows probe the edges: bytes 256, -1 and 0x100, hold 60001,
    // interval 99, port numbers 0 and 256.
    void badArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("complaint");
        using namespace Expected;
        QTest::newRow("no command") << QStringList{} << CliNoCommand;
        QTest::newRow("unknown command") << QStringList{"refresh"} << cliUnknownCommand("refresh");
        QTest::newRow("unknown option") << QStringList{"read", "--baud", "9600"} << unknownOption("--baud");
        QTest::newRow("unknown channel") << QStringList{"pulse", "B4"} << cliUnknownChannel("B4");
        // D6 is named by read as an input channel, but pulse takes only B5, C4, C5, D2 and D3.
        QTest::newRow("input channel") << QStringList{"pulse", "D6"} << cliUnknownChannel("D6");
        // Channel names are case-sensitive: lower-case b5 is refused.
        QTest::newRow("lower-case channel") << QStringList{"pulse", "b5"} << cliUnknownChannel("b5");
        QTest::newRow("no channel") << QStringList{"pulse"} << CliPulseNeedsChannel;
        QTest::newRow("two channels") << QStringList{"pulse", "B5", "C4"} << unexpectedArgument("C4");
        QTest::newRow("byte 256") << QStringList{"send", "0", "0", "256"} << cliBadByte("D", "256");
        QTest::newRow("byte -1") << QStringList{"send", "-1", "0", "0"} << cliBadByte("B", "-1");
        QTest::newRow("byte 0x100") << QStringList{"send", "0", "0x100", "0"} << cliBadByte("C", "0x100");
        QTest::newRow("byte not a number") << QStringList{"send", "zwei", "0", "0"} << cliBadByte("B", "zwei");
        QTest::newRow("byte 0x") << QStringList{"send", "0x", "0", "0"} << cliBadByte("B", "0x");
        QTest::newRow("two bytes only") << QStringList{"send", "1", "2"} << CliSendNeedsThreeBytes;
        QTest::newRow("four bytes") << QStringList{"send", "1", "2", "3", "4"} << unexpectedArgument("4");
        QTest::newRow("hold 60001") << QStringList{"pulse", "B5", "--hold", "60001"} << cliBadHold("60001");
        // The --option=value form is parsed as well as the separate-argument form.
        QTest::newRow("hold -1") << QStringList{"pulse", "B5", "--hold=-1"} << cliBadHold("-1");
        QTest::newRow("hold in seconds") << QStringList{"pulse", "B5", "--hold", "1s"} << cliBadHold("1s");
        QTest::newRow("hold without value") << QStringList{"pulse", "B5", "--hold"} << optionNeedsValue("--hold");
        QTest::newRow("hold on read") << QStringList{"read", "--hold", "5"} << cliOptionOnlyFor("--hold", "pulse", "read");
        QTest::newRow("interval 99") << QStringList{"watch", "--interval", "99"} << cliBadInterval("99");
        QTest::newRow("interval on read") << QStringList{"read", "--interval", "500"} << cliOptionOnlyFor("--interval", "watch", "read");
        // A bare number stands for a port, e.g. 3 for /dev/ttyS2 as the help says; 0 and 256 are
        // out of range.
        QTest::newRow("port 0") << QStringList{"read", "--port", "0"} << portNumberOutOfRange("0");
        QTest::newRow("port 256") << QStringList{"read", "--port=256"} << portNumberOutOfRange("256");
        QTest::newRow("empty port") << QStringList{"read", "--port", ""}
                                    << badPortName("");
        QTest::newRow("two ports") << QStringList{"read", "--port", "3", "--port", "4"} << optionGivenTwice("--port");
        QTest::newRow("empty log") << QStringList{"read", "--log="} << LogNeedsFileName;
        QTest::newRow("json with a value") << QStringList{"read", "--json=yes"} << optionTakesNoValue("--json");
    }
    void badArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, complaint);
        const Finished finished = runCli(arguments);
        QCOMPARE(finished.err, Expected::cliComplaint(complaint));
        QCOMPARE(finished.out, QString());
        QCOMPARE(finished.exitStatus, 2);
    }

    // The exit status is 128 plus the signal number: 143 = 128 + 15 for SIGTERM and 130 = 128 + 2
    // for SIGINT.
    void stopSignalDuringTheHold_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<int>("exitStatus");
        QTest::addColumn<QString>("name");
        QTest::newRow("SIGTERM") << int(SIGTERM) << 143 << "SIGTERM";
        QTest::newRow("SIGINT") << int(SIGINT) << 130 << "SIGINT";
    }
    void stopSignalDuringTheHold()
    {
        QFETCH(int, signalNumber);
        QFETCH(int, exitStatus);
        QFETCH(QString, name);
        BoardFixture fixture;
        const QString logPath = fixture.folder.filePath(QStringLiteral("cli.log"));
        QProcess process;
        // Started without waiting; the 20000 ms hold is far longer than the test lets the program
        // run.
        Cli.start(process, {"pulse", "D3", "--hold", "20000", "--port", fixture.linkPath(), "--log", logPath});
        // The on-request has reached the board, so the hold is about to begin.
        QVERIFY(fixture.board->waitForRequests(1, 10s));
        // Inside the hold: the log has the on-request's reply.
        QTRY_COMPARE_WITH_TIMEOUT(fullRepliesLogged(logPath), 1, 10000);
        ::kill(pid_t(process.processId()), signalNumber);
        const Finished finished = finish(process, 5000);
        // Even when stopped, the program sends the off-request and the board's latches end at
        // zero.
        QCOMPARE(dataBytesReceived(*fixture.board), (QStringList{"00 00 88", "00 00 00"}));
        QCOMPARE(fixture.board->latches(), QByteArray(3, '\0'));
        QCOMPARE(finished.exitStatus, exitStatus);
        QCOMPARE(finished.out, QString());
        QCOMPARE(finished.err, Expected::cliStoppedDuringHold(name, "D3"));
        const std::vector<BoardRequest> received = fixture.board->requests();
        // The off-request follows within two seconds of the on-request, far sooner than the 20 s
        // hold.
        QVERIFY(received[1].receivedAt - received[0].receivedAt < 2s);
    }

    void watchPrintsOnlyChanges_data()
    {
        QTest::addColumn<bool>("json");
        QTest::newRow("text") << false;
        QTest::newRow("json") << true;
    }
    void watchPrintsOnlyChanges()
    {
        QFETCH(bool, json);
        BoardFixture fixture;
        fixture.board->setInputs({0x01, 0, 0});
        QProcess process;
        // A 150 ms interval keeps the dozen or more polls below within a few seconds.
        Cli.start(process, QStringList{"watch", "--interval", "150", "--port", fixture.linkPath()} + (json ? QStringList{"--json"} : QStringList{}));
        QString collected;
        const QDateTime started = QDateTime::currentDateTime();

        // The first read is always printed; then nothing while the inputs stay.
        QTRY_COMPARE_WITH_TIMEOUT(outputLines(process, collected).size(), 1, 10000);
        // Five more polls with unchanged inputs must add no line.
        int seen = fixture.board->requestCount();
        QVERIFY(fixture.board->waitForRequests(seen + 5, 5s));
        QCOMPARE(outputLines(process, collected).size(), 1);

        // Changing C and D sets C4, C5 and D2, which makes the second line.
        fixture.board->setInputs({0x00, 0x30, 0x04});
        QTRY_COMPARE_WITH_TIMEOUT(outputLines(process, collected).size(), 2, 5000);
        seen = fixture.board->requestCount();
        QVERIFY(fixture.board->waitForRequests(seen + 5, 5s));
        // Back to the first inputs: printed again, since watch prints when a read differs from the
        // previous one, even if it matches an earlier one.
        fixture.board->setInputs({0x01, 0, 0});
        QTRY_COMPARE_WITH_TIMEOUT(outputLines(process, collected).size(), 3, 5000);

        // 150 ms apart, start to start, however long an exchange takes. Taken over the whole run, since the board's
        // thread may take in one request late on a busy machine and the next one on time.
        const std::vector<BoardRequest> requests = fixture.board->requests();
        // At least 12 polls, so the span averages over many intervals instead of timing a single
        // gap.
        QVERIFY(requests.size() >= 12);
        const auto span = std::chrono::duration_cast<std::chrono::milliseconds>(requests.back().receivedAt - requests.front().receivedAt);
        // E.g. 12 requests span 11 intervals and must cover at least 1650 - 5 = 1645 ms.
        QVERIFY2(span >= 150ms * int(requests.size() - 1) - 5ms,
                 qPrintable(QStringLiteral("%1 requests in %2 ms").arg(requests.size()).arg(span.count())));

        ::kill(pid_t(process.processId()), SIGINT);
        const Finished finished = finish(process, 5000);
        // Stopped by SIGINT, watch exits with 130 and writes nothing to stderr: a stop is not
        // reported as an error.
        QCOMPARE(finished.exitStatus, 130);
        QCOMPARE(finished.err, QString());
        // What outputLines collected while running, plus what finish read afterwards, holds every
        // line exactly once.
        const QStringList lines = (collected + finished.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);

        const QStringList expected{Expected::cliInputs("01", "00", "00", "B0"), Expected::cliInputs("00", "30", "04", "C4 C5 D2"),
                                   Expected::cliInputs("01", "00", "00", "B0")};
        const QStringList expectedSet[] = {{"B0"}, {"C4", "C5", "D2"}, {"B0"}};
        const int expectedB[] = {1, 0, 1};
        for (int k = 0; k < 3; ++k) {
            QString stamp;
            if (json) {
                const QJsonObject object = parseObject(lines[k]);
                QCOMPARE(object.value("B").toInt(-1), expectedB[k]);
                QCOMPARE(object.value("set").toVariant().toStringList(), expectedSet[k]);
                QVERIFY(object.contains("reply"));
                stamp = object.value("time").toString();
            } else {
                QVERIFY2(lines[k].endsWith(QLatin1Char(' ') + expected[k]), qPrintable(lines[k]));
                stamp = lines[k].section(QLatin1Char(' '), 0, 0);
            }
            // Local time with its offset, within the run.
            const QDateTime when = QDateTime::fromString(stamp, Qt::ISODateWithMs);
            QVERIFY2(when.isValid(), qPrintable(stamp));
            // The offset must match the test's own, so the stamps are in local time.
            QCOMPARE(when.offsetFromUtc(), started.offsetFromUtc());
            // One second of slack before started, since the process was launched, and may have
            // read, before started was taken.
            QVERIFY(when >= started.addSecs(-1) && when <= QDateTime::currentDateTime());
        }
    }

    void watchCountsShortRepliesAndGoesOn()
    {
        BoardFixture fixture;
        // Requests 2 and 3 get a one-byte reply of 01; for every other request the script returns
        // nullopt.
        fixture.board->setReplyScript([](int number, const QByteArray &) -> std::optional<QByteArray> {
            return number == 2 || number == 3 ? std::optional<QByteArray>(QByteArray(1, '\x01')) : std::nullopt;
        });
        QProcess process;
        Cli.start(process, {"watch", "--interval", "100", "--port", fixture.linkPath()});
        // A ninth request: watch read the eighth reply and went on.
        QVERIFY(fixture.board->waitForRequests(9, 10s));
        QVERIFY(process.waitForStarted(5000));
        // Still running: short replies do not end watch.
        QVERIFY(!process.waitForFinished(0));
        QCOMPARE(process.state(), QProcess::Running);
        ::kill(pid_t(process.processId()), SIGTERM);
        const Finished finished = finish(process, 5000);
        QCOMPARE(finished.exitStatus, 143);
        QCOMPARE(finished.out.count(QLatin1Char('\n')), 1); // the inputs never changed
        const QString tooShort = Expected::cliReplyTooShort(1, 3, "01");
        // Each short reply is reported with a running count of failed reads, first 1 and then 2.
        QCOMPARE(finished.err, tooShort + Expected::cliFailedReadsSoFar(1) + tooShort + Expected::cliFailedReadsSoFar(2));
    }

    void watchWaitsForADeviceThatComesBack()
    {
        BoardFixture fixture;
        QProcess process;
        Cli.start(process, {"watch", "--interval", "100", "--port", fixture.linkPath()});
        // Two requests show watch is polling before the device goes away.
        QVERIFY(fixture.board->waitForRequests(2, 10s));
        fixture.board->unplug();
        // The device stays away a while, well inside the five seconds watch tries for: the
        // absence itself is what is tested.
        QTest::qWait(1500);
        fixture.board->plugIn();
        const int before = fixture.board->requestCount();
        // Three more requests after plugging in show that polling resumed on the returned device.
        QVERIFY(fixture.board->waitForRequests(before + 3, 10s));
        // Running on for longer than the five seconds it would wait for a lost device is what is
        // tested: the time itself is the point.
        QTest::qWait(5000);
        // Still running after five more seconds: the return reset the wait for a lost device.
        QCOMPARE(process.state(), QProcess::Running);
        // QProcess::terminate sends SIGTERM, hence the exit status 143.
        process.terminate();
        const Finished finished = finish(process, 5000);
        QCOMPARE(finished.exitStatus, 143);
        QVERIFY2(finished.err.contains(Expected::CliWatchRetries), qPrintable(finished.err));
        QVERIFY2(finished.err.contains(Expected::cliConnectionBack(fixture.linkPath())), qPrintable(finished.err));
    }

    void watchEndsWhenTheDeviceStaysAway()
    {
        BoardFixture fixture;
        QProcess process;
        // No --interval, so the default applies.
        Cli.start(process, {"watch", "--port", fixture.linkPath()});
        QVERIFY(fixture.board->waitForRequests(2, 10s));
        QElapsedTimer sinceUnplug;
        fixture.board->unplug();
        sinceUnplug.start();
        const Finished finished = finish(process, 15000);
        // A device that stays away ends watch with status 3, the same status as an unreachable
        // port.
        QCOMPARE(finished.exitStatus, 3);
        // It gives up about five seconds after the device went away: the window is 4.5 to 8 s.
        QVERIFY2(sinceUnplug.elapsed() >= 4500 && sinceUnplug.elapsed() < 8000, qPrintable(QString::number(sinceUnplug.elapsed())));
        QVERIFY2(finished.err.endsWith(Expected::cliUnreachable(Expected::deviceNotFound(fixture.linkPath())) + "\n"
                                       + Expected::CliDeviceNotBack),
                 qPrintable(finished.err));
    }

    void logRecordsTheExchanges()
    {
        BoardFixture fixture;
        const QString logPath = fixture.folder.filePath(QStringLiteral("cli.log"));
        const Finished finished = runCli({"pulse", "B5", "--hold", "0", "--port", fixture.linkPath(), "--log", logPath});
        QCOMPARE(finished.exitStatus, 0);
        const QStringList events = logEvents(logPath);
        // Exactly eight events for one pulse: start, open, two request/reply pairs, close and end.
        QCOMPARE(events.size(), 8);
        // The start event records the program's version, its whole command line and the port in
        // use.
        QCOMPARE(events[0], Expected::logStart(QStringLiteral("velunka-cli %1 pulse B5 --hold 0 --port %2 --log %3, Schnittstelle %2")
                                                   .arg(QStringLiteral(VELUNKA_VERSION), fixture.linkPath(), logPath)));
        QCOMPARE(events[1], Expected::logOpened(fixture.linkPath()));
        // The logged request holds four more bytes before the three data bytes that
        // dataBytesReceived compares elsewhere.
        QCOMPARE(events[2], Expected::logRequest("01 3F 3F FC 20 00 80"));
        QCOMPARE(events[3], Expected::logReply(8, "00 00 00 20 00 80 00 00"));
        // The off-request is matched with a pattern rather than compared in full.
        QVERIFY2(Expected::logOffRequestPattern("01 3F 3F FC 00 00 00").match(events[4]).hasMatch(), qPrintable(events[4]));
        QCOMPARE(events[5], Expected::logReply(8, "00 00 00 00 00 00 00 00"));
        QCOMPARE(events[6], Expected::logClosed(Expected::ClosedAtProgramEnd));
        // The end event records the exit value.
        QCOMPARE(events[7], Expected::logEnd("Rückgabewert 0"));
    }

    void logThatCannotBeOpened()
    {
        // A log file that cannot be opened ends with status 2, as bad arguments do, and stderr
        // names the missing folder.
        const Finished finished = runCli({"read", "--log", "/nonexistent-velunka/cli.log"});
        QCOMPARE(finished.exitStatus, 2);
        QCOMPARE(finished.err, QStringLiteral("velunka-cli: ")
                                   + Expected::logCannotOpen("/nonexistent-velunka/cli.log", Expected::noSuchFolder("/nonexistent-velunka")) + "\n");
    }

    // The ports that Qt's own enumeration finds on this machine, each line written from what it
    // knows of the port.
    void portsAsThePanelListsThem()
    {
        // knownSerialPorts enumerates the ports through Qt; the text listing must match exactly
        // and the JSON must list the same ports in the same order.
        const QList<KnownPort> known = knownSerialPorts();
        const Finished text = runCli({"ports"});
        QCOMPARE(text.exitStatus, 0);
        QCOMPARE(text.err, QString());
        QCOMPARE(text.out, expectedPortListing(known));

        const Finished json = runCli({"ports", "--json"});
        QCOMPARE(json.exitStatus, 0);
        QCOMPARE(json.out.count(QLatin1Char('\n')), 1);
        const QJsonArray ports = parseObject(json.out).value("ports").toArray();
        QCOMPARE(ports.size(), known.size());
        for (qsizetype k = 0; k < known.size(); ++k) {
            QCOMPARE(ports[k].toObject().value("device").toString(), known[k].device);
            QCOMPARE(ports[k].toObject().value("line").toString(), known[k].line);
        }
    }

    void helpAndVersion_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QStringList>("mentions");
        // The main help must mention every command and option and the exit status 130.
        QTest::newRow("program") << QStringList{"--help"} << Expected::CliUsageStart
                                 << QStringList{"read", "pulse KANAL", "send B C D", "watch", "ports", "--port PORT", "--log DATEI",
                                                "--json", "--version", "130"};
        QTest::newRow("read") << QStringList{"read", "--help"} << Expected::cliCommandUsage("read") << QStringList{"\"set\"", "\"reply\"", "--port"};
        QTest::newRow("pulse") << QStringList{"pulse", "-h"} << Expected::cliCommandUsage("pulse KANAL") << QStringList{"--hold MS", "B5, C4, C5, D2 oder D3", "SIGTERM"};
        QTest::newRow("send") << QStringList{"--help", "send"} << Expected::cliCommandUsage("send B C D") << QStringList{"Die Ausgänge bleiben danach so, wie gesendet"};
        QTest::newRow("watch") << QStringList{"watch", "--help"} << Expected::cliCommandUsage("watch") << QStringList{"--interval MS", "SIGINT"};
        QTest::newRow("ports") << QStringList{"ports", "--help"} << Expected::cliCommandUsage("ports") << QStringList{"--list-ports"};
        // --version prints only this line, even after a command.
        QTest::newRow("version") << QStringList{"--version"} << QStringLiteral("velunka-cli %1\n").arg(QStringLiteral(VELUNKA_VERSION)) << QStringList{};
        QTest::newRow("version of a command") << QStringList{"read", "--version"} << QStringLiteral("velunka-cli %1\n").arg(QStringLiteral(VELUNKA_VERSION)) << QStringList{};
    }
    void helpAndVersion()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, start);
        QFETCH(QStringList, mentions);
        const Finished finished = runCli(arguments);
        QCOMPARE(finished.exitStatus, 0);
        QCOMPARE(finished.err, QString());
        QVERIFY2(finished.out.startsWith(start), qPrintable(finished.out));
        for (const QString &mention : mentions)
            QVERIFY2(finished.out.contains(mention), qPrintable(mention));
        // Rows without mentions must print exactly the start line and nothing more.
        if (mentions.isEmpty())
            QCOMPARE(finished.out, start);
    }

    // The help's prose names the port taken without --port, the reply wait and the channels a
    // pulse takes, as the program has them.
    void helpNamesPortWaitAndChannels_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("mentions"); // in the help with its lines joined
        QTest::newRow("program") << QStringList{"--help"}
                                 << QStringList{"(3 ist /dev/ttyS2)", "Sonst gilt 3. test nimmt mehrere, je Nest eine."};
        QTest::newRow("test") << QStringList{"test", "--help"}
                              << QStringList{"fixed_wait: false # true: jede Antwort 100 ms nach der Anfrage lesen",
                                             "- pulse: D3 # B5, C4, C5, D2 oder D3: ein, hold ms halten, aus",
                                             "--fixed-wait Liest jede Antwort einmal, 100 ms nach ihrer Anfrage"};
        QTest::newRow("pulse") << QStringList{"pulse", "--help"} << QStringList{"Schaltet den Ausgang KANAL (B5, C4, C5, D2 oder D3)"};
    }
    void helpNamesPortWaitAndChannels()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, mentions);
        const Finished finished = runCli(arguments);
        QCOMPARE(finished.exitStatus, 0);
        // simplified collapses runs of whitespace and line breaks, so a phrase wrapped across help
        // lines still matches.
        const QString help = finished.out.simplified();
        for (const QString &mention : mentions)
            QVERIFY2(help.contains(mention), qPrintable(mention));
    }

    // No display and no graphics libraries: Qt Core, SerialPort and Sql (the results database) are
    // all of Qt it needs to start; Qt Network comes with the network module, only for a port on
    // another machine.
    void needsNoQtGui()
    {
        QProcess readelf;
        // readelf -d lists the dynamic section, including one NEEDED entry per shared library the
        // binary links against.
        readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), QStringLiteral(VELUNKA_CLI_BINARY)});
        QVERIFY(readelf.waitForFinished(10000));
        QCOMPARE(readelf.exitCode(), 0);
        QStringList qtLibraries;
        // Captures only the names beginning with libQt.
        const QRegularExpression needed(QStringLiteral(R"(\(NEEDED\)\s+Shared library: \[(libQt[^\]]*)\])"));
        for (auto match = needed.globalMatch(QString::fromUtf8(readelf.readAllStandardOutput())); match.hasNext();)
            qtLibraries << match.next().captured(1);
        // Sorted, since only which Qt libraries are needed is compared, not their order.
        qtLibraries.sort();
        // Qt Network is absent from this list.
        QCOMPARE(qtLibraries, (QStringList{"libQt6Core.so.6", "libQt6SerialPort.so.6", "libQt6Sql.so.6"}));

        // And it runs without any display named.
        BoardFixture fixture;
        // A copy of Cli, so withoutDisplay applies only to this run and leaves the shared Cli as
        // it is.
        ProgramRun noDisplay = Cli;
        QCOMPARE(noDisplay.withoutDisplay().run({"read", "--port", fixture.linkPath()}).exitStatus, 0);
    }
};

// QTEST_GUILESS_MAIN creates only a QCoreApplication, so the test itself needs no display.
QTEST_GUILESS_MAIN(CliTest)
#include "test_cli.moc"
