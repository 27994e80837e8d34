// Test plans run by the real velunka-cli where the line fails them: Debian's ser2net, in front of
// the simulated board, stops in the middle of a wait (and comes back, or not); a board that
// leaves the all-off at the end without a full reply. A line that went is the failure of the step
// it went in, also once it is back, and an all-off that no full reply confirmed fails the run:
// exit status 4, and stderr names the outputs the plan had set that may still be on.
#include "tests/support/planfile.h"
#include "tests/support/boardfixture.h"
#include "tests/support/expectedtexts.h"
#include "tests/support/logreader.h"
#include "tests/support/misbehavingboard.h"
#include "tests/support/programrun.h"
#include "tests/support/ser2netfixture.h"

#include <QFile>
#include <QProcess>
#include <QTest>

using namespace std::chrono_literals;

namespace {
const ProgramRun Cli{QStringLiteral(VELUNKA_CLI_BINARY)};

QStringList lines(const QString &text)
{
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
} // namespace

class PlanRunLinkTest : public QObject
{
    Q_OBJECT

private slots:
    void lineLostDuringAWait_data()
    {
        QTest::addColumn<bool>("comesBack");
        QTest::newRow("ser2net restarted") << true;
        QTest::newRow("ser2net stopped") << false;
    }

    void lineLostDuringAWait()
    {
        QFETCH(bool, comesBack);
        if (!Ser2NetFixture::available())
            QSKIP("ser2net is not installed (scripts/install-deps installs it)");
        BoardFixture fixture;
        fixture.board->setInputs({0x21, 0x00, 0x7C});
        Ser2NetFixture server(fixture.board->devicePath(), Ser2NetFixture::Mode::Raw);
        QVERIFY2(server.start(), qPrintable(server.log()));

        const QString plan = writeFile(fixture.folder, QStringLiteral("neustart.yaml"),
                                       "name: Neustart\nsteps:\n  - name: B5 an\n    send: [0x20, 0, 0]\n    expect: {B: 0x21}\n"
                                       "  - name: warten\n    wait: 3000\n  - name: lesen\n    expect: {B: 0x21}\n");
        const QString log = fixture.folder.filePath(QStringLiteral("velunka.log"));
        QProcess cli;
        Cli.start(cli, {"test", plan, "--port", server.url(), "--log", log});
        QVERIFY(cli.waitForStarted());
        // The first step has ended: the wait of 3 s has begun.
        QString out;
        QTRY_VERIFY_WITH_TIMEOUT((out += QString::fromUtf8(cli.readAllStandardOutput())).contains(QStringLiteral("B5 an")), 10000);
        server.stop();
        if (comesBack)
            QVERIFY2(server.start(), qPrintable(server.log()));

        const Finished finished = ProgramRun::finish(cli);
        out += finished.out;
        QCOMPARE(finished.exitStatus, 4);
        const QStringList outLines = lines(out);
        QCOMPARE(outLines.size(), 4);
        QVERIFY2(outLines.at(0).startsWith(Expected::planStepOkStart("Schritt 1: B5 an")), qPrintable(out));
        // The wait in which the line went is the step that failed, not the reading after it.
        QVERIFY2(outLines.at(1).startsWith(Expected::planStepFailedStart("Schritt 2: warten")), qPrintable(out));
        QVERIFY2(outLines.at(1).contains(Expected::numberedError(8020, QString())), qPrintable(out));
        QCOMPARE(outLines.at(2), Expected::planStepSkipped("Schritt 3: lesen"));
        QVERIFY2(outLines.at(3).startsWith(Expected::planNotPassedStart("Schritt 2: warten")), qPrintable(out));
        // B5 was set, and no reply confirmed the all-off after it.
        QVERIFY2(lines(finished.err).contains(Expected::cliMayBeOn("B5").chopped(1)),
                 qPrintable(finished.err));
        QVERIFY2(logEvents(log).contains(Expected::outputMaybeOn("B5")),
                 qPrintable(logEvents(log).join(QLatin1Char('\n'))));
    }

    void allOffWithoutAFullReply_data()
    {
        QTest::addColumn<Misbehaviour>("misbehaviour");
        QTest::addColumn<int>("replyLength"); // for replies of another length
        QTest::addColumn<QByteArray>("plan");
        QTest::addColumn<QStringList>("steps"); // stdout's lines before the verdict
        QTest::addColumn<QString>("warning");   // a line stderr must have, or empty for none

        QTest::newRow("a silent board, a plan that only waits")
            << Misbehaviour::Silent << 0 << QByteArray("name: Still\nsteps:\n  - wait: 10\n") << QStringList{Expected::planStepOkStart("Schritt 1")}
            << QString();
        QTest::newRow("three bytes: a reading, no confirmation")
            << Misbehaviour::RepliesOfLength << 3 << QByteArray("name: Kurz\nsteps:\n  - expect: {B: 0x21}\n")
            << QStringList{Expected::planStepOkStart("Schritt 1")} << QString();
        QTest::newRow("silent after B5 was set")
            << Misbehaviour::SilentAfterFirst << 0 << QByteArray("name: B5\nsteps:\n  - send: [0x20, 0, 0]\n")
            << QStringList{Expected::planStepOkStart("Schritt 1")} << Expected::cliMayBeOn("B5").chopped(1);
    }

    void allOffWithoutAFullReply()
    {
        QFETCH(Misbehaviour, misbehaviour);
        QFETCH(int, replyLength);
        QFETCH(QByteArray, plan);
        QFETCH(QStringList, steps);
        QFETCH(QString, warning);

        BoardFixture fixture;
        misbehave(*fixture.board, misbehaviour, {0x21, 0x00, 0x7C}, replyLength);
        const QString path = writeFile(fixture.folder, QStringLiteral("plan.yaml"), plan);
        const Finished finished = Cli.run({"test", path, "--port", fixture.linkPath()});

        QCOMPARE(finished.exitStatus, 4);
        const QStringList out = lines(finished.out);
        QCOMPARE(out.size(), steps.size() + 1);
        for (qsizetype k = 0; k < steps.size(); ++k)
            QVERIFY2(out.at(k).startsWith(steps.at(k)), qPrintable(finished.out));
        QVERIFY2(out.last().startsWith(Expected::planNotPassedStart(Expected::OutputsNotOffAtTheEnd)),
                 qPrintable(finished.out));
        // The all-off's own failure: fewer than the 8 bytes of a full reply.
        QVERIFY2(finished.err.contains(Expected::numberedError(9, Expected::ReplyTooShortWords)), qPrintable(finished.err));
        if (warning.isEmpty())
            QVERIFY2(!finished.err.contains(Expected::MaybeStillOn), qPrintable(finished.err));
        else
            QVERIFY2(lines(finished.err).contains(warning), qPrintable(finished.err));
        // The all-off went out at the end, after the plan's own requests.
        QCOMPARE(dataBytesReceived(*fixture.board).last(), QStringLiteral("00 00 00"));
    }
};

QTEST_GUILESS_MAIN(PlanRunLinkTest)
#include "test_planrunlink.moc"
