// The panel read as a screen reader reads it: the real velunka, with --port on a simulated board,
// on an Xvfb with a session bus, where at-spi2-core's accessibility bus comes up on demand. The
// reader (velunka-atspi-reader, on libatspi) finds each channel by its accessible name and reads
// its description, presses buttons and answers the boxes, all through the bus. Skipped only
// where no bus can be started.
#include "tests/support/boardfixture.h"
#include "tests/support/desktopsession.h"
#include "tests/support/expectedtexts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Expected::InputClear;
using Expected::InputSet;
using Expected::InputUnknown;

// The refresh button, by its accessible name.
const QString RefreshButton = Expected::RefreshCaption;

const QStringList AllChannels{"B0", "B1", "B2", "B3", "B4", "B5", "C0", "C1", "C2",
                              "C3", "C4", "C5", "D2", "D3", "D4", "D5", "D6"};

// The channels' accessible names, in channel order, with the channel each one is.
QList<std::pair<QString, QString>> channelsByName()
{
    QList<std::pair<QString, QString>> channels;
    for (const QString &channel : AllChannels)
        channels.append({channel, Expected::channelName(channel)});
    return channels;
}
const QList<std::pair<QString, QString>> Channels = channelsByName();

// The line of the reader's for a box: "box", its title and its text.
QString boxLine(const QString &title, const QString &text)
{
    return QStringList{QStringLiteral("box"), title, text}.join(QLatin1Char('\t'));
}

QStringList allNames()
{
    QStringList names;
    for (const auto &[channel, name] : Channels)
        names << name;
    return names;
}

// What `describe` prints when the named channels are set and the others clear.
QStringList described(const QStringList &set)
{
    QStringList lines;
    for (const auto &[channel, name] : Channels)
        lines << name + QLatin1Char('\t') + (set.contains(channel) ? InputSet : InputClear);
    return lines;
}

QStringList describedAll(const QString &description)
{
    QStringList lines;
    for (const auto &[channel, name] : Channels)
        lines << name + QLatin1Char('\t') + description;
    return lines;
}

// What `press` prints for each listed channel whose description changed to the text.
QStringList changed(const QList<std::pair<QString, QString>> &changes)
{
    QStringList lines;
    for (const auto &[channel, description] : changes)
        for (const auto &[each, name] : Channels)
            if (each == channel)
                lines << QStringLiteral("changed\t") + name + QLatin1Char('\t') + description;
    return lines;
}

} // namespace

class ScreenReaderTest : public QObject
{
    Q_OBJECT

    QTemporaryDir work;
    DesktopSession desktop{QStringLiteral(ATSPI_READER)};
    std::unique_ptr<BoardFixture> board;
    QProcess panel;

    ReaderRun read(const QStringList &arguments) { return desktop.read(arguments); }

private slots:
    void initTestCase() { VELUNKA_START_DESKTOP_SESSION(desktop, work.filePath(QStringLiteral("config"))); }

    void init()
    {
        board = std::make_unique<BoardFixture>();
        panel.setProcessEnvironment(desktop.environment());
        panel.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        panel.start(QStringLiteral(VELUNKA_BINARY), {QStringLiteral("--port"), board->linkPath()});
        QVERIFY(panel.waitForStarted());
    }

    void cleanup()
    {
        stopProcess(panel);
        board.reset();
    }

    void descriptionsBeforeAndAfterRefreshes()
    {
        board->board->setInputs({0x21, 0x00, 0x04});
        ReaderRun run = read(QStringList{QStringLiteral("describe")} + allNames());
        QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
        QCOMPARE(run.lines, describedAll(Expected::InputNotYetRead));

        // every channel leaves "not yet read", and the screen reader hears of each before the box
        run = read({QStringLiteral("press"), RefreshButton});
        QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
        QStringList expected;
        for (const auto &[channel, name] : Channels)
            expected << QStringLiteral("changed\t%1\t%2").arg(name, QStringList{"B0", "B5", "D2"}.contains(channel) ? InputSet : InputClear);
        expected << boxLine(Expected::PanelTitle, Expected::RefreshDone);
        QCOMPARE(run.lines, expected);
        QCOMPARE(requestBytes(*board->board), QList<QByteArray>{QByteArray::fromHex("013F3FFC000000")});

        run = read(QStringList{QStringLiteral("describe")} + allNames());
        QCOMPARE(run.lines, described({"B0", "B5", "D2"}));

        // a second refresh: only what changed is told, and read so afterwards
        board->board->setInputs({0x01, 0x00, 0x08});
        run = read({QStringLiteral("press"), RefreshButton});
        QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
        QCOMPARE(run.lines, changed({{"B5", InputClear}, {"D2", InputClear}, {"D3", InputSet}})
                                + QStringList{boxLine(Expected::PanelTitle, Expected::RefreshDone)});
        run = read(QStringList{QStringLiteral("describe")} + allNames());
        QCOMPARE(run.lines, described({"B0", "D3"}));
    }

    void failedRefreshIsReadAsUnknown()
    {
        board->board->setReplyLength(2); // four elements: port D's is missing
        ReaderRun run = read({QStringLiteral("press"), RefreshButton});
        QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
        QCOMPARE(run.lines.size(), 18);
        QCOMPARE(run.lines.mid(0, 17), changed({{"B0", InputUnknown}, {"B1", InputUnknown}, {"B2", InputUnknown},
                                                {"B3", InputUnknown}, {"B4", InputUnknown}, {"B5", InputUnknown},
                                                {"C0", InputUnknown}, {"C1", InputUnknown}, {"C2", InputUnknown},
                                                {"C3", InputUnknown}, {"C4", InputUnknown}, {"C5", InputUnknown},
                                                {"D2", InputUnknown}, {"D3", InputUnknown}, {"D4", InputUnknown},
                                                {"D5", InputUnknown}, {"D6", InputUnknown}}));
        QVERIFY2(run.lines.last().startsWith(boxLine(Expected::GeneralFailureTitle, QString())), qPrintable(run.lines.last()));
        QVERIFY2(run.lines.last().endsWith(Expected::failureNumberSuffix(9)), qPrintable(run.lines.last()));
        run = read(QStringList{QStringLiteral("describe")} + allNames());
        QCOMPARE(run.lines, describedAll(InputUnknown));
    }

    void pulseByTheBusWaitsForItsBox()
    {
        const ReaderRun run = read({QStringLiteral("--boxes"), QStringLiteral("3"), QStringLiteral("press"),
                                    Expected::channelName(QStringLiteral("B5"))});
        QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
        QCOMPARE(run.lines.size(), 3); // no description changes: a pulse reads no input
        QCOMPARE(run.lines.last(), boxLine(Expected::PanelTitle, Expected::pulseDone(QStringLiteral("B5"))));
        QCOMPARE(requestBytes(*board->board),
                 (QList<QByteArray>{QByteArray::fromHex("013F3FFC200080"), QByteArray::fromHex("013F3FFC000000")}));
    }

    // A press that the panel refuses because a box holds the window is no press done: the reader
    // that asked is told so.
    void pressRefusedWhileABoxIsOpenIsAnsweredAsFailed()
    {
        // a quiet channel, with no box open, takes the press
        ReaderRun run = read({QStringLiteral("try-press"), Expected::channelName(QStringLiteral("B0"))});
        QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
        QCOMPARE(run.lines, QStringList{QStringLiteral("pressed")});

        // B5's first box answered: its second one comes up after the off-request's reply
        run = read({QStringLiteral("press"), Expected::channelName(QStringLiteral("B5"))});
        QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
        QVERIFY(board->board->waitForRequests(2, std::chrono::seconds(5)));

        run = read({QStringLiteral("try-press"), Expected::channelName(QStringLiteral("C4"))});
        QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
        QCOMPARE(run.lines, QStringList{QStringLiteral("refused")});
        QTest::qWait(300); // a press taken after all would have sent C4's on-request by now
        QCOMPARE(requestBytes(*board->board),
                 (QList<QByteArray>{QByteArray::fromHex("013F3FFC200080"), QByteArray::fromHex("013F3FFC000000")}));
    }

    void statusAreaIsReadAsText()
    {
        board->board->setInputs({0x00, 0x00, 0x00});
        ReaderRun run = read({QStringLiteral("text"), Expected::StatusAreaName});
        QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
        QCOMPARE(run.lines, (QStringList{
                                Expected::statusPortThroughLink(board->linkPath(), board->board->devicePath()),
                                Expected::StatusOpen,
                                Expected::StatusSettings,
                                Expected::statusCounts(0, 0),
                                Expected::statusLastRequest(Expected::NothingYet),
                                Expected::statusLastReply(Expected::NothingYet),
                            }));
        QCOMPARE(read({QStringLiteral("press"), RefreshButton}).exitCode, 0);
        run = read({QStringLiteral("text"), Expected::StatusAreaName});
        QVERIFY2(run.lines.contains(Expected::statusCounts(7, 8)), qPrintable(run.lines.join('\n')));
        QVERIFY2(run.lines.contains(Expected::statusLastRequest(QStringLiteral("01 3F 3F FC 00 00 00"))), qPrintable(run.lines.join('\n')));
    }
};

QTEST_GUILESS_MAIN(ScreenReaderTest)
#include "test_screenreader.moc"
