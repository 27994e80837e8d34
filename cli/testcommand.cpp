#include "cli/testcommand.h"

#include "cli/clicommands.h"
#include "cli/clifailure.h"
#include "common/velunkaversion.h"
#include "plans/planjson.h"
#include "plans/planlines.h"
#include "plans/planreportfiles.h"
#include "plans/planrun.h"
#include "plans/testplan.h"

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

int runTestPlan(CliSession &session)
{
    const CliArguments &arguments = session.arguments();
    TestPlan plan;
    try {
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
    const PlanReportFiles reports(arguments.junitFile, arguments.csvFile);
    QString reportError;
    if (!reports.prepare(run.record(), &reportError)) {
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
        QString error;
        if (!reports.stepEnded(run.record(), &error))
            printMessage(error);
    });

    const PlanRunRecord &record = run.run();
    const int status = planExitStatus(record);
    printLine(arguments.json ? PlanJson::verdictJson(record, status) : PlanLines::verdictLine(record));
    QStringList errors;
    reports.finish(record, &errors);
    for (const QString &error : errors)
        printMessage(error);
    return status;
}
