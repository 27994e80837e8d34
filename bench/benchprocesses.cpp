/*
 * Starts the programs under measurement in three ways. runWhole spawns the program directly and
 * times it from just before posix_spawn to waitpid. peakOf and measuredRun go through the peak-of
 * starter and read its "peak" and "cpu" lines from standard error. startUntilShown reads the
 * child's standard output until an eight-word "shown" line and turns the timestamps in it into
 * phases by subtracting the driver's start and each earlier stamp. stop and startBoard handle
 * long-lived processes such as pio-board-sim.
 */
#include "bench/benchprocesses.h"

#include "tests/support/monotonicclock.h"

#include <QFileInfo>
#include <QThread>

#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char **environ;

WholeRun runWhole(const QString &program, const QStringList &arguments)
{
    // argv points into these strings, so words must outlive argv and must not grow once argv is
    // built.
    std::vector<std::string> words{program.toStdString()};
    for (const QString &argument : arguments)
        words.push_back(argument.toStdString());
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only descriptor 1 is redirected; standard error is inherited unchanged.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    WholeRun run;
    pid_t pid = -1;
    const long long start = monotonicNs();
    // posix_spawn, unlike posix_spawnp, does no PATH search, so program must be a path.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // On a failed spawn the run keeps wallMs NaN and ok false.
    if (spawned != 0)
        return run;
    int status = 0;
    waitpid(pid, &status, 0);
    run.wallMs = double(monotonicNs() - start) / 1e6;
    // A child ended by a signal, or with any nonzero status, is not ok.
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

long peakOf(const QString &here, const QString &program, const QStringList &arguments)
{
    // A ten-second limit; on any failure peakKiB stays at its default of -1.
    return measuredRun(here, program, arguments, 10000).peakKiB;
}

MeasuredRun measuredRun(const QString &here, const QString &program, const QStringList &arguments, int timeoutMs)
{
    MeasuredRun run;
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    const long long start = monotonicNs();
    process.start(here + QStringLiteral("/peak-of"), QStringList{program} + arguments);
    // On a timeout, crash or nonzero exit the run is returned untouched, wallMs included.
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.wallMs = double(monotonicNs() - start) / 1e6;
    const QByteArray err = process.readAllStandardError();
    // lastIndexOf takes the final occurrence, so earlier text from the measured program using the
    // same words is passed over.
    const qsizetype peak = err.lastIndexOf("peak ");
    const qsizetype cpu = err.lastIndexOf("cpu ");
    if (peak < 0 || cpu < 0)
        return run;
    // Everything after "peak " goes to toLong, so the peak line must be the last thing written;
    // text after it makes toLong return 0.
    run.peakKiB = err.mid(peak + 5).trimmed().toLong();
    // The number is divided by 1000 to give ms, so it is read as microseconds: "cpu 15320" gives
    // 15.32 ms.
    run.cpuMs = double(err.mid(cpu + 4, err.indexOf('\n', cpu) - cpu - 4).toLongLong()) / 1000.0;
    run.ok = true;
    return run;
}

const QStringList PhaseNames{QStringLiteral("before main"), QStringLiteral("QApplication"),
                             QStringLiteral("font database"), QStringLiteral("window built"), QStringLiteral("start/show"),
                             QStringLiteral("first paint")};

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
            // Expected as "shown <shown> <peakKiB> <entered> <application> <fonts> <built>
            // <started>"; any other line is only kept in seen.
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
                // The first phase is counted from the driver's start; each later one runs from the
                // previous stamp to the next, so together they add up to shownMs.
                run.phaseMs = {double(entered - start) / 1e6,   double(application - entered) / 1e6,
                               double(fonts - application) / 1e6, double(built - fonts) / 1e6,
                               double(started - built) / 1e6,     double(shown - started) / 1e6};
                return run;
            }
        }
        // The ten seconds restart with each chunk of output, so a chatty program can keep this
        // loop going for longer.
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
    // The child is waited for even when no "shown" line came; run is returned either way.
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
    }
    return run;
}

void stop(QProcess &process)
{
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished();
    }
}

QString startBoard(QProcess &process, const QString &here, const QString &link, const QStringList &options, BoardLog log)
{
    process.setProcessChannelMode(QProcess::SeparateChannels);
    if (log == BoardLog::Dropped)
        process.setStandardOutputFile(QProcess::nullDevice());
    process.start(here + QStringLiteral("/pio-board-sim"), QStringList{QStringLiteral("--link"), link} + options);
    // Polls every 10 ms, up to 500 times (about five seconds), for the link's file to appear.
    for (int i = 0; i < 500 && !QFileInfo::exists(link); ++i)
        QThread::msleep(10);
    return QFileInfo::exists(link) ? link : QString();
}
