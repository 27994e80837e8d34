// Who or what keeps the link out of a serial port: a lock file of the usual kind (LCK..<name> in
// the system's lock folder) and its process, a process that has the device open or locked, or a
// device name too long for its lock file. Only what the system lets this user see is named, and a
// process is named as the holder only where it is seen to have the device open or locked.
#pragma once

#include "link/linkerrors.h"

#include <QString>
#include <optional>

struct PortLockFile
{
    QString path;
    qint64 pid = 0;      // 0 when the file names no process
    bool processAlive = false;
    QString processName; // empty when unknown
    bool processHoldsDevice = false; // the named process has the device open or locked
};

// The name of the device's lock file as serial programs and Qt's serial port make it: "LCK..",
// then the device's path without "/dev/", its other slashes as '_'.
QString portLockFileName(const QString &devicePath);
// Whether that name fits in a lock folder (255 bytes).
bool portLockFileNameFits(const QString &devicePath);

// The lock file for the device, where one exists.
std::optional<PortLockFile> findPortLockFile(const QString &devicePath);

// The process, other than this one, that has the device open or holds a lock on it; 0 if none
// can be seen.
qint64 findProcessHoldingDevice(const QString &devicePath);
// Whether the process (this one included) is seen to have the device open or locked.
bool processHoldsDevice(qint64 pid, const QString &devicePath);

// "Prozess 1234 (velunka)" or "Prozess 1234".
QString processDescription(qint64 pid, const QString &name = {});
QString processName(qint64 pid);

// German sentences for the status area that say who holds the port, or an empty text.
QString describePortHolder(const QString &devicePath);

// German sentences that say more about why the device could not be opened: who holds it, or how
// long a name its lock file would need; an empty text where there is nothing more to say.
QString describeOpenFailure(OpenFailure cause, const QString &devicePath);
