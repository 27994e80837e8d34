// The words a step's outcome and a run's verdict are kept by, each written once: in the JSON
// lines, in the results database's rows and in every statement that asks for them, and in the
// scripts that read either. A person reads them in German words (plans/planlines.h,
// results/resultswords.h).
#pragma once

#include <QString>
#include <array>
#include <optional>
#include <utility>

enum class StepOutcome { Passed, Failed, Error, Skipped };

// What a run came to as the results database keeps it: passed, failed (an expectation), error
// (the line, the all-off), aborted (a stop signal), not opened (the port could not be opened:
// the run never reached the unit).
enum class RunVerdict { Passed, Failed, Error, Aborted, NotOpened };

inline constexpr std::array<std::pair<StepOutcome, const char *>, 4> OutcomeKeys{{
    {StepOutcome::Passed, "passed"},
    {StepOutcome::Failed, "failed"},
    {StepOutcome::Error, "error"},
    {StepOutcome::Skipped, "skipped"},
}};

inline constexpr std::array<std::pair<RunVerdict, const char *>, 5> VerdictKeys{{
    {RunVerdict::Passed, "passed"},
    {RunVerdict::Failed, "failed"},
    {RunVerdict::Error, "error"},
    {RunVerdict::Aborted, "aborted"},
    {RunVerdict::NotOpened, "not_opened"},
}};

// "passed", "failed", "error" or "skipped".
QString outcomeKey(StepOutcome outcome);
// The outcome of such a word; nothing for another text.
std::optional<StepOutcome> outcomeOfKey(const QString &key);
// "passed", "failed", "error", "aborted" or "not_opened".
QString verdictKey(RunVerdict verdict);
// The verdict of such a word; nothing for another text.
std::optional<RunVerdict> verdictOfKey(const QString &key);
