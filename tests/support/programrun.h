// Runs one of the built programs as a shell would, in a locale whose system error texts are
// English, and collects how it ended: exit status, stdout and stderr.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <csignal>
#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

struct Finished
{
    int exitStatus = -1; // -1: still running when the time was up; -2: ended by a signal
    QString out;
    QString err;
};

class ProgramRun
{
public:
    explicit ProgramRun(QString program) : m_program(std::move(program))
    {
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    }

    // Starts from the test's own environment; change it before starting.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Where the program starts; the test's own folder if empty.
    QString workingDirectory;
    // The most bytes the program may write into one file (ulimit -f), as on a disk that is full
    // past them; none if 0.
    quint64 fileSizeLimit = 0;

    // No display of any kind: a program that needs one can't find it.
    ProgramRun &withoutDisplay()
    {
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QLatin1String(name));
        return *this;
    }

    // As a terminal starts a program: no stop signal and no SIGPIPE ignored, whatever the test
    // itself inherited (a script's background job has SIGINT ignored, and a program keeps what
    // was ignored when it started). A test that wants one ignored says so in a shell line.
    static void withDefaultSignals(QProcess &process, quint64 fileSizeLimit = 0)
    {
#ifdef Q_OS_UNIX
        process.setChildProcessModifier([fileSizeLimit] {
            for (const int signalNumber : {SIGHUP, SIGINT, SIGPIPE, SIGTERM, SIGXFSZ})
                ::signal(signalNumber, SIG_DFL);
            if (fileSizeLimit > 0) {
                const rlimit limit{rlim_t(fileSizeLimit), rlim_t(fileSizeLimit)};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
        });
#else
        Q_UNUSED(process);
        Q_UNUSED(fileSizeLimit);
#endif
    }

    void start(QProcess &process, const QStringList &arguments) const
    {
        withDefaultSignals(process, fileSizeLimit);
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(workingDirectory);
        process.setProgram(m_program);
        process.setArguments(arguments);
        process.start();
    }

    // Waits for a started process; one that is still running when the time is up is killed.
    static Finished finish(QProcess &process, int timeoutMs = 20000)
    {
        // A program that has ended already (while the test did something else) is not waited for.
        const bool ended = process.state() == QProcess::NotRunning && process.error() != QProcess::FailedToStart;
        if (!ended && !process.waitForFinished(timeoutMs)) {
            process.kill();
            process.waitForFinished();
            return {-1, QString::fromUtf8(process.readAllStandardOutput()), QStringLiteral("(still running)")};
        }
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        const QString err = QString::fromUtf8(process.readAllStandardError());
        if (process.exitStatus() != QProcess::NormalExit)
            return {-2, out, QStringLiteral("(ended by a signal) ") + err};
        return {process.exitCode(), out, err};
    }

    Finished run(const QStringList &arguments, int timeoutMs = 20000) const
    {
        QProcess process;
        start(process, arguments);
        return finish(process, timeoutMs);
    }

private:
    QString m_program;
};
