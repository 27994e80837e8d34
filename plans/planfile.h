// A test plan's file read within its limits: a regular file of at most 1 MiB, looked at before it
// is opened, so that a FIFO or a device is refused and never opened, and read no further than the
// limit even if it grew since. What is no such file is raised as a usage error naming the file.
#pragma once

#include <QByteArray>
#include <QString>

namespace PlanLimits {
inline constexpr qint64 MaxFileBytes = 1024 * 1024; // a plan is a few lines; more is no plan
}

// The bytes of the plan file `file`.
QByteArray readPlanFile(const QString &file);
