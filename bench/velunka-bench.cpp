// velunka-bench: the panel's speed and memory figures, each beside its yardstick from the same
// run: the exchange's own cost, the refresh from click to confirmation box, start-up, idling and
// peak memory against an empty Qt window. `make bench` runs it and keeps bench/RESULTS.md.
#include "boardfixture.h"
#include "boxanswerer.h"
#include "form1.h"
#include "inputrefresh.h"
#include "monotonicclock.h"
#include "pioexchange.h"
#include "processmemory.h"
#include "seriallink.h"
#include "wrappingbutton.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

constexpr int ExchangeCount = 200;
constexpr int SleepCount = 50;
constexpr int RefreshCount = 50;
constexpr int StartupCount = 20;
constexpr int CliReadCount = 30;
constexpr int IdleSettleMs = 1000;
constexpr int IdleWindowMs = 10000;

constexpr double WireMs = 7.0 * 10.0 / 57600.0 * 1000.0; // 7 bytes of 10 bits at 57600 baud

double median(std::vector<double> values)
{
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Nearest rank: the smallest value with at least p percent of the values at or below it.
double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    const auto rank = std::size_t(std::ceil(p / 100.0 * double(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

double maxOf(const std::vector<double> &values)
{
    return values.empty() ? NAN : *std::max_element(values.begin(), values.end());
}

QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

// A "Key:   value" line of /proc/cpuinfo, /proc/meminfo or /proc/<pid>/status.
QString procField(const QString &text, const QString &key)
{
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon > 0 && line.left(colon).trimmed() == key)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

long long procNumber(const QString &text, const QString &key)
{
    return procField(text, key).section(QLatin1Char(' '), 0, 0).toLongLong();
}

struct Machine
{
    QString cpu;
    int cores = 0;
    double memoryGiB = 0;
    QString kernel;
};

Machine thisMachine()
{
    Machine machine;
    const QString cpuinfo = readText(QStringLiteral("/proc/cpuinfo"));
    machine.cpu = procField(cpuinfo, QStringLiteral("model name"));
    machine.cores = int(cpuinfo.count(QRegularExpression(QStringLiteral("(^|\\n)processor\\s*:"))));
    machine.memoryGiB = double(procNumber(readText(QStringLiteral("/proc/meminfo")), QStringLiteral("MemTotal")))
                        / 1024.0 / 1024.0;
    utsname name{};
    if (uname(&name) == 0)
        machine.kernel = QStringLiteral("%1 %2 %3").arg(name.sysname, name.release, name.machine);
    return machine;
}

// ---- 1. The exchange: what it costs beyond its fixed 100 ms wait ----

struct ExchangeFigures
{
    std::vector<double> overheadMs;
    std::vector<double> sleepOvershootMs; // QThread::msleep(100) alone, minus 100 ms
    int shortReplies = 0;
};

ExchangeFigures benchExchange()
{
    ExchangeFigures figures;
    BoardFixture fixture;
    fixture.board->setInputs({0x21, 0x00, 0x7c});
    SerialLink link(fixture.portNamer());
    link.setPortNumber(BoardFixture::BoardPort);
    link.setLineSettings(QStringLiteral("57600, N, 8, 1"));
    link.setOpen(true);
    exchange(link, PioRequest(0, 0, 0)); // the first one pays for warming caches

    for (int i = 0; i < ExchangeCount; ++i) {
        const PioRequest request(std::uint8_t(i & 0x3f), 0, 0);
        const long long start = monotonicNs();
        const PioReply reply = exchange(link, request);
        const long long took = monotonicNs() - start;
        figures.overheadMs.push_back(double(took) / 1e6 - ExchangeWaitMs);
        if (reply.size() != 16)
            ++figures.shortReplies;
        // Between two presses the panel's event loop runs.
        QCoreApplication::processEvents();
    }
    for (int i = 0; i < SleepCount; ++i) {
        const long long start = monotonicNs();
        QThread::msleep(ExchangeWaitMs);
        figures.sleepOvershootMs.push_back(double(monotonicNs() - start) / 1e6 - ExchangeWaitMs);
    }
    return figures;
}

// ---- 2. The refresh: from the click to the confirmation box on screen ----

struct RefreshFigures
{
    std::vector<double> toShownMs;
    std::vector<double> toExposedMs;
    int failures = 0;
    int requests = 0;
};

RefreshFigures benchRefresh()
{
    RefreshFigures figures;
    BoardFixture fixture;
    fixture.board->setInputSequence({{0x21, 0x00, 0x7c}, {0x3f, 0x21, 0x04}});
    Form1 form(fixture.portNamer());
    form.start();
    if (!QTest::qWaitForWindowExposed(&form)) {
        figures.failures = RefreshCount;
        return figures;
    }
    // Notes when the confirmation box is shown and when its window is first exposed, then presses
    // its OK button as the operator would, once it is on screen.
    BoxAnswerer answerer;
    answerer.answerOnlyOnceExposed();
    const int warmUps = 2;
    for (int i = 0; i < warmUps + RefreshCount; ++i) {
        answerer.boxes.clear();
        const long long click = monotonicNs();
        QTest::mouseClick(form.refreshButton(), Qt::LeftButton);
        if (answerer.texts() != QStringList{RefreshConfirmation}) {
            ++figures.failures;
        } else if (i >= warmUps) {
            const SeenBox &box = answerer.boxes.first();
            figures.toShownMs.push_back(double(box.shownNs - click) / 1e6);
            if (box.exposedNs)
                figures.toExposedMs.push_back(double(box.exposedNs - click) / 1e6);
        }
        QTest::qWait(20); // the operator's pause between two clicks
    }
    figures.requests = fixture.board->requestCount();
    return figures;
}

// ---- 3 to 5. Start-up, idling and memory, against an empty window, as separate processes ----

// One start of a program, in ms from just before the driver started it.
struct ShownRun
{
    double shownMs = NAN;
    long peakKiB = -1;
    // The phases, in ms each: fork, exec and dynamic loading up to main; QApplication; building
    // the window; starting (showing) it; its first expose and paint.
    std::array<double, 5> phaseMs{};
};

inline const QStringList PhaseNames{QStringLiteral("before main"), QStringLiteral("QApplication"),
                                    QStringLiteral("window built"), QStringLiteral("start/show"),
                                    QStringLiteral("first paint")};

// Starts the program and waits for its "shown" line; counts from just before the fork.
std::optional<ShownRun> startUntilShown(QProcess &process, const QString &program, const QStringList &arguments)
{
    process.setProcessChannelMode(QProcess::SeparateChannels);
    const long long start = monotonicNs();
    process.start(program, arguments);
    if (!process.waitForStarted(5000))
        return std::nullopt;
    QByteArray seen;
    while (true) {
        while (process.canReadLine()) {
            const QByteArray line = process.readLine().trimmed();
            seen += line + '\n';
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() == 7 && parts[0] == "shown") {
                const long long shown = parts[1].toLongLong();
                const long long entered = parts[3].toLongLong();
                const long long application = parts[4].toLongLong();
                const long long built = parts[5].toLongLong();
                const long long started = parts[6].toLongLong();
                ShownRun run;
                run.shownMs = double(shown - start) / 1e6;
                run.peakKiB = parts[2].toLong();
                run.phaseMs = {double(entered - start) / 1e6, double(application - entered) / 1e6,
                               double(built - application) / 1e6, double(started - built) / 1e6,
                               double(shown - started) / 1e6};
                return run;
            }
        }
        if (!process.waitForReadyRead(10000)) {
            std::fprintf(stderr, "%s did not report shown:\n%s%s\n", qPrintable(program), seen.constData(),
                         process.readAllStandardError().constData());
            return std::nullopt;
        }
    }
}

std::optional<ShownRun> runOnce(const QString &program, const QStringList &arguments)
{
    QProcess process;
    auto run = startUntilShown(process, program, arguments);
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
    }
    return run;
}

// What the kernel counts for a process, over all its threads.
struct ProcessSample
{
    long long cpuTicks = 0; // utime + stime, whole process
    long long runNs = 0;    // time on a CPU, summed over the live threads
    long long voluntarySwitches = 0;
    long long involuntarySwitches = 0;
    int threads = 0;
    long peakKiB = 0;
    long residentKiB = 0;
};

ProcessSample sample(qint64 pid)
{
    ProcessSample s;
    const QString base = QStringLiteral("/proc/%1").arg(pid);
    // Fields after the command's closing parenthesis: state is field 3, utime 14, stime 15.
    const QString stat = readText(base + QStringLiteral("/stat"));
    const QStringList fields = stat.mid(stat.lastIndexOf(QLatin1Char(')')) + 2).split(QLatin1Char(' '));
    if (fields.size() > 12)
        s.cpuTicks = fields[11].toLongLong() + fields[12].toLongLong();
    const ResidentMemory memory = residentMemory(pid);
    s.peakKiB = memory.peakKiB;
    s.residentKiB = memory.currentKiB;
    for (const QString &task : QDir(base + QStringLiteral("/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString taskBase = base + QStringLiteral("/task/") + task;
        const QString taskStatus = readText(taskBase + QStringLiteral("/status"));
        s.voluntarySwitches += procNumber(taskStatus, QStringLiteral("voluntary_ctxt_switches"));
        s.involuntarySwitches += procNumber(taskStatus, QStringLiteral("nonvoluntary_ctxt_switches"));
        s.runNs += readText(taskBase + QStringLiteral("/schedstat")).section(QLatin1Char(' '), 0, 0).toLongLong();
        ++s.threads;
    }
    return s;
}

// Resident KiB per mapped file (by file name), and for the heap, the stacks and anonymous memory.
QMap<QString, long> residentByMapping(qint64 pid)
{
    QMap<QString, long> resident;
    QString current;
    const QString smaps = readText(QStringLiteral("/proc/%1/smaps").arg(pid));
    static const QRegularExpression header(QStringLiteral("^[0-9a-f]+-[0-9a-f]+ \\S+ \\S+ \\S+ \\S+\\s*(.*)$"));
    for (const QString &line : smaps.split(QLatin1Char('\n'))) {
        const auto match = header.match(line);
        if (match.hasMatch()) {
            const QString path = match.captured(1).trimmed();
            current = path.isEmpty() ? QStringLiteral("[anonymous]") : path.section(QLatin1Char('/'), -1);
            if (current.startsWith(QLatin1String("[stack")))
                current = QStringLiteral("[stack]");
        } else if (line.startsWith(QLatin1String("Rss:"))) {
            resident[current] += line.mid(4).trimmed().section(QLatin1Char(' '), 0, 0).toLong();
        }
    }
    return resident;
}

struct IdleFigures
{
    double cpuMs = NAN;   // from utime + stime, in clock ticks
    double runMs = NAN;   // from the scheduler's nanoseconds
    long long wakeUps = -1;
    long long preemptions = -1;
    int threads = 0;
    long peakKiB = -1;
    long residentKiB = -1;
    QMap<QString, long> residentByMapping;
    bool ok = false;
};

struct Program
{
    QString name;
    QString path;
    QStringList arguments;
};

struct StartupFigures
{
    std::vector<double> shownMs;
    std::vector<double> peakKiB;
    std::array<std::vector<double>, 5> phaseMs;
    int failures = 0;
};

void stop(QProcess &process)
{
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished();
    }
}

// Starts every program, lets them settle, then watches them idle over the same ten seconds.
std::vector<IdleFigures> benchIdle(const std::vector<Program> &programs)
{
    std::vector<IdleFigures> figures(programs.size());
    std::vector<std::unique_ptr<QProcess>> processes;
    for (const Program &program : programs) {
        processes.push_back(std::make_unique<QProcess>());
        if (!startUntilShown(*processes.back(), program.path, program.arguments + QStringList{QStringLiteral("--stay")})) {
            for (auto &process : processes)
                stop(*process);
            return figures;
        }
    }
    QThread::msleep(IdleSettleMs);
    std::vector<ProcessSample> before;
    for (const auto &process : processes)
        before.push_back(sample(process->processId()));
    QThread::msleep(IdleWindowMs);
    const double msPerTick = 1000.0 / double(sysconf(_SC_CLK_TCK));
    for (std::size_t i = 0; i < processes.size(); ++i) {
        const ProcessSample after = sample(processes[i]->processId());
        IdleFigures &f = figures[i];
        f.cpuMs = double(after.cpuTicks - before[i].cpuTicks) * msPerTick;
        f.runMs = double(after.runNs - before[i].runNs) / 1e6;
        f.wakeUps = after.voluntarySwitches - before[i].voluntarySwitches;
        f.preemptions = after.involuntarySwitches - before[i].involuntarySwitches;
        f.threads = after.threads;
        f.peakKiB = after.peakKiB;
        f.residentKiB = after.residentKiB;
        f.residentByMapping = residentByMapping(processes[i]->processId());
        f.ok = after.threads == before[i].threads && after.threads > 0;
        stop(*processes[i]);
    }
    return figures;
}

// The mappings whose resident size differs most between two programs, largest first.
QString memoryDifferences(const IdleFigures &more, const IdleFigures &less, int rows)
{
    QList<QPair<long, QString>> differences;
    QStringList names = more.residentByMapping.keys() + less.residentByMapping.keys();
    names.removeDuplicates();
    for (const QString &name : names) {
        const long difference = more.residentByMapping.value(name) - less.residentByMapping.value(name);
        if (difference != 0)
            differences.append({difference, name});
    }
    std::sort(differences.begin(), differences.end(),
              [](const auto &a, const auto &b) { return std::abs(a.first) > std::abs(b.first); });
    QString table = QStringLiteral("| mapping | difference |\n|---|---:|\n");
    long shown = 0;
    long total = 0;
    for (qsizetype i = 0; i < differences.size(); ++i) {
        total += differences[i].first;
        if (i < rows) {
            shown += differences[i].first;
            table += QStringLiteral("| `%1` | %2 KiB |\n").arg(differences[i].second).arg(differences[i].first);
        }
    }
    table += QStringLiteral("| everything else | %1 KiB |\n| **all** | **%2 KiB** |\n").arg(total - shown).arg(total);
    return table;
}

// ---- The report ----

QString yesNo(bool met)
{
    return met ? QStringLiteral("yes") : QStringLiteral("**no**");
}

QString mib(double kib)
{
    return fixed(kib / 1024.0, 1) + QStringLiteral(" MiB");
}

// The offscreen platform warns each time a dialog asks it for something it can't do.
void quietOffscreenWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("does not support propagateSizeHints")))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStringList commandWords{QStringLiteral("QT_QPA_PLATFORM=") + qEnvironmentVariable("QT_QPA_PLATFORM")};
    for (int i = 0; i < argc; ++i)
        commandWords << QString::fromLocal8Bit(argv[i]);
    const bool underMake = !qEnvironmentVariableIsEmpty("MAKELEVEL");

    qInstallMessageHandler(quietOffscreenWarnings);
    QApplication app(argc, argv);
    QString resultsPath;
    const QStringList arguments = app.arguments();
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i)
        if (arguments[i] == QStringLiteral("--results"))
            resultsPath = arguments[i + 1];

    const QString here = QCoreApplication::applicationDirPath();
    const Machine machine = thisMachine();
    const QString date = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);

    std::printf("1/5 exchange: %d exchanges against the simulated board ...\n", ExchangeCount);
    std::fflush(stdout);
    const ExchangeFigures exchangeFigures = benchExchange();

    std::printf("2/5 refresh: %d clicks of PIOAusgabeX ...\n", RefreshCount);
    std::fflush(stdout);
    const RefreshFigures refreshFigures = benchRefresh();

    // The board for the panel's own processes, as a program of its own like a real board.
    QTemporaryDir folder;
    const QString boardLink = folder.filePath(QStringLiteral("ttyS2"));
    QProcess boardProcess;
    boardProcess.setProcessChannelMode(QProcess::SeparateChannels);
    boardProcess.setStandardOutputFile(QProcess::nullDevice());
    boardProcess.start(here + QStringLiteral("/pio-board-sim"), {QStringLiteral("--link"), boardLink});
    for (int i = 0; i < 500 && !QFileInfo::exists(boardLink); ++i)
        QThread::msleep(10);
    if (!QFileInfo::exists(boardLink)) {
        std::fprintf(stderr, "pio-board-sim did not make %s\n", qPrintable(boardLink));
        return 1;
    }

    enum { Panel, Empty, Text, PanelOwnBoard };
    const std::vector<Program> programs{
        {QStringLiteral("panel"), here + QStringLiteral("/bench-startup-panel"), {QStringLiteral("--link"), boardLink}},
        {QStringLiteral("empty window"), here + QStringLiteral("/bench-startup-minimal"), {}},
        {QStringLiteral("window with one line of text"), here + QStringLiteral("/bench-startup-minimal"), {QStringLiteral("--text")}},
        {QStringLiteral("panel, board in-process"), here + QStringLiteral("/bench-startup-panel"), {QStringLiteral("--own-board")}},
    };

    std::printf("3/5 start-up: %d runs of each program, interleaved ...\n", StartupCount);
    std::fflush(stdout);
    std::vector<StartupFigures> startup(programs.size());
    for (int round = -1; round < StartupCount; ++round) { // round -1 fills the file cache
        for (std::size_t k = 0; k < programs.size(); ++k) {
            // Each round starts with another program, so that none always comes first.
            const std::size_t which = (k + std::size_t(round + 1)) % programs.size();
            const Program &program = programs[which];
            const auto run = runOnce(program.path, program.arguments);
            if (!run) {
                ++startup[which].failures;
            } else if (round >= 0) {
                startup[which].shownMs.push_back(run->shownMs);
                startup[which].peakKiB.push_back(double(run->peakKiB));
                for (std::size_t phase = 0; phase < run->phaseMs.size(); ++phase)
                    startup[which].phaseMs[phase].push_back(run->phaseMs[phase]);
            }
        }
    }

    std::printf("4/5 and 5/5 idle and memory: %d s of idling ...\n", IdleWindowMs / 1000);
    std::fflush(stdout);
    const std::vector<IdleFigures> idle = benchIdle({programs[Panel], programs[Empty], programs[Text]});
    // velunka-cli read as a script starts it: the whole process, on the same board process.
    std::printf("cli: %d runs of velunka-cli read ...\n", CliReadCount);
    std::fflush(stdout);
    std::vector<double> cliReadMs;
    int cliFailures = 0;
    for (int run = -1; run < CliReadCount; ++run) { // run -1 fills the file cache
        QProcess cli;
        cli.setStandardOutputFile(QProcess::nullDevice());
        const long long start = monotonicNs();
        cli.start(here + QStringLiteral("/velunka-cli"), {QStringLiteral("read"), QStringLiteral("--port"), boardLink});
        const bool ended = cli.waitForFinished(10000);
        const long long took = monotonicNs() - start;
        if (!ended || cli.exitStatus() != QProcess::NormalExit || cli.exitCode() != 0)
            ++cliFailures;
        else if (run >= 0)
            cliReadMs.push_back(double(took) / 1e6);
    }
    stop(boardProcess);

    // ---- Figures and goals ----
    const double exchangeMedian = median(exchangeFigures.overheadMs);
    const double exchangeP99 = percentile(exchangeFigures.overheadMs, 99);
    const double sleepMedian = median(exchangeFigures.sleepOvershootMs);
    const bool exchangeMet = exchangeFigures.shortReplies == 0 && exchangeMedian < 0.5;

    const double refreshMedian = median(refreshFigures.toShownMs);
    const double refreshExposedMedian = median(refreshFigures.toExposedMs);
    const bool refreshMet = refreshFigures.failures == 0 && refreshMedian < 155.0;

    const double panelStart = median(startup[Panel].shownMs);
    const double emptyStart = median(startup[Empty].shownMs);
    const double textStart = median(startup[Text].shownMs);
    const double startRatio = panelStart / emptyStart;
    const bool startupFailed = startup[Panel].failures + startup[Empty].failures > 0;
    const bool startMet = !startupFailed && startRatio <= 1.25;

    const IdleFigures &panelIdle = idle[0];
    const IdleFigures &emptyIdle = idle[1];
    const IdleFigures &textIdle = idle[2];
    const bool idleMet = panelIdle.ok && panelIdle.runMs == 0.0 && panelIdle.cpuMs == 0.0;

    const double memoryRatio = double(panelIdle.peakKiB) / double(emptyIdle.peakKiB);
    const bool memoryMet = panelIdle.ok && emptyIdle.ok && memoryRatio <= 1.2;

    const double cliReadMedian = median(cliReadMs);
    const bool cliReadMet = cliFailures == 0 && cliReadMedian <= 115.0;

    QString table;
    table += QStringLiteral("| figure | panel | yardstick | goal | met |\n");
    table += QStringLiteral("|---|---:|---:|---|---|\n");
    table += QStringLiteral("| exchange overhead (beyond the 100 ms wait), median | %1 ms | %2 ms: 7 bytes at 57600 8N1 on a wire | median < 0.5 ms | %3 |\n")
                 .arg(fixed(exchangeMedian, 3), fixed(WireMs, 2), yesNo(exchangeMet));
    table += QStringLiteral("| exchange overhead, 99th percentile | %1 ms | %2 ms | – | – |\n")
                 .arg(fixed(exchangeP99, 3), fixed(WireMs, 2));
    table += QStringLiteral("| refresh: click to confirmation box shown, median | %1 ms | 150 ms of fixed waits | < 155 ms | %2 |\n")
                 .arg(fixed(refreshMedian, 1), yesNo(refreshMet));
    table += QStringLiteral("| start-up: process start to window shown, median | %1 ms | %2 ms empty window | ratio ≤ 1.25 | %3 (%4×) |\n")
                 .arg(fixed(panelStart, 1), fixed(emptyStart, 1), yesNo(startMet), fixed(startRatio, 2));
    table += QStringLiteral("| idle: CPU time over 10 s | %1 ms | %2 ms empty window | 0 | %3 |\n")
                 .arg(fixed(panelIdle.runMs, 3), fixed(emptyIdle.runMs, 3), yesNo(idleMet));
    table += QStringLiteral("| idle: wake-ups (voluntary context switches) over 10 s | %1 | %2 empty window | – | – |\n")
                 .arg(panelIdle.wakeUps).arg(emptyIdle.wakeUps);
    table += QStringLiteral("| memory: peak resident (VmHWM) after start-up | %1 | %2 empty window | ratio ≤ 1.2 | %3 (%4×) |\n")
                 .arg(mib(double(panelIdle.peakKiB)), mib(double(emptyIdle.peakKiB)), yesNo(memoryMet),
                      fixed(memoryRatio, 2));

    table += QStringLiteral("| `velunka-cli read`: whole process, median | %1 ms | 100 ms fixed wait | ≤ 115 ms | %2 |\n")
                 .arg(fixed(cliReadMedian, 1), yesNo(cliReadMet));

    const QString command = underMake ? QStringLiteral("`make bench`, which runs `%1`").arg(commandWords.join(QLatin1Char(' ')))
                                      : QStringLiteral("`%1`").arg(commandWords.join(QLatin1Char(' ')));

    QString report;
    report += QStringLiteral("# Velunka benchmarks\n\n");
    report += QStringLiteral("Made by %1 on %2 (UTC). Written by the program; run `make bench` to make them again.\n\n")
                  .arg(command, date);
    report += QStringLiteral("Machine: %1, %2 cores, %3 GiB memory; %4; Qt %5; %6 build; QPA platform `%7`. "
                             "Load average when the run ended: %8.\n\n")
                  .arg(machine.cpu)
                  .arg(machine.cores)
                  .arg(fixed(machine.memoryGiB, 1), machine.kernel, QString::fromLatin1(qVersion()),
                       QStringLiteral(VELUNKA_BUILD_TYPE), qEnvironmentVariable("QT_QPA_PLATFORM"),
                       readText(QStringLiteral("/proc/loadavg")).section(QLatin1Char(' '), 0, 2));
    report += table;

    report += QStringLiteral("\n## 1. Exchange\n\n");
    report += QStringLiteral(
                  "`exchange(link, request)` timed %1 times on the real `SerialLink` against `SimulatedBoard` on its "
                  "pseudo-terminal (the board answers 5 ms after a request, inside the wait), link opened and one "
                  "exchange made before timing; the figure is the exchange's time minus its 100 ms wait. "
                  "Median %2 ms, 99th percentile %3 ms, largest %4 ms; %9 of the %1 over 1 ms; %5 short replies. "
                  "`QThread::msleep(100)` alone overshoots by %6 ms (median of %7), which is part of the figure. "
                  "The yardstick: a real wire needs 7 × 10 bits / 57600 baud = %8 ms just to carry the request.\n")
                  .arg(ExchangeCount)
                  .arg(fixed(exchangeMedian, 3), fixed(exchangeP99, 3), fixed(maxOf(exchangeFigures.overheadMs), 3))
                  .arg(exchangeFigures.shortReplies)
                  .arg(fixed(sleepMedian, 3))
                  .arg(SleepCount)
                  .arg(fixed(WireMs, 3))
                  .arg(std::count_if(exchangeFigures.overheadMs.begin(), exchangeFigures.overheadMs.end(),
                                     [](double ms) { return ms > 1.0; }));

    report += QStringLiteral("\n## 2. Refresh\n\n");
    report += QStringLiteral(
                  "The real `Form1` on an in-process `SimulatedBoard`, offscreen; `QTest::mouseClick` on "
                  "`PIOAusgabeX`, %1 clicks after 2 unmeasured ones. An application-wide event filter stamps the "
                  "`QEvent::Show` of the `QMessageBox` (checked to be the click's only box, carrying \"%2\") and "
                  "presses its OK button once its window is exposed. Median %3 ms to shown (99th percentile %4 ms); the box's window "
                  "is exposed after %5 ms (median). 150 ms of that are the panel's fixed waits (100 ms exchange, 50 ms "
                  "settle). Failed clicks: %6; requests the board received: %7.\n")
                  .arg(RefreshCount)
                  .arg(RefreshConfirmation, fixed(refreshMedian, 1), fixed(percentile(refreshFigures.toShownMs, 99), 1),
                       fixed(refreshExposedMedian, 1))
                  .arg(refreshFigures.failures)
                  .arg(refreshFigures.requests);

    report += QStringLiteral("\n## 3. Start-up\n\n");
    report += QStringLiteral(
                  "Wall time from just before the driver starts the process (`QProcess::start`, so fork, exec and "
                  "dynamic loading count) to the program's first window exposed and painted, read on the program's "
                  "side from `CLOCK_MONOTONIC` and printed. %1 runs of each program, interleaved, after one unmeasured "
                  "round. `bench-startup-panel` is the panel's start-up (`Form1`, `start()`: port 3 opened, window "
                  "shown) with port 3 pointed at a `pio-board-sim` the driver started before as a process of its own, "
                  "as a real board is; `bench-startup-minimal` is `QApplication` and one empty `QWidget` of 978×633, "
                  "the goal's yardstick; `bench-startup-minimal --text` is that window with one `QLabel` on it.\n\n")
                  .arg(StartupCount);
    report += QStringLiteral("| program | median | ratio to empty | fastest | slowest |");
    for (const QString &phase : PhaseNames)
        report += QStringLiteral(" %1 |").arg(phase);
    report += QStringLiteral(" peak resident when shown |\n|---|---:|---:|---:|---:|");
    for (qsizetype i = 0; i < PhaseNames.size(); ++i)
        report += QStringLiteral("---:|");
    report += QStringLiteral("---:|\n");
    for (std::size_t k = 0; k < programs.size(); ++k) {
        const StartupFigures &f = startup[k];
        report += QStringLiteral("| %1 | %2 ms | %3× | %4 ms | %5 ms |")
                      .arg(programs[k].name, fixed(median(f.shownMs), 1), fixed(median(f.shownMs) / emptyStart, 2),
                           fixed(f.shownMs.empty() ? NAN : *std::min_element(f.shownMs.begin(), f.shownMs.end()), 1),
                           fixed(maxOf(f.shownMs), 1));
        for (const auto &phase : f.phaseMs)
            report += QStringLiteral(" %1 |").arg(fixed(median(phase), 1));
        report += QStringLiteral(" %1 |\n").arg(mib(median(f.peakKiB)));
    }
    report += QStringLiteral(
                  "\nPhases (medians, so they need not add up to the total): before main = fork, exec and dynamic "
                  "loading; window built = the `Form1` constructor (which fills Qt's font database, to pick the "
                  "channel captions' font) or the yardsticks' `QWidget`; start/show = `Form1::start()` "
                  "(port 3 opened, window polished and shown) or `show()`; first paint = until the first expose "
                  "has been handled and painted. The row \"board in-process\" is the panel with a `SimulatedBoard` "
                  "(a thread and a pseudo-terminal) in its own process, as `velunka-demo` has it, for comparison "
                  "only. Failed runs: %1.\n\n")
                  .arg(startup[Panel].failures + startup[Empty].failures + startup[Text].failures
                       + startup[PanelOwnBoard].failures);
    report += QStringLiteral(
                  "Text alone: the window with one line of text takes %1 ms, %2× the empty window, before the panel "
                  "does anything of its own; the panel then needs %3 ms more than that (%4× the text window).\n")
                  .arg(fixed(textStart, 1), fixed(textStart / emptyStart, 2), fixed(panelStart - textStart, 1),
                       fixed(panelStart / textStart, 2));

    report += QStringLiteral("\n## 4. Idle and 5. memory\n\n");
    report += QStringLiteral(
                  "The panel program (port 3 open on the `pio-board-sim` process), the empty window and the window "
                  "with one line of text, all started and left alone; %1 ms after they were shown the driver reads "
                  "`/proc/<pid>`, waits %2 s, and reads again. CPU time: the scheduler's run time summed over the "
                  "threads (`/proc/<pid>/task/*/schedstat`), beside utime + stime of `/proc/<pid>/stat` (in clock "
                  "ticks of %3 ms). Wake-ups: `voluntary_ctxt_switches` summed over the threads. Peak resident "
                  "memory: `VmHWM` of `/proc/<pid>/status`, read at the end.\n\n")
                  .arg(IdleSettleMs)
                  .arg(IdleWindowMs / 1000)
                  .arg(fixed(1000.0 / double(sysconf(_SC_CLK_TCK)), 0));
    report += QStringLiteral("| program | CPU time (run time) | utime + stime | wake-ups | preemptions | threads | VmHWM | ratio to empty | VmRSS |\n"
                             "|---|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    const QString idleNames[] = {programs[Panel].name, programs[Empty].name, programs[Text].name};
    for (std::size_t k = 0; k < idle.size(); ++k) {
        const IdleFigures &f = idle[k];
        report += QStringLiteral("| %1 | %2 ms | %3 ms | %4 | %5 | %6 | %7 | %8× | %9 |\n")
                      .arg(idleNames[k], fixed(f.runMs, 3), fixed(f.cpuMs, 0))
                      .arg(f.wakeUps)
                      .arg(f.preemptions)
                      .arg(f.threads)
                      .arg(mib(double(f.peakKiB)), fixed(double(f.peakKiB) / double(emptyIdle.peakKiB), 2),
                           mib(double(f.residentKiB)));
    }
    report += QStringLiteral(
                  "\nWhere the panel's resident memory goes, by mapping (`/proc/<pid>/smaps`, Rss, at the end of the "
                  "idle time): against the empty window,\n\n");
    report += memoryDifferences(panelIdle, emptyIdle, 16);
    report += QStringLiteral("\nand against the window with one line of text:\n\n");
    report += memoryDifferences(panelIdle, textIdle, 16);

    report += QStringLiteral("\n## 6. velunka-cli read\n\n");
    report += QStringLiteral(
                  "`velunka-cli read --port <link>` on the same `pio-board-sim` process, %1 runs after one unmeasured "
                  "one, timed from just before `QProcess::start` to the process's end (fork, exec, dynamic loading, "
                  "opening the port, one exchange with its 100 ms wait, closing). Median %2 ms, fastest %3 ms, "
                  "slowest %4 ms; failed runs: %5.\n")
                  .arg(CliReadCount)
                  .arg(fixed(cliReadMedian, 1),
                       fixed(cliReadMs.empty() ? NAN : *std::min_element(cliReadMs.begin(), cliReadMs.end()), 1),
                       fixed(maxOf(cliReadMs), 1))
                  .arg(cliFailures);

    std::printf("\n%s\n", qPrintable(table));
    if (!resultsPath.isEmpty()) {
        QFile file(resultsPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(resultsPath));
            return 1;
        }
        file.write(report.toUtf8());
        std::printf("Written to %s\n", qPrintable(resultsPath));
    } else {
        std::printf("%s", qPrintable(report));
    }
    const bool allMet = exchangeMet && refreshMet && startMet && idleMet && memoryMet && cliReadMet;
    std::printf(allMet ? "Every goal is met.\n" : "Some goals are missed; see the table.\n");
    return 0;
}
