// Decoding the board's reply into the seventeen input flags, and the refresh's order of work.
#include "tests/support/expectedchannels.h"
#include "tests/support/expectedtexts.h"
#include "boardactions/inputrefresh.h"
#include "errors/velunkaerror.h"
#include "boardactions/panelview.h"
#include "link/pioexchange.h"
#include "link/seriallink.h"

#include <QTest>

// The simulated board needs a pseudo-terminal: on Windows only the decoding is tested here.
#ifndef Q_OS_WIN
#include "tests/support/boardfixture.h"
// Marks that the simulated board is available, which turns on the refresh tests at the end of the
// class; without it only the decoding tests are built.
#define VELUNKA_BOARD_FIXTURE 1
#endif

namespace {

// Fills all length bytes with filler, then puts b in element 0, c in element 2 and d in element 4,
// each only if the reply is long enough. For example, replyWith(0, 0, 0, 255, 20) gives 20 bytes:
// elements 1, 3 and 5 to 19 are 255, and the three port elements are zero.
QByteArray replyWith(int b, int c, int d, int filler = 0, int length = 5)
{
    QByteArray bytes(length, char(filler));
    bytes[0] = char(b);
    if (length > 2)
        bytes[2] = char(c);
    if (length > 4)
        bytes[4] = char(d);
    return bytes;
}

// Lists the names of the channels whose flag is 1, in channel index order, and the expected lists
// in the data rows follow that order. A flag that is neither 0 nor 1 adds "bad flag", so a decoder
// that writes any other value fails the comparison instead of passing as set or clear.
QStringList setChannels(const ChannelState &state)
{
    QStringList names;
    for (int index = 1; index <= Expected::ChannelCount; ++index) {
        const auto flag = state.flag(index);
        if (flag != 0 && flag != 1)
            names << QStringLiteral("bad flag");
        if (flag == 1)
            names << Expected::channelNameAt(index);
    }
    return names;
}

// Records what the refresh asks of the window, in order.
class RecordingView : public PanelView
{
public:
    // One entry per call, each with the kind of call in front, so a test compares the whole
    // sequence of calls in one QCOMPARE.
    QStringList calls;
    void inform(const QString &text) override { calls << QStringLiteral("inform ") + text; }
    void prepareToInform(const QString &text) override { calls << QStringLiteral("prepare ") + text; }
    void showLightFace(int index) override { calls << QStringLiteral("light %1").arg(Expected::channelNameAt(index)); }
    void showDarkFace(int index) override { calls << QStringLiteral("dark %1").arg(Expected::channelNameAt(index)); }
    void showInputsRead() override { calls << QStringLiteral("inputs read"); }
    void showInputsUnknown() override { calls << QStringLiteral("inputs unknown"); }
};

} // namespace

// Checks decodeInputs against written-out rows and against every byte value, checks how short
// replies fail and, with the board fixture, checks the order in which runInputRefresh drives a
// PanelView.
class InputDecodeTest : public QObject
{
    Q_OBJECT

private slots:
    void decodesTheSetBits_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("dark");
        // All seventeen channels, in the order setChannels reports them.
        const QStringList all{"B0", "B1", "B2", "B3", "B4", "B5", "C0", "C1", "C2",
                              "C3", "C4", "C5", "D2", "D3", "D4", "D5", "D6"};
        QTest::newRow("all 255") << replyWith(255, 255, 255) << all;
        QTest::newRow("all 0") << replyWith(0, 0, 0) << QStringList();
        QTest::newRow("B 1") << replyWith(1, 0, 0) << QStringList{"B0"};
        QTest::newRow("B 32") << replyWith(32, 0, 0) << QStringList{"B5"};
        QTest::newRow("B 63") << replyWith(63, 0, 0) << QStringList{"B0", "B1", "B2", "B3", "B4", "B5"};
        // 192 is bits 6 and 7, which lie above B0 to B5 and C0 to C5, so nothing is set.
        QTest::newRow("B and C 192") << replyWith(192, 192, 0) << QStringList();
        QTest::newRow("C 33") << replyWith(0, 33, 0) << QStringList{"C0", "C5"};
        QTest::newRow("D 4") << replyWith(0, 0, 4) << QStringList{"D2"};
        QTest::newRow("D 64") << replyWith(0, 0, 64) << QStringList{"D6"};
        QTest::newRow("D 124") << replyWith(0, 0, 124) << QStringList{"D2", "D3", "D4", "D5", "D6"};
        // 131 is 128 + 2 + 1, so bits 7, 1 and 0 are set; D has no channel on any of them, so
        // nothing is set.
        QTest::newRow("D 131") << replyWith(0, 0, 131) << QStringList();
        // Filler 255 goes into every element except 0, 2 and 4, which shows that the other
        // elements are never read.
        QTest::newRow("elements 1, 3 and after 4 set") << replyWith(0, 0, 0, 255, 20) << QStringList();
        // Goes through PioReply::fromReceivedBytes, so this row checks a reply as it arrives from
        // the board, not only elements built by hand.
        QTest::newRow("board's text-mode reply") << PioReply::fromReceivedBytes(QByteArray::fromHex("3F217C0000000000")).elements()
                                                 << QStringList{"B0", "B1", "B2", "B3", "B4", "B5", "C0", "C5", "D2", "D3", "D4", "D5", "D6"};
    }
    void decodesTheSetBits()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, dark);
        ChannelState state;
        // A fresh ChannelState for each row, so flags left over from another row cannot count.
        decodeInputs(PioReply(reply), state);
        QCOMPARE(setChannels(state), dark);
    }

    // For each of the first five elements and each of its 256 values, only that element is
    // nonzero; elements 1 and 3 therefore expect nothing. Following the note below, element 4 set
    // to 12 expects D2 and D3.
    void everyValueOfEveryElementAgainstItsBits()
    {
        // Where the board's inputs stand in a reply, written down from the wire: element 0 is
        // port B, 2 is C, 4 is D, and channel Xn is bit n of its port's element.
        for (int element = 0; element < 5; ++element) {
            for (int value = 0; value < 256; ++value) {
                QByteArray bytes(5, '\0');
                bytes[element] = char(value);
                ChannelState state;
                decodeInputs(PioReply(bytes), state);
                QStringList expected;
                for (const Expected::ChannelOnBoard &input : Expected::Channels)
                    if (input.inputElement == element && (value >> input.bit) & 1)
                        expected << QLatin1String(input.name);
                // Stops at the first wrong case of the 1280 and names its element and value.
                if (setChannels(state) != expected)
                    QFAIL(qPrintable(QStringLiteral("element %1 = %2 sets %3, expected %4")
                                         .arg(element).arg(value)
                                         .arg(setChannels(state).join(' '), expected.join(' '))));
            }
        }
    }

    // missing is the first element the decoder needs and lacks: element 0 for an empty reply,
    // element 2 for lengths 1 and 2, and element 4 for lengths 3 and 4. setBefore is what the
    // elements that are present had already set.
    void shortRepliesFailAtTheFirstMissingElement_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("missing");
        QTest::addColumn<QStringList>("setBefore");
        const QStringList portB{"B0", "B1", "B2", "B3", "B4", "B5"};
        const QStringList portsBC = portB + QStringList{"C0", "C1", "C2", "C3", "C4", "C5"};
        QTest::newRow("0") << 0 << 0 << QStringList();
        // One byte holds element 0, so all of port B is set before element 2 turns out to be
        // missing.
        QTest::newRow("1") << 1 << 2 << portB;
        QTest::newRow("2") << 2 << 2 << portB;
        QTest::newRow("3") << 3 << 4 << portsBC;
        QTest::newRow("4") << 4 << 4 << portsBC;
    }
    void shortRepliesFailAtTheFirstMissingElement()
    {
        QFETCH(int, length);
        QFETCH(int, missing);
        QFETCH(QStringList, setBefore);
        ChannelState state;
        try {
            // Every byte is 0xFF, so each element that is present sets all of its channels. The
            // flags left in state afterwards show that decoding stops at the missing element and
            // keeps what it already wrote.
            decodeInputs(PioReply(QByteArray(length, '\xFF')), state);
            QFAIL("a short reply decoded");
        } catch (const VelunkaError &error) {
            // A short reply is error 9, and its description names both the missing element and the
            // reply's length.
            QCOMPARE(error.number(), 9);
            QCOMPARE(error.description(), Expected::elementMissing(missing, length));
        }
        QCOMPARE(setChannels(state), setBefore);
    }

#ifdef VELUNKA_BOARD_FIXTURE
    void refreshResetsEveryFaceBeforePaintingAnyDark()
    {
        BoardFixture fixture;
        // 0x20 is bit 5 of B, 0x01 is bit 0 of C and 0x40 is bit 6 of D, so B5, C0 and D6 turn
        // dark.
        fixture.board->setInputs({0x20, 0x01, 0x40});
        SerialLink link(fixture.portNamer());
        link.setPort(PortChoice::number(3));
        RecordingView view;
        runInputRefresh(link, view);

        QStringList expected;
        // Every face is made light first, in the order of Expected::Channels, before any face is
        // painted dark.
        for (const Expected::ChannelOnBoard &channel : Expected::Channels)
            expected << QStringLiteral("light %1").arg(channel.name);
        // the inputs count as read once the last dark face is painted; the confirmation's box is
        // made ahead, inside the settling wait, and shown after it
        expected << "dark B5" << "dark C0" << "dark D6" << "inputs read" << QStringLiteral("prepare ") + Expected::RefreshDone
                 << QStringLiteral("inform ") + Expected::RefreshDone;
        QCOMPARE(view.calls, expected);
        // The one request a refresh sends; test_keyboard.cpp names the same bytes OffRequest.
        QCOMPARE(fixture.board->requests().at(0).bytes, QByteArray::fromHex("013F3FFC000000"));
    }

    void refreshWithAShortReplyLeavesEveryFaceLight()
    {
        BoardFixture fixture;
        // A two-byte reply lacks element 2, so decoding throws error 9 partway through the
        // refresh.
        fixture.board->setReplyLength(2);
        SerialLink link(fixture.portNamer());
        link.setPort(PortChoice::number(3));
        RecordingView view;
        QVERIFY_THROWS_EXCEPTION(VelunkaError, runInputRefresh(link, view));
        // Eighteen calls: the seventeen light faces and then "inputs unknown", with no dark face,
        // no "inputs read" and no box.
        QCOMPARE(view.calls.size(), 18);
        QVERIFY(view.calls.filter(QStringLiteral("light")).size() == 17);
        // all light, and none of it is what the board's inputs are
        QCOMPARE(view.calls.last(), QStringLiteral("inputs unknown"));
    }

    void refreshThatCannotReachTheBoardLeavesTheFacesAndMakesTheInputsUnknown()
    {
        BoardFixture fixture;
        fixture.board->unplug();
        SerialLink link(fixture.portNamer());
        link.setPort(PortChoice::number(3));
        RecordingView view;
        try {
            runInputRefresh(link, view);
            QFAIL("a refresh without a board went through");
        } catch (const VelunkaError &error) {
            QCOMPARE(error.number(), 8002);
        }
        // Without a board the faces are never reset; the view only hears that the inputs are
        // unknown.
        QCOMPARE(view.calls, QStringList{QStringLiteral("inputs unknown")});
    }
#endif
};

// RecordingView takes the window's place, so no GUI application is needed.
QTEST_GUILESS_MAIN(InputDecodeTest)
#include "test_inputdecode.moc"
