// Test plans run by the real velunka-cli on a line that carries more than the board's replies:
// bytes nobody asked for before a reading, the tail of a reply that comes 150 ms late, a reply
// longer than the board sends. A plan takes only the reply to its own request, as `read` does:
// a good board passes, the log says what was dropped, and what is no reading fails the step.
#include "tests/support/boardfixture.h"
#include "tests/support/logreader.h"
#include "tests/support/programrun.h"

#include <QFile>
#include <QTest>

using namespace std::chrono_literals;

namespace {
const ProgramRun Cli{QStringLiteral(VELUNKA_CLI_BINARY)};

enum class Line {
    StrayBytesBeforeReading, // bytes of 0x55, 200 ms after the first request, while the plan waits
    LateReplyTail,           // the first reply: three bytes on time, the other five 150 ms later
    LongReply,               // every reply twelve bytes
};

QString writeFile(const QTemporaryDir &folder, const QString &name, const QByteArray &text)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        return {};
    return path;
}
} // namespace

Q_DECLARE_METATYPE(Line)

class PlanForeignBytesTest : public QObject
{
    Q_OBJECT

private slots:
    void planTakesOnlyItsOwnReply_data()
    {
        QTest::addColumn<Line>("line");
        QTest::addColumn<int>("strayCount");
        QTest::addColumn<QByteArray>("inputs"); // B, C, D as the board reads them
        QTest::addColumn<QByteArray>("plan");
        QTest::addColumn<int>("exitStatus");
        QTest::addColumn<QString>("verdict");  // how the last line of stdout starts
        QTest::addColumn<QString>("logged");   // a line the log must have, or empty

        const QByteArray waitThenRead = "name: Fremde Bytes\nsteps:\n  - send: [0, 0, 0]\n  - wait: 400\n"
                                        "  - name: Eingänge\n    expect: {B: 0x21, C: 0x00, D: 0x7C}\n";
        QTest::newRow("eight bytes waiting before the reading")
            << Line::StrayBytesBeforeReading << 8 << QByteArray("\x21\x00\x7C", 3) << waitThenRead << 0
            << "BESTANDEN" << "verworfen: 8 Bytes";
        // Read as the reply's first bytes, these would be inputs B=0x55 C=0x55 D=0x55.
        const QByteArray expectQuiet = "name: Ruhe\nsteps:\n  - send: [0, 0, 0]\n  - wait: 400\n  - name: Ruhe\n    expect: {B: 0, C: 0, D: 0}\n";
        QTest::newRow("three stray bytes do not fail a quiet board")
            << Line::StrayBytesBeforeReading << 3 << QByteArray(3, '\0') << expectQuiet << 0 << "BESTANDEN"
            << "verworfen: 3 Bytes";
        const QByteArray expectStray = "name: Falsch\nsteps:\n  - send: [0, 0, 0]\n  - wait: 400\n  - name: B gesetzt\n    expect: {B: 0x55}\n";
        QTest::newRow("stray bytes do not pass what the board does not show")
            << Line::StrayBytesBeforeReading << 3 << QByteArray(3, '\0') << expectStray << 1 << "NICHT BESTANDEN"
            << "verworfen: 3 Bytes";
        const QByteArray twoReadings = "name: Späte Antwort\nsteps:\n  - name: erste Abfrage\n    expect: {B: 0x21}\n"
                                       "  - name: zweite Abfrage\n    expect: {B: 0x21, C: 0x00, D: 0x7C}\n";
        QTest::newRow("the tail of a reply 150 ms late")
            << Line::LateReplyTail << 0 << QByteArray("\x21\x00\x7C", 3) << twoReadings << 0 << "BESTANDEN"
            << "verworfen: 5 Bytes";
        const QByteArray oneReading = "name: Lang\nsteps:\n  - name: Abfrage\n    expect: {B: 0x21}\n";
        QTest::newRow("a reply longer than the board's is no reading")
            << Line::LongReply << 0 << QByteArray("\x21\x00\x7C", 3) << oneReading << 4 << "NICHT BESTANDEN"
            << QString();
    }

    void planTakesOnlyItsOwnReply()
    {
        QFETCH(Line, line);
        QFETCH(int, strayCount);
        QFETCH(QByteArray, inputs);
        QFETCH(QByteArray, plan);
        QFETCH(int, exitStatus);
        QFETCH(QString, verdict);
        QFETCH(QString, logged);

        BoardFixture fixture;
        SimulatedBoard &board = *fixture.board;
        const BoardInputs boardInputs{std::uint8_t(inputs[0]), std::uint8_t(inputs[1]), std::uint8_t(inputs[2])};
        board.setInputs(boardInputs);
        switch (line) {
        case Line::StrayBytesBeforeReading:
            // On the board's own clock: well after the first reply was read, well inside the wait.
            board.setReplyScript([&board, strayCount](int number, const QByteArray &) -> std::optional<QByteArray> {
                if (number == 0)
                    board.sendUnsolicited(QByteArray(strayCount, '\x55'), 200ms);
                return std::nullopt;
            });
            break;
        case Line::LateReplyTail:
            board.setReplyScript([&board, boardInputs](int number, const QByteArray &request) -> std::optional<QByteArray> {
                if (number != 0)
                    return std::nullopt;
                const QByteArray full = SimulatedBoard::reply(boardInputs, request.mid(4, 3), 8);
                board.sendUnsolicited(full.mid(3), 150ms);
                return full.left(3);
            });
            break;
        case Line::LongReply:
            board.setReplyLength(12);
            break;
        }

        const QString planPath = writeFile(fixture.folder, QStringLiteral("plan.yaml"), plan);
        const QString log = fixture.folder.filePath(QStringLiteral("velunka.log"));
        const Finished finished = Cli.run({"test", planPath, "--port", fixture.linkPath(), "--log", log});

        const QStringList out = finished.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(!out.isEmpty() && out.last().startsWith(verdict + QLatin1Char(':')),
                 qPrintable(finished.out + finished.err));
        QCOMPARE(finished.exitStatus, exitStatus);
        const QStringList events = logEvents(log);
        if (!logged.isEmpty())
            QVERIFY2(events.contains(logged), qPrintable(events.join(QLatin1Char('\n'))));
        if (line == Line::LongReply)
            QVERIFY2(finished.out.contains(QStringLiteral("Fehler 6: Die Antwort der Platine ist zu lang: 12 Bytes")),
                     qPrintable(finished.out));
        // No reply was read as more than the board's eight bytes.
        for (const QString &event : events)
            QVERIFY2(!event.startsWith(QStringLiteral("Antwort (1")) || line == Line::LongReply, qPrintable(event));
    }
};

QTEST_GUILESS_MAIN(PlanForeignBytesTest)
#include "test_planforeignbytes.moc"
