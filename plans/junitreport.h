// A test plan's run as JUnit XML, the form GitLab and Jenkins read: one testsuite named after
// the plan, one testcase per step; a station's runs as one testsuite per socket, named after the
// plan and the socket, with the socket among its properties. A file written while the run goes on says so: every step that
// has not ended yet is an error "Lauf nicht beendet", so that a run that was killed outright is
// never read as a clean one.
#pragma once

#include "plans/planrecord.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The steps from `stepsEnded` on have not ended (yet).
QByteArray junitXml(const PlanRunRecord &record, qsizetype stepsEnded);
// The run has ended: every step as the record has it.
QByteArray junitXml(const PlanRunRecord &record);

// One socket's run on a station, as its suite is written.
struct JunitSocketSuite
{
    int socket = 0;
    const PlanRunRecord *record = nullptr;
    qsizetype stepsEnded = 0; // the steps from here on have not ended (yet)
};
// A station's runs, in the order of their sockets.
QByteArray junitXml(const QList<JunitSocketSuite> &suites);

// Replaces the file at once, never half written: a write that fails leaves the old file as it
// was. False with the reason in `error`.
bool writeJunitFile(const QString &path, const QByteArray &xml, QString *error);
