// How velunka-cli and test plans pace the board: a reply is read as soon as its eighth byte is in,
// a reply that stays short is given up 100 ms after its request as before, no two requests go out
// closer than 10 ms, and the fixed wait (--fixed-wait, fixed_wait: true) reads once, 100 ms after
// the request, as the panel does.
//
// The session's timings are taken on the simulated board's clock for what the board did (when it
// took a request in) and on the session's own thread for what the session did (when it handed a
// request over, when it read); the margins are a loaded machine's, not a measure of speed.
#include "tests/support/boardfixture.h"
#include "tests/support/programrun.h"

#include "link/seriallink.h"
#include "errors/velunkaerror.h"
#include "session/boardsession.h"

#include <QFile>
#include <QTest>

#include <chrono>
#include <optional>

using namespace std::chrono_literals;

namespace {

const ProgramRun Cli{QStringLiteral(VELUNKA_CLI_BINARY)};

// The board's facts as this test knows them: a full reply is eight bytes, a reply that stays
// short is read 100 ms after its request, and requests are at least 10 ms apart.
constexpr qsizetype FullReply = 8;
constexpr long long ShortReplyReadAtMs = 100;
constexpr long long TestGapMs = 10;
// How late a loaded two-core machine may let the session read after the bytes were there.
constexpr long long LateAllowanceMs = 50;

long long systemMs(std::chrono::system_clock::time_point at)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(at.time_since_epoch()).count() / 1000;
}

double steadyMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct SessionOnBoard
{
    explicit SessionOnBoard(const BoardFixture &fixture) : link(fixture.portNamer())
    {
        link.setPort(PortChoice::number(BoardFixture::BoardPort));
        QObject::connect(&link, &SerialLink::requestWritten, [this] { handedOver << steadyMs(); });
        QObject::connect(&link, &SerialLink::replyRead, [this](const QByteArray &bytes) {
            readAtSystem << std::chrono::system_clock::now();
            readAt << steadyMs();
            sizes << bytes.size();
        });
    }
    SerialLink link;
    BoardSession session{link};
    QList<double> handedOver; // steady clock, ms
    QList<double> readAt;     // steady clock, ms
    QList<std::chrono::system_clock::time_point> readAtSystem;
    QList<qsizetype> sizes;
};

enum class ReplyShape { Whole, TwoParts, SevenBytes };

} // namespace

Q_DECLARE_METATYPE(ReplyShape)

class ReplyPacingTest : public QObject
{
    Q_OBJECT

private slots:
    // One reading, the reply in its shape: when it was read, after the board took the request in
    // (its last byte came `lastByteMs` later), and how many bytes it had.
    void readingEndsWithTheReply_data()
    {
        QTest::addColumn<ReplyShape>("shape");
        QTest::addColumn<bool>("fixedWait");
        QTest::addColumn<long long>("lastByteMs"); // after the board took the request in
        QTest::addColumn<bool>("readAtTheDeadline");
        QTest::addColumn<qsizetype>("received");
        QTest::newRow("whole after 20 ms") << ReplyShape::Whole << false << 20LL << false << FullReply;
        QTest::newRow("in two parts 30 ms apart") << ReplyShape::TwoParts << false << 35LL << false << FullReply;
        QTest::newRow("seven bytes") << ReplyShape::SevenBytes << false << 5LL << true << qsizetype(7);
        QTest::newRow("whole after 20 ms, fixed wait") << ReplyShape::Whole << true << 20LL << true << FullReply;
    }
    void readingEndsWithTheReply()
    {
        QFETCH(ReplyShape, shape);
        QFETCH(bool, fixedWait);
        QFETCH(long long, lastByteMs);
        QFETCH(bool, readAtTheDeadline);
        QFETCH(qsizetype, received);
        BoardFixture fixture;
        SimulatedBoard &board = *fixture.board;
        board.setInputs({0x21, 0x00, 0x0C});
        switch (shape) {
        case ReplyShape::Whole:
            board.setReplyDelay(std::chrono::milliseconds(lastByteMs));
            break;
        case ReplyShape::TwoParts:
            // Five bytes after 5 ms, the other three 30 ms after those.
            board.setReplyScript([&board](int, const QByteArray &request) -> std::optional<QByteArray> {
                const QByteArray full = SimulatedBoard::reply({0x21, 0x00, 0x0C}, request.mid(4, 3), 8);
                board.sendUnsolicited(full.mid(5), 35ms);
                return full.left(5);
            });
            break;
        case ReplyShape::SevenBytes:
            board.setReplyLength(7);
            break;
        }
        SessionOnBoard on(fixture);
        on.session.setFixedWait(fixedWait);
        on.session.open();

        const double before = steadyMs();
        std::optional<int> failure;
        try {
            on.session.read(PioRequest::allOff(), FullReply);
        } catch (const VelunkaError &error) {
            failure = error.number();
        }
        QCOMPARE(on.sizes.size(), 1);
        QCOMPARE(on.sizes.first(), received);
        // A short reply is no reading: error 9, as ever.
        QCOMPARE(failure, received < FullReply ? std::optional<int>(9) : std::nullopt);
        QCOMPARE(board.requests().size(), std::size_t(1));

        const double sinceBefore = on.readAt.first() - before;
        const double sinceHandedOver = on.readAt.first() - on.handedOver.first();
        const long long sinceTakenIn = systemMs(on.readAtSystem.first()) - systemMs(board.requests().front().receivedAt);
        if (readAtTheDeadline) {
            QVERIFY2(sinceBefore >= ShortReplyReadAtMs, qPrintable(QStringLiteral("read %1 ms after the exchange began").arg(sinceBefore)));
            QVERIFY2(sinceHandedOver < ShortReplyReadAtMs + LateAllowanceMs,
                     qPrintable(QStringLiteral("read %1 ms after the request").arg(sinceHandedOver)));
        } else {
            QVERIFY2(sinceTakenIn >= lastByteMs - 1,
                     qPrintable(QStringLiteral("read %1 ms after the board took the request in").arg(sinceTakenIn)));
            QVERIFY2(sinceTakenIn < lastByteMs + LateAllowanceMs,
                     qPrintable(QStringLiteral("read %1 ms after the board took the request in, the reply was whole "
                                               "after %2 ms")
                                    .arg(sinceTakenIn)
                                    .arg(lastByteMs)));
        }
    }

    // A board that answers at once is asked no faster than every 10 ms, by a loop of readings as
    // by pulses.
    void requestsKeepTheirGap()
    {
        BoardFixture fixture;
        fixture.board->setReplyDelay(0ms);
        SessionOnBoard on(fixture);
        on.session.open();
        for (int k = 0; k < 12; ++k)
            on.session.read(PioRequest::allOff(), FullReply);
        const PulseOutcome pulse = on.session.pulse(PioRequest(0x20, 0, 0), 0);
        QVERIFY(!pulse.failure);
        QCOMPARE(on.handedOver.size(), 14);
        QCOMPARE(fixture.board->requests().size(), std::size_t(14));
        for (qsizetype k = 1; k < on.handedOver.size(); ++k) {
            const double gap = on.handedOver[k] - on.handedOver[k - 1];
            QVERIFY2(gap >= TestGapMs, qPrintable(QStringLiteral("request %1 went out %2 ms after the one before").arg(k).arg(gap)));
        }
        // The readings themselves were not held to the reply wait.
        for (qsizetype k = 0; k < on.readAt.size(); ++k)
            QVERIFY2(on.readAt[k] - on.handedOver[k] < ShortReplyReadAtMs - 20,
                     qPrintable(QStringLiteral("reply %1 read %2 ms after its request").arg(k).arg(on.readAt[k] - on.handedOver[k])));
    }

    // A board whose reply has three bytes of noise 50 ms behind it: read as soon as it is whole,
    // it is a clean reading; read once after 100 ms, as --fixed-wait and fixed_wait do, it is a
    // reply too long (exit status 4). Every command and a plan alike.
    void fixedWaitReadsOnceAtTheDeadline_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("plan"); // for test
        QTest::addColumn<int>("exitStatus");
        const QByteArray plan = "name: Takt\nsteps:\n  - send: [0, 0, 0]\n";
        const QByteArray fixedPlan = "name: Takt\nfixed_wait: true\nsteps:\n  - send: [0, 0, 0]\n";
        QTest::newRow("read") << QStringList{"read"} << QByteArray() << 0;
        QTest::newRow("read --fixed-wait") << QStringList{"read", "--fixed-wait"} << QByteArray() << 4;
        QTest::newRow("send --fixed-wait") << QStringList{"send", "0", "0", "0", "--fixed-wait"} << QByteArray() << 4;
        QTest::newRow("pulse --fixed-wait") << QStringList{"pulse", "C4", "--hold", "0", "--fixed-wait"} << QByteArray() << 4;
        QTest::newRow("test") << QStringList{"test"} << plan << 0;
        QTest::newRow("test --fixed-wait") << QStringList{"test", "--fixed-wait"} << plan << 4;
        QTest::newRow("test, fixed_wait: true") << QStringList{"test"} << fixedPlan << 4;
    }
    void fixedWaitReadsOnceAtTheDeadline()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, plan);
        QFETCH(int, exitStatus);
        BoardFixture fixture;
        SimulatedBoard &board = *fixture.board;
        board.setReplyScript([&board](int, const QByteArray &) -> std::optional<QByteArray> {
            board.sendUnsolicited(QByteArray(3, '\x55'), 55ms);
            return std::nullopt;
        });
        if (!plan.isEmpty()) {
            QFile file(fixture.folder.filePath(QStringLiteral("plan.yaml")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(plan);
            file.close();
            arguments.insert(1, file.fileName());
        }
        const Finished finished = Cli.run(arguments + QStringList{"--port", fixture.linkPath()});
        QVERIFY2(finished.exitStatus == exitStatus, qPrintable(finished.out + finished.err));
    }
};

QTEST_GUILESS_MAIN(ReplyPacingTest)
#include "test_replypacing.moc"
