// velunka-soak: a long run of the real window against the simulated board in its own process,
// boxes answered as they come up. Reports commands run, unexpected boxes, resident memory before
// and after, the requests the board logged against those sent, and how long it all took. Exits
// non-zero on any error, on a memory growth of 1 MiB or more, or on a request count that does not
// match.
#include "tests/support/boxanswerer.h"
#include "tests/support/expectedtexts.h"
#include "commandline/programoptions.h"
#include "commandline/toolkitoptions.h"
#include "common/exitstatus.h"
#include "common/standardoutput.h"
#include "panel/channelbutton.h"
#include "panel/form1.h"
#include "tests/support/monotonicclock.h"
#include "tests/support/processmemory.h"
#include "link/seriallink.h"
#include "panel/wrappingbutton.h"

#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <cstdio>

namespace {

// The program name shown in the help text and in usage errors.
constexpr const char *SoakProgram = "velunka-soak";
// More commands than a night's run: a count beyond it is a typing slip.
constexpr int MostCommands = 10000000;
// The default counts apply when --refreshes or --pulses is not given.
constexpr int DefaultRefreshes = 10000;
constexpr int DefaultPulses = 2000;

const OptionSpec RefreshesOption{QStringLiteral("refreshes"), {}, QStringLiteral("N"),
                                 QStringLiteral("So viele Abfragen der Eingänge, 0 bis %1 (sonst %2).")
                                     .arg(MostCommands)
                                     .arg(DefaultRefreshes)};
const OptionSpec PulsesOption{QStringLiteral("pulses"), {}, QStringLiteral("N"),
                              QStringLiteral("So viele Pulse der Ausgänge, 0 bis %1 (sonst %2).")
                                  .arg(MostCommands)
                                  .arg(DefaultPulses)};
const OptionSpec SimulatorOption{QStringLiteral("simulator"), {}, QStringLiteral("PFAD"),
                                 QStringLiteral("Das Programm der simulierten Platine (sonst pio-board-sim neben "
                                                "diesem Programm).")};
// The same list both parses the arguments and builds the help text, so the two cannot drift apart.
const std::array<OptionSpec, 4> SoakOptions{SharedOption::Help, RefreshesOption, PulsesOption, SimulatorOption};

QString helpText()
{
    return QStringLiteral("Aufruf: %1 [Optionen]\n"
                          "Ein langer Lauf des Panels an einer simulierten Platine; endet mit 0, wenn er bestanden hat.\n\n"
                          "Optionen:\n")
               .arg(QLatin1String(SoakProgram))
        + optionsHelp(SoakOptions);
}

// Prints the usage error to stderr and gives the usage exit status. The run never starts.
int refused(const QString &what)
{
    std::fputs(qPrintable(usageErrorText(QLatin1String(SoakProgram), what, QStringLiteral("alle Optionen"))), stderr);
    return ExitStatus::Usage;
}

} // namespace

int main(int argc, char *argv[])
{
    StandardOutput::prepare();
    QStringList rawArguments;
    for (int i = 0; i < argc; ++i)
        rawArguments << QString::fromLocal8Bit(argv[i]);
    int refreshCount = DefaultRefreshes;
    int pulseCount = DefaultPulses;
    QString simulatorPath;
    try {
        // mid(1) drops the program's own name. The toolkit's options are taken out before parsing,
        // so they are not refused as unknown. QApplication still gets them, from argc and argv.
        const ProgramOptions given(withoutToolkitOptions(rawArguments).mid(1), SoakOptions);
        if (given.isSet(SharedOption::Help))
            return StandardOutput::printAndEnd(SoakProgram, helpText());
        if (!given.positional().isEmpty())
            throw unexpectedArgument(given.positional().first());
        // The range 0 to 10,000,000 fits an int, so the cast loses nothing.
        refreshCount = int(readNumberOption(given, RefreshesOption, 0, MostCommands, DefaultRefreshes));
        pulseCount = int(readNumberOption(given, PulsesOption, 0, MostCommands, DefaultPulses));
        simulatorPath = given.value(SimulatorOption).value_or(QString());
        // "--simulator=" with nothing after it is refused. Without this check, it would quietly
        // fall back to the default path.
        if (given.isSet(SimulatorOption) && simulatorPath.isEmpty())
            throw usageError(QStringLiteral("Die Option --simulator braucht einen Pfad."));
    } catch (const VelunkaError &error) {
        return refused(error.description());
    }

    QApplication app(argc, argv);
    // With no --simulator, pio-board-sim is looked for in the folder of this program's executable.
    if (simulatorPath.isEmpty())
        simulatorPath = QCoreApplication::applicationDirPath() + QStringLiteral("/pio-board-sim");

    // The board's link lives in a temporary folder, which is removed when the folder object goes
    // out of scope.
    QTemporaryDir folder;
    const QString boardPath = folder.filePath(QStringLiteral("ttyPIO"));
    QProcess board;
    int requestsLogged = 0;
    // "12:00:00.000 01 3F 3F FC 00 00 00 57600 8N1": the request, then the line as it was set.
    static const QRegularExpression requestLine(
        QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3} 01 3F 3F FC( [0-9A-F]{2}){3} \\d+ [5-8][NEOMS][12]$"));
    // Only whole lines are read. A line that has come in part stays buffered until a later signal
    // brings its end. Only lines matching requestLine are counted.
    QObject::connect(&board, &QProcess::readyReadStandardOutput, [&] {
        while (board.canReadLine())
            if (requestLine.match(QString::fromLatin1(board.readLine()).trimmed()).hasMatch())
                ++requestsLogged;
    });
    board.start(simulatorPath, {QStringLiteral("--link"), boardPath, QStringLiteral("--inputs"), QStringLiteral("B=0x21,C=0x01,D=0x7c")});
    // The board's first output is taken as the sign that it is up. Setup failures end with 2, so
    // they are told apart from a failed soak, which ends with 1.
    if (!board.waitForStarted() || !board.waitForReadyRead(5000)) {
        std::fprintf(stderr, "velunka-soak: the board simulator did not start\n");
        return 2;
    }

    BoxAnswerer answerer;
    // Every port number names the board's link, so whatever port the form opens is the simulated
    // board.
    SerialLink link([boardPath](int) { return boardPath; });
    Form1 form(link);
    form.start();
    if (!form.link().isOpen()) {
        std::fprintf(stderr, "velunka-soak: the panel could not open the board\n");
        return 2;
    }

    // Pulses go round these five channels in turn: pulsesDone % 5.
    const QStringList pulseChannels{"B5", "C4", "C5", "D2", "D3"};
    // A reply box is fifteen decimal numbers separated by single spaces.
    static const QRegularExpression replyBox(QStringLiteral("^\\d+( \\d+){14}$"));
    int errors = 0;
    const auto runCommands = [&](int refreshTimes, int pulseTimes) {
        // Spread the pulses among the refreshes, as an operator would mix them.
        const int total = refreshTimes + pulseTimes;
        int pulsesDone = 0;
        for (int i = 0; i < total; ++i) {
            // Clearing the list leaves each command's check with only the boxes that this command
            // brought up.
            answerer.boxes.clear();
            // The pulses are spread evenly. For example, with 50 refreshes and 10 pulses, total is
            // 60 and i*10/60 reaches pulsesDone at i = 0, 6, 12 … 54. So every sixth command is a
            // pulse. The product is taken in qint64 because i times pulseTimes can pass the int
            // range at the largest counts.
            const bool pulse = pulsesDone < pulseTimes && (i * qint64(pulseTimes)) / total >= pulsesDone;
            if (pulse) {
                const QString channel = pulseChannels[pulsesDone % pulseChannels.size()];
                QTest::mouseClick(form.findChild<ChannelButton *>(channel), Qt::LeftButton);
                ++pulsesDone;
                const QStringList texts = answerer.texts();
                // A pulse must bring exactly three boxes: two reply boxes, then the pulse-done
                // text for that channel.
                const bool ok = texts.size() == 3 && replyBox.match(texts[0]).hasMatch()
                                && replyBox.match(texts[1]).hasMatch()
                                && texts[2] == Expected::pulseDone(channel);
                errors += ok ? 0 : 1;
                if (!ok)
                    std::fprintf(stderr, "pulse %s: %s\n", qPrintable(channel), qPrintable(texts.join(" // ")));
            } else {
                QTest::mouseClick(form.refreshButton(), Qt::LeftButton);
                // A refresh must bring exactly one box, the refresh-done text.
                const bool ok = answerer.texts() == QStringList{Expected::RefreshDone};
                errors += ok ? 0 : 1;
                if (!ok)
                    std::fprintf(stderr, "refresh: %s\n", qPrintable(answerer.texts().join(" // ")));
            }
            // Events queued by the click run before the next command, so they do not pile up over
            // a long run.
            QCoreApplication::processEvents();
        }
    };

    // The first commands load fonts and styles once; memory is measured from after them.
    constexpr int warmUpRefreshes = 50;
    constexpr int warmUpPulses = 10;
    runCommands(warmUpRefreshes, warmUpPulses);
    // Memory is read only after the warm-up, so one-time loading does not count as growth.
    const long rssStart = residentMemory().currentKiB;
    const long long runStartNs = monotonicNs();
    runCommands(refreshCount, pulseCount);
    const double runSeconds = double(monotonicNs() - runStartNs) / 1e9;
    const ResidentMemory memoryEnd = residentMemory();
    const long rssEnd = memoryEnd.currentKiB;

    // The board logs each request on its stdout, which comes in through the pipe a little after
    // the request: wait for the last line, not for a time.
    const int requestsSent = refreshCount + warmUpRefreshes + 2 * (pulseCount + warmUpPulses);
    (void)QTest::qWaitFor([&] { return requestsLogged >= requestsSent; }, 10000);
    // The board is stopped only after the wait, so its last log lines are read before it ends.
    board.terminate();
    board.waitForFinished(3000);
    QCoreApplication::processEvents();

    const int commands = refreshCount + pulseCount + warmUpRefreshes + warmUpPulses;
    // Growth is in KiB. Passing needs less than 1024 KiB, that is, under 1 MiB.
    const long growth = rssEnd - rssStart;
    std::printf("commands run:        %d (%d refreshes, %d pulses, after %d + %d to warm up)\n", commands,
                refreshCount, pulseCount, warmUpRefreshes, warmUpPulses);
    std::printf("errors seen:         %d\n", errors);
    std::printf("resident memory:     %ld KiB at the start, %ld KiB at the end, growth %ld KiB; peak %ld KiB\n",
                rssStart, rssEnd, growth, memoryEnd.peakKiB);
    std::printf("requests:            %d sent, %d logged by the board\n", requestsSent, requestsLogged);
    const int measured = refreshCount + pulseCount;
    std::printf("time:                %.1f s for the %d commands after the warm-up, %.1f ms each\n", runSeconds,
                measured, measured > 0 ? runSeconds * 1000.0 / measured : 0.0);
    // A memory reading of 0 or less fails the run as well, so an unreadable memory figure cannot
    // pass as no growth.
    const bool passed = errors == 0 && rssStart > 0 && rssEnd > 0 && growth < 1024 && requestsLogged == requestsSent;
    std::printf("%s\n", passed ? "soak passed" : "soak FAILED");
    return passed ? 0 : 1;
}
