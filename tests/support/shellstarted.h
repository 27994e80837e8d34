// A program under a shell that reports how it ended, as a terminal's user starts it: the shell
// says "pid N" first and "status S" last (128 + the signal when a signal ended it). A signal can
// be ignored before the program starts, as nohup and a shell's background job do.
#pragma once

#include "tests/support/programrun.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <csignal>
#include <sys/types.h>

class ShellStarted
{
public:
    ShellStarted(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
                 int ignoredSignal = 0)
    {
        const QString ignore = ignoredSignal != 0 ? QStringLiteral("trap '' %1; ").arg(ignoredSignal) : QString();
        m_shell.setProcessEnvironment(environment);
        ProgramRun::withDefaultSignals(m_shell);
        // In the background of a script SIGINT is ignored to start with: undone here, so that
        // only the caller's own signal is.
        m_shell.start(QStringLiteral("bash"),
                      QStringList{QStringLiteral("-c"),
                                  QStringLiteral("(trap - INT; %1exec \"$0\" \"$@\") & echo pid $!; wait $!; echo status $?").arg(ignore),
                                  program}
                          + arguments);
    }
    ~ShellStarted()
    {
        if (m_pid > 0)
            ::kill(pid_t(m_pid), SIGKILL);
        m_shell.waitForFinished(3000);
    }

    // Reads the program's process number, once the output holds `until` (the program's own word
    // that it has started, or just the end of the shell's first line).
    bool readPid(const QByteArray &until = "\n")
    {
        while (!m_output.contains(until)) {
            if (!m_shell.waitForReadyRead(10000))
                return false;
            m_output += m_shell.readAllStandardOutput();
        }
        m_pid = m_output.mid(4, m_output.indexOf('\n') - 4).toLongLong();
        return m_pid > 0;
    }
    // Waits until the program's output holds `text` (a line it prints when something has
    // happened); false if it did not come within the time.
    bool waitForOutput(const QByteArray &text, int milliseconds = 10000)
    {
        QDeadlineTimer deadline(milliseconds);
        while (!m_output.contains(text)) {
            if (!m_shell.waitForReadyRead(int(deadline.remainingTime())))
                return false;
            m_output += m_shell.readAllStandardOutput();
        }
        return true;
    }
    void signal(int number) const { ::kill(pid_t(m_pid), number); }
    bool running() { return !m_shell.waitForFinished(0) && m_shell.state() == QProcess::Running; }
    // The status the shell saw, -1 if the program did not end within the time.
    int waitStatus(int milliseconds)
    {
        if (!m_shell.waitForFinished(milliseconds))
            return -1;
        m_output += m_shell.readAllStandardOutput();
        m_pid = 0;
        const qsizetype at = m_output.lastIndexOf("status ");
        return at < 0 ? -2 : m_output.mid(at + 7).trimmed().toInt();
    }
    QByteArray errors() { return m_shell.readAllStandardError(); }

private:
    QProcess m_shell;
    QByteArray m_output;
    qint64 m_pid = 0;
};
