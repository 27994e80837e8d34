/*
 * Answers velunka-cli's results questions. It picks the output form from the flags, checks where
 * the database is, then reports the yield, lists runs or reports one run by its id.
 * queriedLocation refuses the none location, and a SQLite path with no file behind it, before
 * ResultsDatabase is ever built.
 */
#include "cli/resultscommands.h"

#include "cli/cliarguments.h"
#include "cli/resultsreports.h"
#include "results/resultsdatabase.h"
#include "results/resultserror.h"
#include "results/resultschoice.h"

#include <QFileInfo>

namespace {

// The database asked: --results, VELUNKA_RESULTS or the station's file. Asking makes no database
// where there is none.
ResultsLocation queriedLocation(const std::optional<QString> &option)
{
    const ResultsLocation location = chosenResultsLocation(option);
    if (location.kind == ResultsLocation::Kind::None)
        throw usageError(QStringLiteral("Mit der Ergebnisdatenbank none gibt es nichts zu fragen."));
    if (location.kind == ResultsLocation::Kind::Sqlite && !QFileInfo(location.sqlitePath).isFile())
        throw resultsError(ResultsErrorNumber::NotOpened,
                           QStringLiteral("Die Ergebnisdatenbank %1 gibt es nicht (noch kein Lauf aufgezeichnet?)")
                               .arg(location.sqlitePath));
    return location;
}

} // namespace

QString resultsAnswer(const CliArguments &arguments)
{
    // --json wins over --csv when both are given; neither gives text.
    const ReportForm form = arguments.json ? ReportForm::Json : arguments.csvOut ? ReportForm::Csv : ReportForm::Text;
    ResultsDatabase database(queriedLocation(arguments.results));
    if (arguments.command == CliCommand::Yield)
        return ResultsReports::yield(
            YieldQuery::yieldOf(database.sql(), database.dialect(), arguments.runFilter.span, arguments.yieldBy),
            arguments.yieldBy, form);
    // Without a run id the answer is the list of runs under the run filter; with one, only that
    // run is looked up, and an id the database lacks raises UnknownRun.
    if (arguments.runId.isEmpty())
        return ResultsReports::runs(RunQueries::runs(database.sql(), database.dialect(), arguments.runFilter), form);
    const std::optional<RecordedRun> run = RunQueries::run(database.sql(), database.dialect(), arguments.runId);
    if (!run)
        throw resultsError(ResultsErrorNumber::UnknownRun,
                           QStringLiteral("Die Ergebnisdatenbank hat keinen Lauf \"%1\"").arg(arguments.runId));
    return ResultsReports::run(*run, form);
}
