#include "link/portholder.h"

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

// The longest file name that the file systems of the lock folders take (NAME_MAX).
constexpr qsizetype LockFileNameMax = 255;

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

#ifdef Q_OS_LINUX
struct DeviceIdentity
{
    QByteArray lockInode; // as /proc/locks writes it: "00:05:77"
    QString canonicalPath;
};

std::optional<DeviceIdentity> identify(const QString &devicePath)
{
    struct stat device {};
    if (::stat(QFile::encodeName(devicePath).constData(), &device) != 0)
        return std::nullopt;
    return DeviceIdentity{QStringLiteral("%1:%2:%3")
                              .arg(major(device.st_dev), 2, 16, QLatin1Char('0'))
                              .arg(minor(device.st_dev), 2, 16, QLatin1Char('0'))
                              .arg(device.st_ino)
                              .toLatin1(),
                          QFileInfo(devicePath).canonicalFilePath()};
}

// The processes with a flock(2) lock on the device: each stands in /proc/locks with the device's
// number and inode.
QList<qint64> lockingProcesses(const DeviceIdentity &device)
{
    QList<qint64> pids;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return pids;
    for (const QByteArray &line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // "1: FLOCK  ADVISORY  WRITE 1234 00:05:77 0 EOF"
        if (fields.size() >= 6 && fields.at(5) == device.lockInode) {
            const qint64 pid = fields.at(4).toLongLong();
            if (pid > 0)
                pids << pid;
        }
    }
    return pids;
}

// Whether the device is among the process's open files (readable for our own user's processes,
// or all of them for root).
bool hasOpen(qint64 pid, const DeviceIdentity &device)
{
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QFileInfo &fd : fds.entryInfoList(QDir::System | QDir::NoDotAndDotDot)) {
        if (fd.symLinkTarget() == device.canonicalPath)
            return true;
    }
    return false;
}
#endif

} // namespace

QString portLockFileName(const QString &devicePath)
{
    QString name = devicePath;
    if (name.startsWith(QLatin1String("/dev/")))
        name = name.mid(5);
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QStringLiteral("LCK..") + name;
}

bool portLockFileNameFits(const QString &devicePath)
{
    return QFile::encodeName(portLockFileName(devicePath)).size() <= LockFileNameMax;
}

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
    const QString name = portLockFileName(devicePath);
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
        if (lock.processAlive) {
            lock.processName = processName(lock.pid);
            lock.processHoldsDevice = processHoldsDevice(lock.pid, devicePath);
        }
        return lock;
    }
    return std::nullopt;
}

qint64 findProcessHoldingDevice(const QString &devicePath)
{
#ifdef Q_OS_LINUX
    const std::optional<DeviceIdentity> device = identify(devicePath);
    if (!device)
        return 0;
    const qint64 self = ::getpid();
    for (const qint64 pid : lockingProcesses(*device))
        if (pid != self)
            return pid;

    // Otherwise, a process with the device among its open files.
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : processes) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (numeric && pid != self && hasOpen(pid, *device))
            return pid;
    }
#else
    Q_UNUSED(devicePath);
#endif
    return 0;
}

bool processHoldsDevice(qint64 pid, const QString &devicePath)
{
#ifdef Q_OS_LINUX
    const std::optional<DeviceIdentity> device = identify(devicePath);
    return device && pid > 0 && (lockingProcesses(*device).contains(pid) || hasOpen(pid, *device));
#else
    Q_UNUSED(pid);
    Q_UNUSED(devicePath);
    return false;
#endif
}

// A lock file that is there after a failed open is what kept the link out (Qt's serial port
// takes the lock before it opens the device, and removes a stale one where it may): it alone is
// described, and other processes that merely have the device open, as the far end of a
// pseudo-terminal does, are not blamed.
QString describePortHolder(const QString &devicePath)
{
    if (const auto lock = findPortLockFile(devicePath)) {
        if (lock->processAlive && lock->processHoldsDevice)
            return QStringLiteral("Die Sperrdatei %1 gehört %2.").arg(lock->path, processDescription(lock->pid, lock->processName));
        if (lock->processAlive)
            return QStringLiteral("Die Sperrdatei %1 nennt Prozess %2, der das Gerät aber nicht hält: "
                                  "er hat es, soweit zu sehen, weder offen noch gesperrt.")
                .arg(lock->path)
                .arg(lock->pid);
        if (lock->pid > 0)
            return QStringLiteral("Die Sperrdatei %1 stammt von Prozess %2, der nicht mehr läuft; "
                                  "sie lässt sich nicht entfernen, weil sie einem anderen Benutzer gehört.")
                .arg(lock->path)
                .arg(lock->pid);
        return QStringLiteral("Die Sperrdatei %1 sperrt das Gerät; sie nennt keinen Prozess.").arg(lock->path);
    }
    if (const qint64 pid = findProcessHoldingDevice(devicePath))
        return QStringLiteral("Es wird von %1 gehalten.").arg(processDescription(pid, processName(pid)));
    return {};
}

QString describeOpenFailure(OpenFailure cause, const QString &devicePath)
{
    switch (cause) {
    case OpenFailure::InUse:
        return describePortHolder(devicePath);
    case OpenFailure::NameTooLong:
        // Where the path itself is too long, the cause says it all.
        if (!portLockFileNameFits(devicePath) && QFileInfo::exists(devicePath))
            return QStringLiteral("Der Name seiner Sperrdatei hätte %1 Zeichen, das System erlaubt höchstens %2.")
                .arg(QFile::encodeName(portLockFileName(devicePath)).size())
                .arg(LockFileNameMax);
        return {};
    default:
        return {};
    }
}
