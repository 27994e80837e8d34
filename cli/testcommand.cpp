#include "cli/testcommand.h"

#include "cli/clicommands.h"
#include "cli/clifailure.h"
#include "common/velunkaversion.h"
#include "plans/planjson.h"
#include "plans/planlines.h"
#include "plans/planreportfiles.h"
#include "plans/planrun.h"
#include "plans/testplan.h"
#include "results/recordedrun.h"
#include "results/runrecording.h"

#include <cstdio>

namespace {

// A plan's lines go out as they come, one flush each, so that a reader follows the run live.
void printLine(const QString &text)
{
    std::fputs(text.toUtf8().constData(), stdout);
    std::fflush(stdout);
}

} // namespace

int planExitStatus(const PlanRunRecord &record)
{
    if (record.stopSignal != 0)
        return CliExit::interruptedBy(record.stopSignal);
    if (record.error)
        return exitStatusFor(*record.error);
    if (!record.teardownError.isEmpty())
        return CliExit::LinkFailure;
    if (record.count(StepOutcome::Failed) > 0)
        return CliExit::ExpectationFailed;
    return CliExit::Done;
}

namespace {

// A report or a result that could not be written ends with 5 only where the run itself would end
// with 0: every other status (a failed expectation, the line, a stop) says more about the unit and
// is kept, and stderr tells of the report.
int withReports(int runStatus, bool reportsWritten)
{
    return runStatus == CliExit::Done && !reportsWritten ? CliExit::OutputFailed : runStatus;
}

// The unit sits in the station's only socket.
constexpr int StationSocket = 1;

// Every run is kept, whatever its verdict, also one a stop signal ended. False when it could not
// be kept anywhere; a server out of reach (the run kept in the station's file) is no failure.
bool recordResult(CliSession &session, const PlanRunRecord &record, const ResultsLocation &location)
{
    const QString station = session.arguments().station.isEmpty() ? record.hostName : session.arguments().station;
    const RecordingOutcome outcome = recordRun(recordedRun(record, station, StationSocket), location);
    if (!outcome.message.isEmpty()) {
        session.log().note(outcome.message);
        printMessage(outcome.message);
    }
    return outcome.kept;
}

} // namespace

int runTestPlan(CliSession &session)
{
    const CliArguments &arguments = session.arguments();
    TestPlan plan;
    ResultsLocation results;
    try {
        results = chosenResultsLocation(arguments.results);
        plan = readTestPlan(arguments.planFile);
    } catch (const PanelError &error) {
        session.log().errorReported(error.number(), error.description());
        printMessage(error.description());
        return CliExit::Usage;
    }

    PlanRunCircumstances circumstances;
    circumstances.port = portInWords(session.link().port(), session.link().deviceName());
    circumstances.unit = arguments.unit;
    circumstances.programVersion = QStringLiteral("%1 %2").arg(QLatin1String(CliProgram), QStringLiteral(VELUNKA_VERSION));
    circumstances.keepGoing = arguments.keepGoing;
    PlanRun run(plan, session.board(), circumstances);

    // The reports can be written, before the first byte goes out.
    PlanReportFiles reports(arguments.junitFile, arguments.csvFile, run.record());
    QString reportError;
    if (!reports.prepare(&reportError)) {
        printMessage(reportError);
        return CliExit::Usage;
    }

    QObject::connect(&run, &PlanRun::noted, &session.log(), &ExchangeLog::note);
    QObject::connect(&run, &PlanRun::failed, &session.log(), [&session](const PanelError &error) {
        session.log().errorReported(error.number(), error.description());
        reportFailure(error);
    });
    QObject::connect(&run, &PlanRun::outputsMayBeOn, &session.log(), [&session](const QString &warning) {
        session.log().note(warning);
        printMessage(warning);
    });
    QObject::connect(&run, &PlanRun::stepEnded, &session.log(), [&](const StepResult &step) {
        printLine(arguments.json ? PlanJson::stepJson(step) : PlanLines::stepLine(step));
        reports.stepEnded(step);
    });
    QObject::connect(&reports, &PlanReportFiles::failed, &session.log(), [](const QString &error) { printMessage(error); });

    const PlanRunRecord &record = run.run();
    // The reports before the verdict, whose exit status is the one the program ends with.
    QStringList errors;
    const bool reportsWritten = reports.finish(&errors);
    const bool resultKept = recordResult(session, record, results);
    const int status = withReports(planExitStatus(record), reportsWritten && resultKept);
    printLine(arguments.json ? PlanJson::verdictJson(record, status) : PlanLines::verdictLine(record));
    for (const QString &error : errors)
        printMessage(error);
    return status;
}
