// Who holds a serial port that the link could not have: a lock file of the usual kind
// (LCK..<name> in the system's lock folder) and its process, or a process that has the device
// open. Only what the system lets this user see is named.
#pragma once

#include <QString>
#include <optional>

struct PortLockFile
{
    QString path;
    qint64 pid = 0;      // 0 when the file names no process
    bool processAlive = false;
    QString processName; // empty when unknown
};

// The lock file for the device, where one exists.
std::optional<PortLockFile> findPortLockFile(const QString &devicePath);

// The process, other than this one, that has the device open or holds a lock on it; 0 if none
// can be seen.
qint64 findProcessHoldingDevice(const QString &devicePath);

// "Prozess 1234 (velunka)" or "Prozess 1234".
QString processDescription(qint64 pid, const QString &name = {});
QString processName(qint64 pid);

// German sentences for the status area that say who holds the port, or an empty text.
QString describePortHolder(const QString &devicePath);
