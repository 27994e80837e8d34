// velunka-cli's exit statuses and the one place where an error becomes words on stderr and a
// status, by its kind, so that every command fails the same way.
#pragma once

#include "errors/velunkaerror.h"
#include "commandline/sharedexitstatuses.h"
#include "common/exitstatus.h"

#include <QList>
#include <QString>

namespace CliExit {
inline constexpr int Done = ExitStatus::Done;
// test: the plan ran, and an expectation was not met.
inline constexpr int ExpectationFailed = 1;
inline constexpr int Usage = ExitStatus::Usage;
inline constexpr int Unreachable = 3;
inline constexpr int LinkFailure = 4;
inline constexpr int OutputFailed = ExitStatus::OutputFailed;
// results, yield, results sync: the results database can't be opened, read or written.
inline constexpr int ResultsFailed = 6;
// test --max-attempts: a unit has failed the plan so often already that it was not tested again.
inline constexpr int AttemptsUsedUp = 7;
inline constexpr int interruptedBy(int signalNumber) { return ExitStatus::interruptedBy(signalNumber); }
}

// For the help: each status and what it means, velunka-cli's own and those it shares with the
// panel.
const QList<ExitStatusMeaning> &cliExitStatuses();

// A usage error ends with 2, a board that can't be reached with 3, a failure on the open line, a
// reply too short or too long and lost data with 4.
int exitStatusFor(const VelunkaError &error);

// "velunka-cli: …" with the error number where it helps the user, ending in a newline; for a
// usage error also how to get help.
QString failureText(const VelunkaError &error);

// Writes failureText to stderr.
void reportFailure(const VelunkaError &error);

// "velunka-cli: <text>" and a newline on stderr.
void printMessage(const QString &text);
// "Nest 2: <text>", a message of a station's socket (from 1); for 0, a run on its own, the text alone.
QString socketMessage(int socket, const QString &text);
