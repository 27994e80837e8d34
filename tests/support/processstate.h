// What /proc says of a running process, for a test that waits until a program has got somewhere:
// asleep (waiting for something), running which program (after its last exec), handling a signal
// itself.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Whether the process sleeps, waiting for something: its state in /proc is "S". It follows the
// program's name in parentheses, which may hold anything, so it is looked for after the last one.
inline bool asleep(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype nameEnd = line.lastIndexOf(')');
    return nameEnd >= 0 && line.mid(nameEnd + 1).trimmed().startsWith('S');
}

// The name of the program the process runs now ("sleep" once a shell or flock(1) has exec'ed
// it), empty for none.
inline QString programRunBy(qint64 pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(comm.readAll()).trimmed();
}

// Whether the process has a handler of its own for the signal: its bit in SigCgt.
inline bool catchesSignal(qint64 pid, int signalNumber)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (!line.startsWith("SigCgt:"))
            continue;
        bool ok = false;
        const qulonglong caught = line.mid(7).trimmed().toULongLong(&ok, 16);
        return ok && (caught >> (signalNumber - 1)) & 1;
    }
    return false;
}
