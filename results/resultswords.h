// The stored words of the results database (plans/outcomekeys.h) where the results layer uses
// them: as SQL literals in the statements that ask for them, and as the reports show them to a
// person, a run's verdict (BESTANDEN, NICHT BESTANDEN, FEHLER, ABGEBROCHEN) and a step's outcome
// (ok, FEHLER, übersprungen), as in the lines of a plan's run.
#pragma once

#include "plans/outcomekeys.h"

#include <QList>
#include <QString>

namespace ResultsWords {
// The verdict of "passed", "failed", "error", "aborted", "not_opened"; another text as it is.
QString verdict(const QString &stored);
// The outcome of "passed", "failed", "error", "skipped"; another text as it is.
QString outcome(const QString &stored);

// A stored word as an SQL literal, 'failed', written into a statement's text: the words are the
// program's own, never a user's, so the statements read as before to the bench's tools and to
// the database's planner, and a table's CHECK can name them.
QString sql(RunVerdict verdict);
QString sql(StepOutcome outcome);
// 'failed', 'error': the words for an IN (…).
QString sqlList(const QList<RunVerdict> &verdicts);
QString sqlList(const QList<StepOutcome> &outcomes);
// The runs that say nothing about the unit, counted neither in the yield nor as an attempt: one
// stopped by a signal, one whose port could not be opened.
QList<RunVerdict> uncountedVerdicts();
// Every verdict, every outcome, in the order of their tables.
QList<RunVerdict> allVerdicts();
QList<StepOutcome> allOutcomes();
}
