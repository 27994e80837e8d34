/*
 * Starts every program under test, then over two idle windows reads each one's kernel counters
 * from /proc before and after one shared sleep and turns each pair of readings into idle figures.
 * benchIdle owns the QProcess objects. sample gathers one ProcessSample per process.
 * idleDifference subtracts two samples taken IdleWindowMs apart and adds the resident memory per
 * mapping read at the end of the window. Between the two windows each panel gets one click round.
 * Nothing is sampled unless every program started, and every process is stopped before the rows
 * are returned.
 */
#include "bench/idlebench.h"

#include "bench/benchprocesses.h"
#include "bench/benchstats.h"
#include "bench/clickbench.h"
#include "tests/support/processmemory.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <memory>
#include <unistd.h>

namespace {

// What the kernel counts for a process, over all its threads.
struct ProcessSample
{
    long long cpuTicks = 0; // utime + stime, whole process
    long long runNs = 0;    // time on a CPU, summed over the live threads
    long long voluntarySwitches = 0;
    long long involuntarySwitches = 0;
    // The number of entries under /proc/PID/task at the moment of sampling, so only the threads
    // alive then.
    int threads = 0;
    long peakKiB = 0;
    long residentKiB = 0;
};

ProcessSample sample(qint64 pid)
{
    ProcessSample s;
    // The stat line is cut at the last ')' because the command name may itself hold spaces or
    // parentheses. The +2 skips that parenthesis and the space after it, so fields[0] is the state
    // (field 3), and fields[11] and fields[12] are utime and stime (fields 14 and 15).
    const QString base = QStringLiteral("/proc/%1").arg(pid);
    // Fields after the command's closing parenthesis: state is field 3, utime 14, stime 15.
    const QString stat = readText(base + QStringLiteral("/stat"));
    const QStringList fields = stat.mid(stat.lastIndexOf(QLatin1Char(')')) + 2).split(QLatin1Char(' '));
    // A short or empty stat, as from a process already gone, leaves cpuTicks at 0.
    if (fields.size() > 12)
        s.cpuTicks = fields[11].toLongLong() + fields[12].toLongLong();
    const ResidentMemory memory = residentMemory(pid);
    s.peakKiB = memory.peakKiB;
    s.residentKiB = memory.currentKiB;
    // Each task directory is one thread. Switches and run time are summed only over the threads
    // present now, so a thread that ended between two samples takes its counts out of the sum.
    for (const QString &task : QDir(base + QStringLiteral("/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString taskBase = base + QStringLiteral("/task/") + task;
        const QString taskStatus = readText(taskBase + QStringLiteral("/status"));
        s.voluntarySwitches += procNumber(taskStatus, QStringLiteral("voluntary_ctxt_switches"));
        s.involuntarySwitches += procNumber(taskStatus, QStringLiteral("nonvoluntary_ctxt_switches"));
        // The first field of schedstat is the thread's time on a CPU, in nanoseconds.
        s.runNs += readText(taskBase + QStringLiteral("/schedstat")).section(QLatin1Char(' '), 0, 0).toLongLong();
        ++s.threads;
    }
    return s;
}

// Sums the Rss lines of /proc/PID/smaps under the mapping they follow. A header line starts a new
// mapping, keyed by the last component of its path, by [anonymous] when it has no path, and by
// [stack] for any stack mapping. The mappings of one file therefore add up under one key.
QMap<QString, long> residentByMapping(qint64 pid)
{
    QMap<QString, long> resident;
    QString current;
    const QString smaps = readText(QStringLiteral("/proc/%1/smaps").arg(pid));
    // A header is the address range, permissions, offset, device and inode, then an optional path
    // captured in group 1.
    static const QRegularExpression header(QStringLiteral("^[0-9a-f]+-[0-9a-f]+ \\S+ \\S+ \\S+ \\S+\\s*(.*)$"));
    for (const QString &line : smaps.split(QLatin1Char('\n'))) {
        const auto match = header.match(line);
        if (match.hasMatch()) {
            const QString path = match.captured(1).trimmed();
            current = path.isEmpty() ? QStringLiteral("[anonymous]") : path.section(QLatin1Char('/'), -1);
            if (current.startsWith(QLatin1String("[stack")))
                current = QStringLiteral("[stack]");
        } else if (line.startsWith(QLatin1String("Rss:"))) {
            // An Rss line reads like "Rss:   124 kB"; the first word after the label is taken as
            // KiB.
            resident[current] += line.mid(4).trimmed().section(QLatin1Char(' '), 0, 0).toLong();
        }
    }
    return resident;
}

IdleFigures idleDifference(const ProcessSample &first, const ProcessSample &second, qint64 pid)
{
    IdleFigures f;
    // Converts clock ticks to milliseconds. With 100 ticks per second, each tick is 10 ms, so 3
    // ticks over a window give 30 ms.
    const double msPerTick = 1000.0 / double(sysconf(_SC_CLK_TCK));
    f.cpuMs = double(second.cpuTicks - first.cpuTicks) * msPerTick;
    f.runMs = double(second.runNs - first.runNs) / 1e6;
    f.wakeUps = second.voluntarySwitches - first.voluntarySwitches;
    f.preemptions = second.involuntarySwitches - first.involuntarySwitches;
    f.threads = second.threads;
    f.peakKiB = second.peakKiB;
    f.residentKiB = second.residentKiB;
    // The mappings are read now, at the end of the window, not from either sample.
    f.residentByMapping = residentByMapping(pid);
    // A changed thread count means the two sums cover different threads. Zero threads means /proc
    // gave nothing.
    f.ok = second.threads == first.threads && second.threads > 0;
    return f;
}

} // namespace

// Returns one row per program, in the programs' order. When a start fails, the rows keep the NAN
// and -1 defaults of IdleFigures.
std::vector<IdleRow> benchIdle(const QString &here, const std::vector<IdleProgram> &programs)
{
    std::vector<IdleRow> rows(programs.size());
    std::vector<std::unique_ptr<QProcess>> processes;
    bool started = true;
    for (const IdleProgram &program : programs) {
        processes.push_back(std::make_unique<QProcess>());
        QProcess &process = *processes.back();
        if (program.isPanel()) {
            process.setStandardOutputFile(QProcess::nullDevice());
            process.start(program.path, program.arguments);
            // Once one start fails, && skips the rest. Later panels are still started but not
            // waited for, and later non-panels are not started at all.
            started = started && process.waitForStarted(5000) && waitForWindow(here, process.processId());
        } else {
            started = started && startUntilShown(process, program.path, program.arguments + QStringList{QStringLiteral("--stay")});
        }
    }
    if (started) {
        for (int window = 0; window < 2; ++window) {
            // The settle pause comes before each first sample, so the click round's after-effects
            // fall outside the second window.
            QThread::msleep(IdleSettleMs);
            std::vector<ProcessSample> first;
            for (const auto &process : processes)
                first.push_back(sample(process->processId()));
            QThread::msleep(IdleWindowMs);
            for (std::size_t i = 0; i < processes.size(); ++i) {
                const IdleFigures f = idleDifference(first[i], sample(processes[i]->processId()), processes[i]->processId());
                (window == 0 ? rows[i].before : rows[i].after) = f;
            }
            // Only after the first window does each panel get one click round, so its second
            // window follows a refresh.
            if (window == 0)
                for (std::size_t i = 0; i < processes.size(); ++i)
                    if (programs[i].isPanel() && !clickRounds(here, processes[i]->processId(), 1, nullptr))
                        rows[i].after.ok = false;
        }
    }
    // Every process is stopped, whether or not its start succeeded.
    for (auto &process : processes)
        stop(*process);
    return rows;
}
