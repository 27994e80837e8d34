// A test plan's run as JUnit XML, the form GitLab and Jenkins read: one testsuite named after
// the plan, one testcase per step. A file written while the run goes on says so: every step that
// has not ended yet is an error "Lauf nicht beendet", so that a run that was killed outright is
// never read as a clean one.
#pragma once

#include "plans/planrecord.h"

#include <QByteArray>
#include <QString>

// The steps from `stepsEnded` on have not ended (yet).
QByteArray junitXml(const PlanRunRecord &record, qsizetype stepsEnded);
// The run has ended: every step as the record has it.
QByteArray junitXml(const PlanRunRecord &record);

// Replaces the file at once, never half written: a write that fails leaves the old file as it
// was. False with the reason in `error`.
bool writeJunitFile(const QString &path, const QByteArray &xml, QString *error);
