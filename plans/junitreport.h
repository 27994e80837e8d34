// A test plan's run as JUnit XML, the form GitLab and Jenkins read: one testsuite named after
// the plan, one testcase per step. Written whole each time, so that the file is complete after
// every step, whenever and however the run ends.
#pragma once

#include "plans/planrecord.h"

#include <QByteArray>
#include <QString>

QByteArray junitXml(const PlanRunRecord &record);

// Replaces the file at once (never half written); false with the reason in `error`.
bool writeJunitFile(const QString &path, const PlanRunRecord &record, QString *error);
