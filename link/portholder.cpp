#include "portholder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

namespace {

// The folders in which serial programs, Qt's serial port among them, put their lock files.
const char *const lockFolders[] = {"/var/lock", "/run/lock", "/etc/locks", "/var/spool/locks",
                                   "/var/spool/uucp", "/tmp", "/var/tmp"};

// Lock files name the device as QSerialPort names it: without "/dev/", the other slashes as '_'.
QString lockFileName(const QString &devicePath)
{
    QString name = devicePath;
    if (name.startsWith(QLatin1String("/dev/")))
        name = name.mid(5);
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QStringLiteral("LCK..") + name;
}

// QLockFile writes "pid\napp\nhost\n"; UUCP-style locks hold the pid as ASCII or as a binary int.
qint64 pidInLockFile(const QByteArray &content)
{
    const QByteArray firstLine = content.left(content.indexOf('\n')).trimmed();
    bool ok = false;
    const qint64 pid = firstLine.toLongLong(&ok);
    if (ok && pid > 0)
        return pid;
    if (content.size() == 4) {
        qint32 binary = 0;
        std::memcpy(&binary, content.constData(), sizeof binary);
        if (binary > 0)
            return binary;
    }
    return 0;
}

bool processIsAlive(qint64 pid)
{
#ifdef Q_OS_UNIX
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
#else
    Q_UNUSED(pid);
    return false;
#endif
}

} // namespace

QString processName(qint64 pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(comm.readAll()).trimmed();
}

QString processDescription(qint64 pid, const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("Prozess %1").arg(pid);
    return QStringLiteral("Prozess %1 (%2)").arg(pid).arg(name);
}

std::optional<PortLockFile> findPortLockFile(const QString &devicePath)
{
    const QString name = lockFileName(devicePath);
    for (const char *folder : lockFolders) {
        const QString path = QDir(QString::fromLatin1(folder)).filePath(name);
        QFile file(path);
        if (!file.exists())
            continue;
        PortLockFile lock;
        lock.path = QFileInfo(path).canonicalFilePath(); // /var/lock leads to /run/lock
        if (file.open(QIODevice::ReadOnly))
            lock.pid = pidInLockFile(file.read(256));
        lock.processAlive = processIsAlive(lock.pid);
        if (lock.processAlive)
            lock.processName = processName(lock.pid);
        return lock;
    }
    return std::nullopt;
}

qint64 findProcessHoldingDevice(const QString &devicePath)
{
#ifdef Q_OS_LINUX
    struct stat device {};
    if (::stat(QFile::encodeName(devicePath).constData(), &device) != 0)
        return 0;
    const qint64 self = ::getpid();

    // A lock taken with flock(2) stands in /proc/locks with the device's number and inode.
    QFile locks(QStringLiteral("/proc/locks"));
    if (locks.open(QIODevice::ReadOnly)) {
        const QByteArray inode = QStringLiteral("%1:%2:%3")
                                     .arg(major(device.st_dev), 2, 16, QLatin1Char('0'))
                                     .arg(minor(device.st_dev), 2, 16, QLatin1Char('0'))
                                     .arg(device.st_ino)
                                     .toLatin1();
        for (const QByteArray &line : locks.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            // "1: FLOCK  ADVISORY  WRITE 1234 00:05:77 0 EOF"
            if (fields.size() >= 6 && fields.at(5) == inode) {
                const qint64 pid = fields.at(4).toLongLong();
                if (pid > 0 && pid != self)
                    return pid;
            }
        }
    }

    // Otherwise, a process with the device among its open files (only our own user's, unless root).
    const QString target = QFileInfo(devicePath).canonicalFilePath();
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : processes) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric || pid == self)
            continue;
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(entry));
        for (const QFileInfo &fd : fds.entryInfoList(QDir::System | QDir::NoDotAndDotDot)) {
            if (fd.symLinkTarget() == target)
                return pid;
        }
    }
#else
    Q_UNUSED(devicePath);
#endif
    return 0;
}

QString describePortHolder(const QString &devicePath)
{
    QStringList sentences;
    if (const auto lock = findPortLockFile(devicePath)) {
        if (lock->processAlive)
            sentences << QStringLiteral("Die Sperrdatei %1 gehört %2.")
                             .arg(lock->path, processDescription(lock->pid, lock->processName));
        else if (lock->pid > 0)
            sentences << QStringLiteral("Die Sperrdatei %1 stammt von Prozess %2, der nicht mehr läuft; "
                                        "sie lässt sich nicht entfernen, weil sie einem anderen Benutzer gehört.")
                             .arg(lock->path)
                             .arg(lock->pid);
        else
            sentences << QStringLiteral("Die Sperrdatei %1 sperrt das Gerät.").arg(lock->path);
        if (lock->processAlive)
            return sentences.join(QLatin1Char(' '));
    }
    if (const qint64 pid = findProcessHoldingDevice(devicePath))
        sentences << QStringLiteral("Es wird von %1 gehalten.").arg(processDescription(pid, processName(pid)));
    return sentences.join(QLatin1Char(' '));
}
