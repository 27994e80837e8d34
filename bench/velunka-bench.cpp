// velunka-bench: the panel's speed and memory figures as the operator meets them, each beside its
// yardstick from the same run, on a real X server with a session bus that the bench starts itself:
// a real click to the confirmation box's first frame, the exchange beside a raw write, sleep and
// read, start-up and memory beside a window that draws one line of text, velunka-cli read, idling.
// main measures, then judges every figure against one table of goals, then writes the report and
// the README's table from that same table. `make bench` runs it and keeps bench/RESULTS.md.
#include "boardfixture.h"
#include "boxanswerer.h"
#include "exchangelog.h"
#include "form1.h"
#include "inputrefresh.h"
#include "linkstatusarea.h"
#include "monotonicclock.h"
#include "pioexchange.h"
#include "portchoice.h"
#include "processmemory.h"
#include "ser2netfixture.h"
#include "seriallink.h"
#include "windowlayout.h"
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
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

extern char **environ;

namespace {

constexpr int ExchangeCount = 200;
constexpr int SleepCount = 50;
constexpr int RefreshCount = 50;
constexpr int ClickCount = 60;
constexpr int StartupCount = 20;
constexpr int CliReadCount = 30;
constexpr int IdleSettleMs = 1000;
constexpr int IdleWindowMs = 10000;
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

// ---- 1. The exchange: what it costs beyond its fixed 100 ms wait, beside the raw floor ----

// One way of making the exchange; every figure is its time minus the 100 ms wait, each followed by
// one turn of the event loop (where the status area repaints), timed with it.
struct ExchangeSeries
{
    std::vector<double> overheadMs;
    int shortReplies = 0;
};

struct ExchangeFigures
{
    ExchangeSeries raw;        // write(2), the same msleep(100), read(2) on the same pseudo-terminal
    ExchangeSeries bare;       // exchange() on the SerialLink, nothing following it
    ExchangeSeries withStatus; // and the status area on screen, repainting after each exchange
    ExchangeSeries withLog;    // and the log of exchanges, following the link, writing to a file
    ExchangeSeries socketRaw;  // a TCP socket to ser2net serving the same board: write, sleep, read
    ExchangeSeries socketLink; // exchange() on a link on socket:// through the same ser2net
    std::vector<double> sleepOvershootMs; // QThread::msleep(100) alone, minus 100 ms
};

// The raw floor: what any program pays to write 7 bytes, wait the same 100 ms and read the reply.
ExchangeSeries rawExchanges(const QString &device)
{
    ExchangeSeries series;
    const int fd = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        series.shortReplies = ExchangeCount;
        return series;
    }
    termios settings{};
    tcgetattr(fd, &settings);
    cfmakeraw(&settings);
    cfsetspeed(&settings, B57600);
    tcsetattr(fd, TCSANOW, &settings);
    char reply[256];
    for (int i = -1; i < ExchangeCount; ++i) { // i == -1 warms up
        const QByteArray request = PioRequest(std::uint8_t(std::max(i, 0) & 0x3f), 0, 0).bytes();
        const long long start = monotonicNs();
        const bool written = ::write(fd, request.constData(), std::size_t(request.size())) == request.size();
        QThread::msleep(PioProtocol::ReplyWaitMs);
        const ssize_t got = ::read(fd, reply, sizeof reply);
        QCoreApplication::processEvents();
        const long long took = monotonicNs() - start;
        if (i < 0)
            continue;
        series.overheadMs.push_back(double(took) / 1e6 - PioProtocol::ReplyWaitMs);
        if (!written || got != 8)
            ++series.shortReplies;
    }
    ::close(fd);
    return series;
}

// The raw floor over the network: a TCP socket (no Nagle delay) to the ser2net that serves the
// board, the same 7 bytes, the same wait, one read of what has arrived.
ExchangeSeries rawSocketExchanges(quint16 port)
{
    ExchangeSeries series;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const int noDelay = 1;
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay) != 0) {
        if (fd >= 0)
            ::close(fd);
        series.shortReplies = ExchangeCount;
        return series;
    }
    char reply[256];
    for (int i = -1; i < ExchangeCount; ++i) {
        const QByteArray request = PioRequest(std::uint8_t(std::max(i, 0) & 0x3f), 0, 0).bytes();
        const long long start = monotonicNs();
        const bool written = ::send(fd, request.constData(), std::size_t(request.size()), 0) == request.size();
        QThread::msleep(PioProtocol::ReplyWaitMs);
        const ssize_t got = ::recv(fd, reply, sizeof reply, MSG_DONTWAIT);
        QCoreApplication::processEvents();
        const long long took = monotonicNs() - start;
        if (i < 0)
            continue;
        series.overheadMs.push_back(double(took) / 1e6 - PioProtocol::ReplyWaitMs);
        if (!written || got != 8)
            ++series.shortReplies;
    }
    ::close(fd);
    return series;
}

ExchangeSeries linkExchanges(SerialLink &link)
{
    ExchangeSeries series;
    for (int i = -1; i < ExchangeCount; ++i) {
        const PioRequest request(std::uint8_t(std::max(i, 0) & 0x3f), 0, 0);
        const long long start = monotonicNs();
        const PioReply reply = exchange(link, request);
        // Between two presses the panel's event loop runs: the status area repaints here.
        QCoreApplication::processEvents();
        const long long took = monotonicNs() - start;
        if (i < 0)
            continue;
        series.overheadMs.push_back(double(took) / 1e6 - PioProtocol::ReplyWaitMs);
        if (reply.size() != 16)
            ++series.shortReplies;
    }
    return series;
}

ExchangeFigures benchExchange()
{
    ExchangeFigures figures;
    BoardFixture fixture;
    fixture.board->setInputs({0x21, 0x00, 0x7c});
    figures.raw = rawExchanges(fixture.linkPath());
    {
        SerialLink link(fixture.portNamer());
        link.setPortNumber(BoardFixture::BoardPort);
        link.setLineSettings(QStringLiteral("57600, N, 8, 1"));
        link.setOpen(true);
        figures.bare = linkExchanges(link);

        QWidget window;
        window.setFixedSize(400, 220);
        auto *area = new LinkStatusArea(link, &window);
        area->setGeometry(WindowLayout::pixelRect(WindowLayout::statusArea).translated(-200, -420));
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            figures.withStatus.shortReplies = ExchangeCount; // no status area on screen: no figure
        else
            figures.withStatus = linkExchanges(link);

        QTemporaryDir logFolder;
        ExchangeLog log;
        log.open(logFolder.filePath(QStringLiteral("exchanges.log")));
        log.follow(link);
        figures.withLog = linkExchanges(link);
    }
    // The same board behind ser2net, as raw TCP: the floor through a plain socket, then the link.
    Ser2NetFixture server(fixture.board->devicePath(), Ser2NetFixture::Mode::Raw);
    if (server.start()) {
        figures.socketRaw = rawSocketExchanges(server.port());
        QThread::msleep(200); // ser2net takes one client at a time: the socket's end must be through
        SerialLink link;
        link.setPort(parsePortChoice(server.url()));
        link.setLineSettings(QStringLiteral("57600, N, 8, 1"));
        try {
            link.setOpen(true);
            figures.socketLink = linkExchanges(link);
        } catch (const PanelError &) {
            figures.socketLink.shortReplies = ExchangeCount;
        }
    } else {
        figures.socketRaw.shortReplies = figures.socketLink.shortReplies = ExchangeCount;
    }
    for (int i = 0; i < SleepCount; ++i) {
        const long long start = monotonicNs();
        QThread::msleep(PioProtocol::ReplyWaitMs);
        figures.sleepOvershootMs.push_back(double(monotonicNs() - start) / 1e6 - PioProtocol::ReplyWaitMs);
    }
    return figures;
}

// ---- 2a. The refresh in-process: QTest click to the box's Show event (what the soak run sees) ----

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
    SerialLink link(fixture.portNamer());
    Form1 form(link);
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
    // The phases, in ms each: fork, exec and dynamic loading up to main; QApplication; filling the
    // font database; building the window; starting (showing) it; its first expose and paint.
    std::array<double, 6> phaseMs{};
};

inline const QStringList PhaseNames{QStringLiteral("before main"), QStringLiteral("QApplication"),
                                    QStringLiteral("font database"), QStringLiteral("window built"), QStringLiteral("start/show"),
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
            if (parts.size() == 8 && parts[0] == "shown") {
                const long long shown = parts[1].toLongLong();
                const long long entered = parts[3].toLongLong();
                const long long application = parts[4].toLongLong();
                const long long fonts = parts[5].toLongLong();
                const long long built = parts[6].toLongLong();
                const long long started = parts[7].toLongLong();
                ShownRun run;
                run.shownMs = double(shown - start) / 1e6;
                run.peakKiB = parts[2].toLong();
                run.phaseMs = {double(entered - start) / 1e6,   double(application - entered) / 1e6,
                               double(fonts - application) / 1e6, double(built - fonts) / 1e6,
                               double(started - built) / 1e6,     double(shown - started) / 1e6};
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
    std::array<std::vector<double>, 6> phaseMs;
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

// ---- The X server: Xvfb with a session bus, as xvfb-run and dbus-run-session make them ----

// Started before QApplication, so that the driver and every program it starts use them.
struct XSession
{
    pid_t server = -1;
    pid_t bus = -1;
    QString display;    // ":N", empty when no X server could be started
    QString busAddress; // empty when no session bus could be started
};

// Starts argv with a pipe on descriptor 3 of its own and reads the first line it writes there.
pid_t startAndReadLine(const std::vector<std::string> &words, QString &line)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        // The pipe's own descriptors may be 3 themselves: copy the writing end aside first.
        const int writer = dup(fds[1]);
        ::close(fds[0]);
        ::close(fds[1]);
        dup2(writer, 3);
        if (writer != 3)
            ::close(writer);
        const int null = ::open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char *> argv;
        for (const std::string &word : words)
            argv.push_back(const_cast<char *>(word.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    ::close(fds[1]);
    std::string text;
    const long long deadline = monotonicNs() + 10'000'000'000LL;
    while (text.find('\n') == std::string::npos && monotonicNs() < deadline) {
        pollfd wait{fds[0], POLLIN, 0};
        if (poll(&wait, 1, 100) <= 0)
            continue;
        char buffer[256];
        const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        text.append(buffer, std::size_t(got));
    }
    ::close(fds[0]);
    line = QString::fromStdString(text.substr(0, text.find('\n'))).trimmed();
    return pid;
}

void endChild(pid_t &pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
}

XSession startXSession()
{
    XSession session;
    QString number;
    session.server = startAndReadLine({"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                                       "-noreset"},
                                      number);
    if (session.server <= 0 || number.isEmpty() || number.toInt() < 0 || !std::all_of(number.begin(), number.end(), [](QChar c) { return c.isDigit(); })) {
        endChild(session.server);
        return session;
    }
    session.display = QLatin1Char(':') + number;
    qputenv("DISPLAY", session.display.toLocal8Bit());
    session.bus = startAndReadLine({"dbus-daemon", "--session", "--nofork", "--print-address=3"}, session.busAddress);
    if (session.bus <= 0 || session.busAddress.isEmpty())
        endChild(session.bus);
    else
        qputenv("DBUS_SESSION_BUS_ADDRESS", session.busAddress.toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    return session;
}

// ---- 2b. The refresh as the operator meets it: an X click to the box's first frame on screen ----

struct ClickFigures
{
    std::vector<double> toFrameMs;  // click to the box window's first drawing (Damage)
    std::vector<double> toMappedMs; // click to the box window mapped
    std::vector<double> mappedToFrameMs;
    QString failure;
    int lockFilesLeft = -1;
};

// Runs xclick-frame on the panel's refresh button; "round" lines appended to the figures.
bool clickRounds(const QString &here, qint64 pid, int rounds, ClickFigures *figures)
{
    const QPoint at = WindowLayout::pixelRect(WindowLayout::refreshButton).center();
    QProcess click;
    click.start(here + QStringLiteral("/xclick-frame"),
                {QStringLiteral("--pid"), QString::number(pid), QStringLiteral("--at"), QString::number(at.x()),
                 QString::number(at.y()), QStringLiteral("--rounds"), QString::number(rounds)});
    if (!click.waitForFinished(60000 + rounds * 2000)) {
        click.kill();
        click.waitForFinished();
    }
    bool ok = click.exitStatus() == QProcess::NormalExit && click.exitCode() == 0;
    for (const QByteArray &line : click.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        if (parts.size() == 4 && parts[0] == "round" && figures) {
            const double clickNs = parts[1].toDouble(), mappedNs = parts[2].toDouble(), frameNs = parts[3].toDouble();
            figures->toFrameMs.push_back((frameNs - clickNs) / 1e6);
            figures->toMappedMs.push_back((mappedNs - clickNs) / 1e6);
            figures->mappedToFrameMs.push_back((frameNs - mappedNs) / 1e6);
        } else if (line.startsWith("failed")) {
            if (figures)
                figures->failure = QString::fromLocal8Bit(line.trimmed());
            ok = false;
        }
    }
    return ok;
}

// Waits until the process has a viewable window; xclick-frame with no rounds looks for it.
bool waitForWindow(const QString &here, qint64 pid)
{
    for (int i = 0; i < 500; ++i) {
        if (clickRounds(here, pid, 0, nullptr))
            return true;
        QThread::msleep(20);
    }
    return false;
}

// Lock files the panel's port left in the folders serial programs use, for a device in folder.
int lockFilesFor(const QString &folder)
{
    int count = 0;
    const QString mangled = QString(folder).replace(QLatin1Char('/'), QLatin1Char('_'));
    for (const char *lockFolder : {"/var/lock", "/run/lock"})
        for (const QString &name : QDir(QString::fromLatin1(lockFolder)).entryList(QDir::Files))
            if (name.contains(mangled))
                ++count;
    return count;
}

ClickFigures benchClick(const QString &here, const QString &boardLink, const QString &boardFolder)
{
    ClickFigures figures;
    QProcess panel;
    panel.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    panel.setStandardOutputFile(QProcess::nullDevice());
    panel.start(here + QStringLiteral("/velunka"), {QStringLiteral("--port"), boardLink});
    if (!panel.waitForStarted(5000) || !waitForWindow(here, panel.processId())) {
        figures.failure = QStringLiteral("velunka showed no window");
    } else {
        clickRounds(here, panel.processId(), 2, nullptr); // warming up
        clickRounds(here, panel.processId(), ClickCount, &figures);
    }
    // As the desktop ends it: SIGTERM, upon which the panel closes its port.
    panel.terminate();
    if (!panel.waitForFinished(5000)) {
        panel.kill();
        panel.waitForFinished();
    }
    figures.lockFilesLeft = lockFilesFor(boardFolder);
    return figures;
}

// ---- 4. Idling, before and after a command, with and without the log; 5. peak memory ----

struct IdleProgram
{
    QString name;
    QString path;
    QStringList arguments;
    bool panel = false; // the real velunka: clicked between the two idle windows
};

struct IdleRow
{
    IdleFigures before;
    IdleFigures after; // after one refresh, for the panel; a second idle window for the others
};

IdleFigures idleDifference(const ProcessSample &first, const ProcessSample &second, qint64 pid)
{
    IdleFigures f;
    const double msPerTick = 1000.0 / double(sysconf(_SC_CLK_TCK));
    f.cpuMs = double(second.cpuTicks - first.cpuTicks) * msPerTick;
    f.runMs = double(second.runNs - first.runNs) / 1e6;
    f.wakeUps = second.voluntarySwitches - first.voluntarySwitches;
    f.preemptions = second.involuntarySwitches - first.involuntarySwitches;
    f.threads = second.threads;
    f.peakKiB = second.peakKiB;
    f.residentKiB = second.residentKiB;
    f.residentByMapping = residentByMapping(pid);
    f.ok = second.threads == first.threads && second.threads > 0;
    return f;
}

std::vector<IdleRow> benchIdle(const QString &here, const std::vector<IdleProgram> &programs)
{
    std::vector<IdleRow> rows(programs.size());
    std::vector<std::unique_ptr<QProcess>> processes;
    bool started = true;
    for (const IdleProgram &program : programs) {
        processes.push_back(std::make_unique<QProcess>());
        QProcess &process = *processes.back();
        if (program.panel) {
            process.setStandardOutputFile(QProcess::nullDevice());
            process.start(program.path, program.arguments);
            started = started && process.waitForStarted(5000) && waitForWindow(here, process.processId());
        } else {
            started = started && startUntilShown(process, program.path, program.arguments + QStringList{QStringLiteral("--stay")});
        }
    }
    if (started) {
        for (int window = 0; window < 2; ++window) {
            QThread::msleep(IdleSettleMs);
            std::vector<ProcessSample> first;
            for (const auto &process : processes)
                first.push_back(sample(process->processId()));
            QThread::msleep(IdleWindowMs);
            for (std::size_t i = 0; i < processes.size(); ++i) {
                const IdleFigures f = idleDifference(first[i], sample(processes[i]->processId()), processes[i]->processId());
                (window == 0 ? rows[i].before : rows[i].after) = f;
            }
            if (window == 0)
                for (std::size_t i = 0; i < processes.size(); ++i)
                    if (programs[i].panel && !clickRounds(here, processes[i]->processId(), 1, nullptr))
                        rows[i].after.ok = false;
        }
    }
    for (auto &process : processes)
        stop(*process);
    return rows;
}

// ---- 6. velunka-cli read: the whole process, as a script starts it ----

struct WholeRun
{
    double wallMs = NAN;
    long peakKiB = -1; // the child's maxrss, from peak-of
    bool ok = false;
};

constexpr int CliPeakCount = 5;

// The peak resident memory of a program started by the small peak-of, so that none of the
// bench's own resident memory is counted in it.
long peakOf(const QString &here, const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(here + QStringLiteral("/peak-of"), QStringList{program} + arguments);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    const QByteArray err = process.readAllStandardError();
    const qsizetype at = err.lastIndexOf("peak ");
    return at < 0 ? -1 : err.mid(at + 5).trimmed().toLong();
}

WholeRun runWhole(const QString &program, const QStringList &arguments)
{
    std::vector<std::string> words{program.toStdString()};
    for (const QString &argument : arguments)
        words.push_back(argument.toStdString());
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    WholeRun run;
    pid_t pid = -1;
    const long long start = monotonicNs();
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    int status = 0;
    waitpid(pid, &status, 0);
    run.wallMs = double(monotonicNs() - start) / 1e6;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// ---- Judging: one table of goals, written once, drives the verdicts, the report and the README ----

enum class Rule
{
    None,                 // shown for its own sake
    AtMost,               // value ≤ limit
    RatioAtMost,          // value / yardstick ≤ limit
    AboveYardstickAtMost, // value − yardstick ≤ limit
    Zero,                 // value == 0
};

struct Goal
{
    QString figure;
    double value;
    double yardstick; // NAN: none
    Rule rule;
    double limit;
    // How the numbers read: unit and decimals, what the yardstick is, whether it was measured at all.
    QString unit;
    int decimals;
    QString yardstickName;
    bool measured;

    std::optional<bool> met() const
    {
        if (rule == Rule::None)
            return std::nullopt;
        if (!measured || std::isnan(value))
            return false;
        switch (rule) {
        case Rule::AtMost:
            return value <= limit;
        case Rule::RatioAtMost:
            return value / yardstick <= limit;
        case Rule::AboveYardstickAtMost:
            return value - yardstick <= limit;
        case Rule::Zero:
            return value == 0.0;
        case Rule::None:
            break;
        }
        return std::nullopt;
    }

    QString valueText() const { return fixed(value, decimals) + (unit.isEmpty() ? QString() : QLatin1Char(' ') + unit); }

    QString yardstickText() const
    {
        if (std::isnan(yardstick))
            return yardstickName.isEmpty() ? QStringLiteral("–") : yardstickName;
        return fixed(yardstick, decimals) + (unit.isEmpty() ? QString() : QLatin1Char(' ') + unit) + QLatin1Char(' ')
               + yardstickName;
    }

    QString limitText() const
    {
        switch (rule) {
        case Rule::AtMost:
            return QStringLiteral("≤ %1 %2").arg(fixed(limit, decimals == 0 ? 0 : 1), unit);
        case Rule::RatioAtMost:
            return QStringLiteral("≤ %1× the yardstick").arg(fixed(limit, 2));
        case Rule::AboveYardstickAtMost:
            return QStringLiteral("≤ yardstick + %1 %2").arg(fixed(limit, 1), unit);
        case Rule::Zero:
            return QStringLiteral("0");
        case Rule::None:
            break;
        }
        return QStringLiteral("–");
    }

    QString metText() const
    {
        const auto verdict = met();
        if (!verdict)
            return QStringLiteral("–");
        QString text = *verdict ? QStringLiteral("yes") : QStringLiteral("**no**");
        if (rule == Rule::RatioAtMost)
            text += QStringLiteral(" (%1×)").arg(fixed(value / yardstick, 2));
        else if (rule == Rule::AboveYardstickAtMost)
            text += QStringLiteral(" (%1%2 %3)").arg(value >= yardstick ? QStringLiteral("+") : QString(), fixed(value - yardstick, 3), unit);
        return text;
    }
};

QString goalTable(const std::vector<Goal> &goals)
{
    QString table = QStringLiteral("| figure | panel | yardstick | goal | met |\n|---|---:|---:|---|---|\n");
    for (const Goal &goal : goals)
        table += QStringLiteral("| %1 | %2 | %3 | %4 | %5 |\n")
                     .arg(goal.figure, goal.valueText(), goal.yardstickText(), goal.limitText(), goal.metText());
    return table;
}

// ---- Everything measured, kept apart from how it is judged and written ----

struct Figures
{
    QString platform; // "xcb (Xvfb :N, session bus)" or "offscreen"
    bool onX = false;
    bool sessionBus = false;
    QString loadAtStart;
    QString loadAtEnd;
    ExchangeFigures exchange;
    RefreshFigures refreshInProcess;
    ClickFigures click;
    std::vector<Program> startupPrograms;
    std::vector<StartupFigures> startup;
    std::vector<IdleProgram> idlePrograms;
    std::vector<IdleRow> idle;
    std::vector<WholeRun> cliRuns;
    std::vector<double> cliPeakKiB;
    int cliFailures = 0;
    int startupLockFilesLeft = -1;
    int idleLockFilesLeft = -1;
    int boardFailures = 0;
};

enum { Panel, Empty, Text, PanelOwnBoard };
enum { IdlePanel, IdlePanelLog, IdleEmpty, IdleText };

QString loadAverage()
{
    return readText(QStringLiteral("/proc/loadavg")).section(QLatin1Char(' '), 0, 2);
}

// A pio-board-sim process, as a real board is a thing of its own; its device path, or empty.
QString startBoard(QProcess &process, const QString &here, const QString &link)
{
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(here + QStringLiteral("/pio-board-sim"), {QStringLiteral("--link"), link});
    for (int i = 0; i < 500 && !QFileInfo::exists(link); ++i)
        QThread::msleep(10);
    return QFileInfo::exists(link) ? link : QString();
}

Figures measure(const QString &here, const XSession &x)
{
    Figures f;
    f.onX = !x.display.isEmpty();
    f.sessionBus = !x.busAddress.isEmpty();
    f.platform = f.onX ? QStringLiteral("xcb on Xvfb %1%2").arg(x.display, f.sessionBus ? QStringLiteral(", with a session bus") : QStringLiteral(", no session bus"))
                       : QStringLiteral("offscreen");
    f.loadAtStart = loadAverage();

    std::printf("1/6 exchange: %d exchanges each: raw, link, with the status area, with the log ...\n", ExchangeCount);
    std::fflush(stdout);
    f.exchange = benchExchange();

    std::printf("2/6 refresh: %d QTest clicks in-process ...\n", RefreshCount);
    std::fflush(stdout);
    f.refreshInProcess = benchRefresh();

    QTemporaryDir folder;
    QProcess board, logBoard;
    const QString boardLink = startBoard(board, here, folder.filePath(QStringLiteral("ttyS2")));
    const QString logBoardLink = startBoard(logBoard, here, folder.filePath(QStringLiteral("ttyS3")));
    if (boardLink.isEmpty() || logBoardLink.isEmpty()) {
        f.boardFailures = 1;
        return f;
    }

    if (f.onX) {
        std::printf("2/6 refresh: %d X clicks on velunka's refresh button ...\n", ClickCount);
        std::fflush(stdout);
        f.click = benchClick(here, boardLink, folder.path());
    } else {
        f.click.failure = QStringLiteral("no X server");
    }

    f.startupPrograms = {
        {QStringLiteral("panel"), here + QStringLiteral("/bench-startup-panel"), {QStringLiteral("--link"), boardLink}},
        {QStringLiteral("empty window"), here + QStringLiteral("/bench-startup-minimal"), {}},
        {QStringLiteral("window with one line of text"), here + QStringLiteral("/bench-startup-minimal"), {QStringLiteral("--text")}},
        {QStringLiteral("panel, board in-process"), here + QStringLiteral("/bench-startup-panel"), {QStringLiteral("--own-board")}},
    };
    std::printf("3/6 start-up: %d runs of each program, interleaved ...\n", StartupCount);
    std::fflush(stdout);
    f.startup.resize(f.startupPrograms.size());
    for (int round = -1; round < StartupCount; ++round) { // round -1 fills the file cache
        for (std::size_t k = 0; k < f.startupPrograms.size(); ++k) {
            // Each round starts with another program, so that none always comes first.
            const std::size_t which = (k + std::size_t(round + 1)) % f.startupPrograms.size();
            const Program &program = f.startupPrograms[which];
            const auto run = runOnce(program.path, program.arguments);
            if (!run) {
                ++f.startup[which].failures;
            } else if (round >= 0) {
                f.startup[which].shownMs.push_back(run->shownMs);
                f.startup[which].peakKiB.push_back(double(run->peakKiB));
                for (std::size_t phase = 0; phase < run->phaseMs.size(); ++phase)
                    f.startup[which].phaseMs[phase].push_back(run->phaseMs[phase]);
            }
        }
    }
    f.startupLockFilesLeft = lockFilesFor(folder.path());

    std::printf("4/6 and 5/6 idle and memory: twice %d s of idling, a refresh between ...\n", IdleWindowMs / 1000);
    std::fflush(stdout);
    QTemporaryDir logFolder;
    f.idlePrograms = {
        {QStringLiteral("velunka"), here + QStringLiteral("/velunka"), {QStringLiteral("--port"), boardLink}, true},
        {QStringLiteral("velunka --log"), here + QStringLiteral("/velunka"),
         {QStringLiteral("--port"), logBoardLink, QStringLiteral("--log"), logFolder.filePath(QStringLiteral("exchanges.log"))}, true},
        {QStringLiteral("empty window"), here + QStringLiteral("/bench-startup-minimal"), {}, false},
        {QStringLiteral("window with one line of text"), here + QStringLiteral("/bench-startup-minimal"), {QStringLiteral("--text")}, false},
    };
    if (f.onX)
        f.idle = benchIdle(here, f.idlePrograms);
    else
        f.idle.resize(f.idlePrograms.size());
    f.idleLockFilesLeft = lockFilesFor(folder.path());

    std::printf("6/6 cli: %d runs of velunka-cli read ...\n", CliReadCount);
    std::fflush(stdout);
    for (int run = -1; run < CliReadCount; ++run) { // run -1 fills the file cache
        const WholeRun whole = runWhole(here + QStringLiteral("/velunka-cli"), {QStringLiteral("read"), QStringLiteral("--port"), boardLink});
        if (!whole.ok)
            ++f.cliFailures;
        else if (run >= 0)
            f.cliRuns.push_back(whole);
    }
    for (int run = 0; run < CliPeakCount; ++run) {
        const long peak = peakOf(here, here + QStringLiteral("/velunka-cli"), {QStringLiteral("read"), QStringLiteral("--port"), boardLink});
        if (peak < 0)
            ++f.cliFailures;
        else
            f.cliPeakKiB.push_back(double(peak));
    }
    stop(board);
    stop(logBoard);
    f.loadAtEnd = loadAverage();
    return f;
}

std::vector<double> cliWall(const Figures &f)
{
    std::vector<double> values;
    for (const WholeRun &run : f.cliRuns)
        values.push_back(run.wallMs);
    return values;
}

std::vector<double> cliPeak(const Figures &f)
{
    return f.cliPeakKiB;
}

std::vector<Goal> judge(const Figures &f)
{
    const double raw = median(f.exchange.raw.overheadMs);
    const bool exchangeOk = f.exchange.raw.shortReplies + f.exchange.withStatus.shortReplies + f.exchange.withLog.shortReplies == 0
                            && !f.exchange.raw.overheadMs.empty();
    const bool clickOk = f.click.failure.isEmpty() && !f.click.toFrameMs.empty();
    const bool startOk = f.startup[Panel].failures + f.startup[Text].failures == 0;
    const IdleRow none;
    const IdleRow &panel = f.idle.empty() ? none : f.idle[IdlePanel];
    const IdleRow &panelLog = f.idle.empty() ? none : f.idle[IdlePanelLog];
    const IdleRow &text = f.idle.empty() ? none : f.idle[IdleText];
    const bool idleOk = panel.before.ok && panel.after.ok && panelLog.before.ok && panelLog.after.ok;
    const double idleRun = std::max({panel.before.runMs, panel.after.runMs, panelLog.before.runMs, panelLog.after.runMs});
    const double idleWakeUps = double(std::max({panel.before.wakeUps, panel.after.wakeUps, panelLog.before.wakeUps, panelLog.after.wakeUps}));
    const QString where = f.onX ? QStringLiteral("on X") : QStringLiteral("offscreen");
    const double textStart = median(f.startup[Text].shownMs);
    const int locks = std::max({f.click.lockFilesLeft, f.startupLockFilesLeft, f.idleLockFilesLeft});

    // {figure, value, yardstick, rule, limit, unit, decimals, yardstick's name, measured}
    return {
        {QStringLiteral("refresh: X click to the box's first frame on screen, median"), median(f.click.toFrameMs), 150.0, Rule::AtMost, 152.0, QStringLiteral("ms"), 1, QStringLiteral("of fixed waits"), clickOk},
        {QStringLiteral("refresh: X click to the box's first frame, 90th percentile"), percentile(f.click.toFrameMs, 90), 150.0, Rule::None, NAN, QStringLiteral("ms"), 1, QStringLiteral("of fixed waits"), clickOk},
        {QStringLiteral("exchange overhead beyond the 100 ms wait, status area %1, median").arg(where), median(f.exchange.withStatus.overheadMs), raw, Rule::AboveYardstickAtMost, 0.1, QStringLiteral("ms"), 3, QStringLiteral("raw write, sleep, read"), exchangeOk},
        {QStringLiteral("exchange overhead, status area and log, median"), median(f.exchange.withLog.overheadMs), raw, Rule::AboveYardstickAtMost, 0.1, QStringLiteral("ms"), 3, QStringLiteral("raw write, sleep, read"), exchangeOk},
        {QStringLiteral("exchange overhead over socket:// through ser2net, median"), median(f.exchange.socketLink.overheadMs), median(f.exchange.socketRaw.overheadMs), Rule::AboveYardstickAtMost, 0.2, QStringLiteral("ms"), 3, QStringLiteral("raw socket through the same ser2net"), f.exchange.socketRaw.shortReplies + f.exchange.socketLink.shortReplies == 0 && !f.exchange.socketRaw.overheadMs.empty()},
        {QStringLiteral("start-up: process start to first frame %1, median").arg(where), median(f.startup[Panel].shownMs), textStart, Rule::RatioAtMost, 1.10, QStringLiteral("ms"), 1, QStringLiteral("one line of text"), startOk},
        {QStringLiteral("start-up, empty window beside it"), median(f.startup[Panel].shownMs), median(f.startup[Empty].shownMs), Rule::None, NAN, QStringLiteral("ms"), 1, QStringLiteral("empty window"), startOk},
        {QStringLiteral("memory: peak resident (VmHWM) of velunka, idle"), double(panel.before.peakKiB) / 1024.0, double(text.before.peakKiB) / 1024.0, Rule::RatioAtMost, 1.05, QStringLiteral("MiB"), 1, QStringLiteral("one line of text"), panel.before.ok && text.before.ok},
        {QStringLiteral("`velunka-cli read`: whole process, median"), median(cliWall(f)), 100.0, Rule::AtMost, 115.0, QStringLiteral("ms"), 1, QStringLiteral("fixed wait"), f.cliFailures == 0},
        {QStringLiteral("`velunka-cli read`: peak resident (maxrss), median"), median(cliPeak(f)) / 1024.0, NAN, Rule::None, NAN, QStringLiteral("MiB"), 1, QString(), f.cliFailures == 0},
        {QStringLiteral("idle: CPU time over 10 s, most of before/after a refresh, with/without log"), idleRun, NAN, Rule::Zero, 0, QStringLiteral("ms"), 3, QString(), idleOk},
        {QStringLiteral("idle: wake-ups over 10 s, most of the same four"), idleWakeUps, NAN, Rule::Zero, 0, QString(), 0, QString(), idleOk},
        {QStringLiteral("lock files left behind by the bench's panels"), double(locks), NAN, Rule::Zero, 0, QString(), 0, QString(), locks >= 0},
    };
}

// ---- Writing: the report, and the README's table between its two markers ----

// "+1.023 ms", "−0.026 ms": a difference, its sign always shown.
QString signedMs(double ms, int decimals = 3)
{
    return (ms >= 0 ? QStringLiteral("+") : QStringLiteral("−")) + fixed(std::abs(ms), decimals) + QStringLiteral(" ms");
}

QString seriesText(const ExchangeSeries &s)
{
    return QStringLiteral("%1 ms | %2 ms | %3 ms | %4")
        .arg(fixed(median(s.overheadMs), 3), fixed(percentile(s.overheadMs, 90), 3), fixed(percentile(s.overheadMs, 99), 3))
        .arg(s.shortReplies);
}

QString idleLine(const QString &name, const char *when, const IdleFigures &f, long emptyPeakKiB)
{
    return QStringLiteral("| %1 | %2 | %3 ms | %4 ms | %5 | %6 | %7 | %8 | %9× |\n")
        .arg(name, QString::fromLatin1(when), fixed(f.runMs, 3), fixed(f.cpuMs, 0))
        .arg(f.wakeUps)
        .arg(f.preemptions)
        .arg(f.threads)
        .arg(mib(double(f.peakKiB)), fixed(double(f.peakKiB) / double(emptyPeakKiB), 2));
}

// What was changed in the panel against the goals, and what was tried and left; measured by hand
// with the bench's own programs, before and after each change, on the machine named in the text.
const QString WorkOnTheGoals = QStringLiteral(R"(
### What was taken down, and what was tried

Measured on 2026-12-13 on the machine above, each change against the panel before it, in turns
(medians; the real-click refresh over four sessions of 40 rounds each, the exchange over runs of
60 to 100 exchanges with the status area on Xvfb):

- **Message boxes kept by the window.** Every message built a new `QMessageBox`, with its button,
  layout and standard icon loaded afresh. The window now keeps its boxes and shows the next message
  in a free one (one that is up, as a reply's box under a data-loss box, is not free). Refresh,
  click to the box's first frame: 157.3 to 160.3 ms before, 156.1 to 156.7 ms after.
- **The status area's text without a layout.** Its place on the window is fixed, but its layout
  asked the word-wrapping label for its size hints after every exchange. Exchange with the status
  area: 1.52 to 1.54 ms before, 1.25 to 1.28 ms after; the work of the status area's handling per
  exchange went from about 4.3 to 1.3 million instructions (callgrind).
- **The window icon read as PNG, from sizes written into the build.** Listing the icon's files by a
  name pattern started the regular-expression engine, and `QIcon::addFile` let the image reader
  guess each file's format, which loads every image plugin (JPEG, GIF, ICO, ...) to ask it. Peak
  memory of velunka: 33.3 MiB before, 32.6 MiB after.

- **Shared channel faces and a caption laid out once.** The seventeen channel buttons scaled the
  same two images onto themselves at every paint; they now share copies scaled once by the same
  painter step (13.0 to 9.8 µs per button paint, offscreen). The refresh button, which paints
  itself on the press and again on the release before its command starts, laid out and shaped its
  wrapped caption each time; it now keeps the layout (28.4 to 16.5 µs per paint). Tests compare
  both with the painting they replace, pixel for pixel. Neither moved the refresh's click-to-frame
  median beyond the spread of the runs (156.1 to 156.3 ms with and without).

Where the refresh's time goes, from a build that wrote a time stamp at each step (five rounds,
times after the X click): the press reaches the panel after about 0.8 ms; the button paints
itself down and up, and the command starts at 1.3 to 2.5 ms; the exchange and the settling take
their 150 ms and a little; then 1.9 ms pass from `exec()` to the box's Show event (its window made
and laid out) and about 0.8 ms to its mapping; the window's changed buttons are painted, and the
box's first frame follows about 2.4 ms after its mapping.

Tried and left:

- **Keeping the box's X window as well.** Qt 6.4 ends a dialog by closing its window, and a closed
  window is destroyed: each box is a new X window, made, given the icon and mapped. Refusing that
  close on a box that has already hidden itself kept the window and mapped the box about 0.5 ms
  sooner, but it leans on the order of Qt's own steps, and in some rounds the box came back mapped
  but never drawn: the bench's clock (the X server's damage reports) saw no frame. Making the
  box's next window ahead, right after it is answered (`winId()`), failed the same way, and a
  screenshot showed the panel with no box on it while the box held the panel modal. Both left out:
  a box the operator cannot see is far worse than one that comes 0.5 ms later.
- **Drawing only the status lines that changed.** A widget that lays out each line once and
  repaints only the changed lines' strip cut the status area's painting from about 2.8 to 0.5
  million instructions per exchange, but not the time: 0.93 to 1.36 ms against 1.13 to 1.22 ms
  for the label, within the spread of the runs. What remains is Qt's xcb backing store: before it
  paints over pixels it last handed the X server through shared memory, it waits for a round trip
  to the server, and then sends the new pixels. Without shared memory (`QT_XCB_NO_MITSHM=1`) the
  event-loop turn took 0.48 instead of 0.71 ms, but every full repaint of the window would then be
  copied through the socket. Both left out.
- **The log** writes each line with a write of its own, unbuffered, so that every line is in the
  file before the event's box can come up; that stays.

What holds the remaining goals: the refresh pays for a new X window per box (made, mapped, laid
out and painted) and for the window's buttons repainted before the box's first frame; the exchange
pays the X round trip and the pixels of each status repaint; start-up and memory pay for the
channel captions' heavy font (Lato Black here), the serial-port libraries (Qt Serial Port, libudev)
and a window with seventeen image buttons, a wrapping caption and a status area where the yardstick
has one label.
)");

QString report(const Figures &f, const std::vector<Goal> &goals, const Machine &machine, const QString &date,
               const QString &command)
{
    QString r;
    r += QStringLiteral("# Velunka benchmarks\n\n");
    r += QStringLiteral("Made by %1 on %2 (UTC). Written by the program; run `make bench` to make them again.\n\n").arg(command, date);
    r += QStringLiteral("Machine: %1, %2 cores, %3 GiB memory; %4; Qt %5; %6 build. Programs measured on: %7. "
                        "Load average when the run began: %8; when it ended: %9.\n\n")
             .arg(machine.cpu)
             .arg(machine.cores)
             .arg(fixed(machine.memoryGiB, 1), machine.kernel, QString::fromLatin1(qVersion()),
                  QStringLiteral(VELUNKA_BUILD_TYPE), f.platform, f.loadAtStart, f.loadAtEnd);
    r += goalTable(goals);

    r += QStringLiteral("\n## 1. Exchange\n\n");
    r += QStringLiteral(
             "%1 exchanges of each kind against `SimulatedBoard` on its pseudo-terminal (the board answers 5 ms after "
             "a request, inside the wait), one unmeasured before each series; each figure is the time of the exchange "
             "and of the event-loop turn after it, minus the 100 ms wait. The raw floor is `write(2)` of the 7-byte "
             "request, the same `QThread::msleep(100)` and one `read(2)` on the same pseudo-terminal. The status area "
             "is a `LinkStatusArea` on a shown window (%2), repainting on the link's `statusChanged`; the log is an "
             "`ExchangeLog` following the link into a file. `QThread::msleep(100)` alone overshoots by %3 ms (median "
             "of %4).\n\n")
             .arg(ExchangeCount)
             .arg(f.platform, fixed(median(f.exchange.sleepOvershootMs), 3))
             .arg(SleepCount);
    r += QStringLiteral("| exchange | median | 90th percentile | 99th percentile | short replies |\n|---|---:|---:|---:|---:|\n");
    r += QStringLiteral("| raw write, sleep, read | %1 |\n").arg(seriesText(f.exchange.raw));
    r += QStringLiteral("| `exchange()` on the link | %1 |\n").arg(seriesText(f.exchange.bare));
    r += QStringLiteral("| and the status area | %1 |\n").arg(seriesText(f.exchange.withStatus));
    r += QStringLiteral("| and the status area and the log | %1 |\n").arg(seriesText(f.exchange.withLog));
    r += QStringLiteral("| raw socket through ser2net: send, sleep, recv | %1 |\n").arg(seriesText(f.exchange.socketRaw));
    r += QStringLiteral("| `exchange()` on the link, `socket://` through the same ser2net | %1 |\n").arg(seriesText(f.exchange.socketLink));

    r += QStringLiteral("\n## 2. Refresh\n\n");
    if (f.onX) {
        r += QStringLiteral(
                 "The real `velunka --port <board>` on a `pio-board-sim` process, under Xvfb. `xclick-frame` (bench/) "
                 "moves the pointer onto the refresh button and clicks it through XTest, as a mouse does; it gives "
                 "every window made after the click a Damage object at once, and stops the clock at the first "
                 "DamageNotify of the window mapped after the click: the confirmation box's first drawing, as the X "
                 "server reports it. It then answers the box with Return and waits for it to go. %1 rounds after 2 "
                 "unmeasured ones. Median %2 ms to the first frame (90th percentile %3 ms, slowest %4 ms); the box's "
                 "window is mapped %5 ms after the click (median) and first drawn %6 ms after it is mapped (median). "
                 "150 ms are the panel's fixed waits (100 ms exchange, 50 ms settle).%7\n\n")
                 .arg(f.click.toFrameMs.size())
                 .arg(fixed(median(f.click.toFrameMs), 1), fixed(percentile(f.click.toFrameMs, 90), 1), fixed(maxOf(f.click.toFrameMs), 1),
                      fixed(median(f.click.toMappedMs), 1), fixed(median(f.click.mappedToFrameMs), 1),
                      f.click.failure.isEmpty() ? QString() : QStringLiteral(" Failure: %1.").arg(f.click.failure));
    } else {
        r += QStringLiteral("No X server could be started, so there is no real click figure.\n\n");
    }
    r += QStringLiteral(
             "Beside it, in-process (what the soak run sees, %1): `QTest::mouseClick` on `PIOAusgabeX` to the box's "
             "`QEvent::Show`, %2 clicks: median %3 ms (99th percentile %4 ms); the box's window exposed after %5 ms "
             "(median). Failed clicks: %6.\n")
             .arg(f.platform)
             .arg(RefreshCount)
             .arg(fixed(median(f.refreshInProcess.toShownMs), 1), fixed(percentile(f.refreshInProcess.toShownMs, 99), 1),
                  fixed(median(f.refreshInProcess.toExposedMs), 1))
             .arg(f.refreshInProcess.failures);

    r += QStringLiteral("\n## 3. Start-up\n\n");
    r += QStringLiteral(
             "Wall time from just before the driver starts the process (so fork, exec and dynamic loading count) to "
             "the program's first window exposed and painted (%1), read on the program's side from "
             "`CLOCK_MONOTONIC`. %2 runs of each program, interleaved, after one unmeasured round. `panel` is "
             "`bench-startup-panel`: `Form1` and `start()` as in velunka, port 3 opened on a `pio-board-sim` process "
             "before the window is first shown; the yardstick is `bench-startup-minimal --text`, a window of the "
             "panel's size with one `QLabel` in the default font; the empty window is there for comparison.\n\n")
             .arg(f.platform)
             .arg(StartupCount);
    const double emptyStart = median(f.startup[Empty].shownMs);
    const double textStart = median(f.startup[Text].shownMs);
    r += QStringLiteral("| program | median | ratio to text window | fastest | slowest |");
    for (const QString &phase : PhaseNames)
        r += QStringLiteral(" %1 |").arg(phase);
    r += QStringLiteral(" peak resident when shown |\n|---|---:|---:|---:|---:|");
    for (qsizetype i = 0; i < PhaseNames.size(); ++i)
        r += QStringLiteral("---:|");
    r += QStringLiteral("---:|\n");
    for (std::size_t k = 0; k < f.startupPrograms.size(); ++k) {
        const StartupFigures &s = f.startup[k];
        r += QStringLiteral("| %1 | %2 ms | %3× | %4 ms | %5 ms |")
                 .arg(f.startupPrograms[k].name, fixed(median(s.shownMs), 1), fixed(median(s.shownMs) / textStart, 2),
                      fixed(s.shownMs.empty() ? NAN : *std::min_element(s.shownMs.begin(), s.shownMs.end()), 1),
                      fixed(maxOf(s.shownMs), 1));
        for (const auto &phase : s.phaseMs)
            r += QStringLiteral(" %1 |").arg(fixed(median(phase), 1));
        r += QStringLiteral(" %1 |\n").arg(mib(median(s.peakKiB)));
    }
    int failures = 0;
    for (const StartupFigures &s : f.startup)
        failures += s.failures;
    r += QStringLiteral(
             "\nWhere the time goes (medians of each phase, so they need not add up): before main = fork, exec and "
             "dynamic loading; font database = Qt's font database filled (`QFontDatabase::families()`, called by "
             "the panel's and the text window's bench programs just before building the window, work the "
             "`Form1` constructor and the label would otherwise do; the empty window draws no text and never "
             "fills it); window built = the `Form1` constructor (the yardsticks' `QWidget` and `QLabel`); "
             "start/show = `Form1::start()`: port 3 opened, then the window polished and shown (`show()` for the "
             "yardsticks); first paint = the first expose handled and painted, the channel buttons' captions drawn. "
             "The panel takes %1 ms (median) against the text window's %2 ms (%3×) and the empty window's %4 ms. "
             "The box: mapped to first frame %5 ms (section 2). Failed runs: %6.\n")
             .arg(fixed(median(f.startup[Panel].shownMs), 1), fixed(textStart, 1),
                  fixed(median(f.startup[Panel].shownMs) / textStart, 2), fixed(emptyStart, 1),
                  fixed(median(f.click.mappedToFrameMs), 1))
             .arg(failures);

    r += QStringLiteral("\n## 4. Idle and 5. memory\n\n");
    if (f.idle.empty() || !f.onX) {
        r += QStringLiteral("Not measured: no X server.\n");
    } else {
        r += QStringLiteral(
                 "The real velunka twice (on two `pio-board-sim` processes, one with `--log`), the empty window and the "
                 "text window, all started and left alone. %1 ms after they were shown the driver reads `/proc/<pid>`, "
                 "waits %2 s and reads again (\"before\"); then it clicks each velunka's refresh button once through "
                 "XTest, and after another %1 ms measures another %2 s (\"after\"). CPU time: the scheduler's run time "
                 "summed over the threads, beside utime + stime in clock ticks; wake-ups: voluntary context switches "
                 "summed over the threads. Peak resident memory: `VmHWM`.\n\n")
                 .arg(IdleSettleMs)
                 .arg(IdleWindowMs / 1000);
        r += QStringLiteral("| program | idle window | CPU time (run time) | utime + stime | wake-ups | preemptions | threads | VmHWM | ratio to text window |\n"
                            "|---|---|---:|---:|---:|---:|---:|---:|---:|\n");
        const long textPeak = f.idle[IdleText].before.peakKiB;
        for (std::size_t k = 0; k < f.idle.size(); ++k) {
            const bool panel = f.idlePrograms[k].panel;
            r += idleLine(f.idlePrograms[k].name, "before", f.idle[k].before, textPeak);
            r += idleLine(f.idlePrograms[k].name, panel ? "after a refresh" : "later", f.idle[k].after, textPeak);
        }
        r += QStringLiteral("\nWhere velunka's resident memory goes beyond the text window's, by mapping "
                            "(`/proc/<pid>/smaps`, Rss, at the end of the first idle window):\n\n");
        r += memoryDifferences(f.idle[IdlePanel].before, f.idle[IdleText].before, 16);
    }

    r += QStringLiteral("\n## 6. velunka-cli read\n\n");
    const std::vector<double> wall = cliWall(f);
    r += QStringLiteral(
             "`velunka-cli read --port <board>` on the same `pio-board-sim` process, %1 runs after one unmeasured one, "
             "started with `posix_spawn` and reaped with `waitpid`: wall time from just before the spawn to the reaping "
             "(fork, exec, dynamic loading, opening the port, one exchange with its 100 ms wait, closing). Peak "
             "resident memory: `ru_maxrss` of %7 more runs started by `peak-of`, a small starter, since a child's "
             "`ru_maxrss` keeps the resident size of the process that forked it. Median %2 ms, fastest %3 ms, "
             "slowest %4 ms; peak resident %5 (median); failed runs: %6.\n")
             .arg(CliReadCount)
             .arg(fixed(median(wall), 1), fixed(wall.empty() ? NAN : *std::min_element(wall.begin(), wall.end()), 1),
                  fixed(maxOf(wall), 1), mib(median(cliPeak(f))))
             .arg(f.cliFailures)
             .arg(CliPeakCount);

    // Where each goal's margin goes, from the figures above, phase by phase.
    r += QStringLiteral("\n## What holds the goals\n\n");
    {
        const auto &p = f.startup[Panel].phaseMs;
        const auto &t = f.startup[Text].phaseMs;
        QStringList phaseDifferences;
        for (qsizetype i = 0; i < PhaseNames.size(); ++i)
            phaseDifferences << QStringLiteral("%1 %2").arg(PhaseNames[i], signedMs(median(p[std::size_t(i)]) - median(t[std::size_t(i)]), 1));
        const double bare = median(f.exchange.bare.overheadMs);
        const double raw = median(f.exchange.raw.overheadMs);
        r += QStringLiteral(
                 "- Refresh: of the click's %1 ms to the box's first frame, 150 ms are the fixed waits; %2 ms pass "
                 "before the box's window is mapped (the exchange's own overhead, reading the reply, the channel "
                 "buttons and the status area updated, the box built and shown) and %3 ms from its mapping to its "
                 "first frame (the box's first paint).\n"
                 "- Exchange (medians): the link alone %4 against the raw floor; the status area's repaint %5 "
                 "against the link alone; the log %6 against the status area without it.\n"
                 "- Start-up: the panel against the text window, phase by phase (medians): %7.\n"
                 "- velunka-cli read: %8 ms beyond its 100 ms wait, whole process.\n")
                 .arg(fixed(median(f.click.toFrameMs), 1), fixed(median(f.click.toMappedMs) - 150.0, 1),
                      fixed(median(f.click.mappedToFrameMs), 1), signedMs(bare - raw),
                      signedMs(median(f.exchange.withStatus.overheadMs) - bare),
                      signedMs(median(f.exchange.withLog.overheadMs) - median(f.exchange.withStatus.overheadMs)),
                      phaseDifferences.join(QStringLiteral(", ")), fixed(median(cliWall(f)) - 100.0, 1));
        r += WorkOnTheGoals;
    }

    r += QStringLiteral("\n## 7. Lock files\n\n");
    r += QStringLiteral("Lock files for the boards' devices left in /var/lock and /run/lock after the real-click run "
                        "(velunka ended with SIGTERM): %1; after the start-up runs: %2; after the idle run (ended with "
                        "SIGTERM): %3.\n")
             .arg(f.click.lockFilesLeft)
             .arg(f.startupLockFilesLeft)
             .arg(f.idleLockFilesLeft);
    return r;
}

const QString ReadmeBegin = QStringLiteral("<!-- bench table: written by velunka-bench, do not edit -->");
const QString ReadmeEnd = QStringLiteral("<!-- end of bench table -->");

// Replaces what stands between the README's two markers; false if they are not there.
bool writeReadmeTable(const QString &path, const QString &table)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QString text = QString::fromUtf8(file.readAll());
    file.close();
    const qsizetype begin = text.indexOf(ReadmeBegin);
    const qsizetype end = text.indexOf(ReadmeEnd);
    if (begin < 0 || end < begin)
        return false;
    text.replace(begin + ReadmeBegin.size(), end - begin - ReadmeBegin.size(), QLatin1Char('\n') + table);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    file.write(text.toUtf8());
    return true;
}

bool writeText(const QString &path, const QString &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    file.write(text.toUtf8());
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QString resultsPath, readmePath;
    bool offscreenOnly = false;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument == QStringLiteral("--results") && i + 1 < argc)
            resultsPath = QString::fromLocal8Bit(argv[++i]);
        else if (argument == QStringLiteral("--readme") && i + 1 < argc)
            readmePath = QString::fromLocal8Bit(argv[++i]);
        else if (argument == QStringLiteral("--offscreen"))
            offscreenOnly = true;
    }
    QStringList commandWords;
    for (int i = 0; i < argc; ++i)
        commandWords << QString::fromLocal8Bit(argv[i]);
    const bool underMake = !qEnvironmentVariableIsEmpty("MAKELEVEL");

    // Our own X server and session bus, and our own settings folder, so that the panel's
    // remembered port of the user is neither read nor overwritten.
    XSession x;
    if (!offscreenOnly)
        x = startXSession();
    if (x.display.isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    char settingsFolder[] = "/tmp/velunka-bench-config-XXXXXX";
    if (mkdtemp(settingsFolder)) {
        qputenv("XDG_CONFIG_HOME", settingsFolder);
        qputenv("XDG_RUNTIME_DIR", settingsFolder);
    }

    qInstallMessageHandler(quietOffscreenWarnings);
    int qtArgumentCount = 1;
    QApplication app(qtArgumentCount, argv);
    const QString here = QCoreApplication::applicationDirPath();
    const Machine machine = thisMachine();
    const QString date = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);

    // Measure, then judge, then write.
    const Figures figures = measure(here, x);
    endChild(x.bus);
    endChild(x.server);
    QDir(QString::fromLocal8Bit(settingsFolder)).removeRecursively();
    if (figures.boardFailures) {
        std::fprintf(stderr, "pio-board-sim did not start\n");
        return 1;
    }
    const std::vector<Goal> goals = judge(figures);

    const QString command = underMake ? QStringLiteral("`make bench`, which runs `%1`").arg(commandWords.join(QLatin1Char(' ')))
                                      : QStringLiteral("`%1`").arg(commandWords.join(QLatin1Char(' ')));
    const QString text = report(figures, goals, machine, date, command);
    const QString table = goalTable(goals);
    std::printf("\n%s\n", qPrintable(table));
    if (!resultsPath.isEmpty()) {
        if (!writeText(resultsPath, text)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(resultsPath));
            return 1;
        }
        std::printf("Written to %s\n", qPrintable(resultsPath));
    } else {
        std::printf("%s", qPrintable(text));
    }
    if (!readmePath.isEmpty()) {
        const QString readmeTable = QStringLiteral("Measured on %1 (%2 cores, Qt %3, %4), %5, load average %6 at the end:\n\n")
                                        .arg(machine.cpu.section(QLatin1Char(' '), 0, 1))
                                        .arg(machine.cores)
                                        .arg(QString::fromLatin1(qVersion()), figures.platform, date, figures.loadAtEnd)
                                    + table;
        if (!writeReadmeTable(readmePath, readmeTable)) {
            std::fprintf(stderr, "%s has no bench table markers\n", qPrintable(readmePath));
            return 1;
        }
        std::printf("Table written into %s\n", qPrintable(readmePath));
    }
    const bool allMet = std::all_of(goals.begin(), goals.end(), [](const Goal &g) { return g.met().value_or(true); });
    std::printf(allMet ? "Every goal is met.\n" : "Some goals are missed; see the table.\n");
    return 0;
}
