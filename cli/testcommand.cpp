#include "cli/testcommand.h"

#include "cli/clicommands.h"
#include "cli/clifailure.h"
#include "cli/terminalprompts.h"
#include "common/terminalinput.h"
#include "common/velunkaversion.h"
#include "plans/planjson.h"
#include "plans/planlines.h"
#include "plans/planreportfiles.h"
#include "plans/planrun.h"
#include "plans/stationrun.h"
#include "plans/testplan.h"
#include "results/recordedrun.h"
#include "results/resultschoice.h"
#include "results/runrecorder.h"
#include "results/retestrule.h"

#include <QEventLoop>
#include <QJsonObject>

#include <algorithm>

#include <cstdio>
#include <utility>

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

// The plan of --port's run, or of every socket's, and where its results go; false (the error in
// the log and on stderr) for a plan that can't be read or has a fault, or a bad results address.
bool readPlan(CliSession &session, TestPlan &plan, ResultsLocation &results)
{
    try {
        results = chosenResultsLocation(session.arguments().results);
        RetestRule::requireResults(session.arguments().maxAttempts, results);
        plan = readTestPlan(session.arguments().planFile);
        // Nobody could answer: refused before the first byte, rather than left waiting for ever.
        if (const PlanStep *prompt = plan.firstPrompt(); prompt && !TerminalInput::standardInputIsTerminal())
            throw usageError(QStringLiteral("%1: %2 fordert den Prüfer auf (prompt), doch die Standardeingabe ist kein "
                                            "Terminal: niemand kann mit Enter antworten.")
                                 .arg(plan.file, prompt->title()));
        return true;
    } catch (const VelunkaError &error) {
        session.log().errorReported(error.number(), error.description());
        printMessage(error.description());
        return false;
    }
}

QString programVersion()
{
    return QStringLiteral("%1 %2").arg(QLatin1String(CliProgram), QStringLiteral(VELUNKA_VERSION));
}

// The unit of a run without a station sits in its only socket.
constexpr int OnlySocket = 1;

// Every run is kept, whatever its verdict, also one a stop signal ended, each socket's of a
// station with its number. False when it could not be kept anywhere; a server out of reach (the
// run kept in the station's file) is no failure.
bool recordResult(CliSession &session, const PlanRunRecord &record, RunRecorder &recorder,
                  int socket = OnlySocket, bool onStation = false)
{
    const QString station = session.arguments().station.isEmpty() ? record.hostName : session.arguments().station;
    const RecordingOutcome outcome = recorder.record(recordedRun(record, station, socket));
    if (!outcome.message.isEmpty()) {
        const QString message = onStation ? PlanLines::socketName(socket) + QStringLiteral(": ") + outcome.message : outcome.message;
        session.log().note(message);
        printMessage(message);
    }
    return outcome.kept;
}

// --max-attempts: a socket whose unit has used up its attempts.
struct SortedOut
{
    int socket;
    RetestDecision::Unit unit;
};

// The units (in the order of the sockets, numbered from 1) that failed the plan --max-attempts
// times already, asked before any byte goes out; each one's line printed and logged. Raises the
// results error of a station's file that can't be read.
QList<SortedOut> unitsToSortOut(CliSession &session, const TestPlan &plan, const ResultsLocation &results, bool onStation)
{
    const CliArguments &arguments = session.arguments();
    if (arguments.maxAttempts <= 0)
        return {};
    const RetestDecision decision = RetestRule(results, arguments.maxAttempts).decide(plan.name, arguments.units);
    if (!decision.countedLocally.isEmpty()) {
        session.log().note(decision.countedLocally);
        printMessage(decision.countedLocally);
    }
    QList<SortedOut> sortedOut;
    for (qsizetype k = 0; k < decision.units.size(); ++k) {
        if (!decision.units.at(k).sortedOut)
            continue;
        const SortedOut unit{int(k + 1), decision.units.at(k)};
        const QString text = unit.unit.message();
        session.log().note(onStation ? PlanLines::socketLine(unit.socket, text) : text);
        if (arguments.json) {
            QJsonObject object{{QStringLiteral("unit"), unit.unit.name},
                               {QStringLiteral("failed_attempts"), unit.unit.failures},
                               {QStringLiteral("message"), text},
                               {QStringLiteral("exit_status"), CliExit::AttemptsUsedUp}};
            if (onStation)
                object.insert(QStringLiteral("socket"), unit.socket);
            printLine(PlanJson::line(object));
        } else {
            printLine((onStation ? PlanLines::socketLine(unit.socket, text) : text) + u'\n');
        }
        sortedOut << unit;
    }
    return sortedOut;
}

} // namespace

int runTestPlan(CliSession &session)
{
    const CliArguments &arguments = session.arguments();
    TestPlan plan;
    ResultsLocation results;
    if (!readPlan(session, plan, results))
        return CliExit::Usage;
    if (!unitsToSortOut(session, plan, results, false).isEmpty())
        return CliExit::AttemptsUsedUp;

    PlanRunCircumstances circumstances;
    circumstances.port = portInWords(session.link().port(), session.link().deviceName());
    circumstances.unit = arguments.unit;
    circumstances.programVersion = programVersion();
    circumstances.keepGoing = arguments.keepGoing;
    PlanRun run(plan, session.board(), circumstances);

    // The reports can be written, before the first byte goes out.
    PlanReportFiles reports(arguments.junitFile, arguments.csvFile, run.record());
    QString reportError;
    if (!reports.prepare(&reportError)) {
        printMessage(reportError);
        return CliExit::Usage;
    }
    // The results database opens on a thread of its own while the plan runs.
    RunRecorder recorder(results);

    QObject::connect(&run, &PlanRun::noted, &session.log(), &ExchangeLog::note);
    QObject::connect(&run, &PlanRun::failed, &session.log(), [&session](const VelunkaError &error) {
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
    TerminalPrompts prompts(false);
    QObject::connect(&run, &PlanRun::promptAsked, &prompts, [&](int stepNumber, const QString &text) {
        prompts.ask(OnlySocket, plan.steps.at(stepNumber - 1).title(), text);
    });
    QObject::connect(&prompts, &TerminalPrompts::answered, &run, &PlanRun::answerPrompt);

    const PlanRunRecord &record = run.run();
    // The reports before the verdict, whose exit status is the one the program ends with.
    QStringList errors;
    const bool reportsWritten = reports.finish(&errors);
    const bool resultKept = recordResult(session, record, recorder);
    const int status = withReports(planExitStatus(record), reportsWritten && resultKept);
    printLine(arguments.json ? PlanJson::verdictJson(record, status) : PlanLines::verdictLine(record));
    for (const QString &error : errors)
        printMessage(error);
    return status;
}

int stationExitStatus(int stopCause, const QList<int> &socketStatuses)
{
    if (stopCause != 0)
        return CliExit::interruptedBy(stopCause);
    // A line that failed while a unit was under test says more than a nest whose port did not
    // open, and either more than a unit.
    // A unit sorted out was not tested at all: it comes before one that failed now, so that a script
    // that retests the failed ones does not put it back into the fixture.
    for (const int status : {CliExit::LinkFailure, CliExit::Unreachable, CliExit::AttemptsUsedUp, CliExit::ExpectationFailed})
        if (socketStatuses.contains(status))
            return status;
    return CliExit::Done;
}

int runStationPlan(CliSession &session)
{
    const CliArguments &arguments = session.arguments();
    TestPlan plan;
    ResultsLocation results;
    if (!readPlan(session, plan, results))
        return CliExit::Usage;

    QList<SortedOut> sortedOut;
    try {
        sortedOut = unitsToSortOut(session, plan, results, true);
    } catch (const VelunkaError &error) {
        return session.failed(error);
    }
    const auto isSortedOut = [&sortedOut](int socket) {
        return std::any_of(sortedOut.begin(), sortedOut.end(), [socket](const SortedOut &unit) { return unit.socket == socket; });
    };

    // The other sockets run; one whose unit is sorted out keeps its number and its place in the
    // station's verdict, with a record of nothing run.
    QList<SocketSetup> sockets;
    QList<PlanRunRecord> notRun;
    for (qsizetype k = 0; k < arguments.ports.size(); ++k) {
        SocketSetup setup;
        setup.number = int(k + 1);
        setup.port = arguments.ports.at(k);
        setup.unit = arguments.units.value(k);
        setup.programVersion = programVersion();
        setup.keepGoing = arguments.keepGoing;
        setup.fixedWait = arguments.fixedWait;
        setup.logFile = session.log().isOpen() ? arguments.logFile : QString();
        if (isSortedOut(setup.number)) {
            PlanRunCircumstances circumstances;
            circumstances.unit = setup.unit;
            notRun << PlanRun::recordBefore(plan, circumstances);
        } else {
            sockets << setup;
        }
    }
    StationRun station(plan, sockets);

    // The reports can be written, before the first byte goes out on any socket.
    const std::unique_ptr<PlanReportFiles> reports = stationReportFiles(arguments.junitFile, arguments.csvFile, station);
    QString reportError;
    if (!reports->prepare(&reportError)) {
        printMessage(reportError);
        return CliExit::Usage;
    }
    RunRecorder recorder(results);

    // Every line is printed here, on this thread, whole: the sockets' lines never mix within one.
    const auto socketMessage = [](int socket, const QString &text) { printMessage(PlanLines::socketName(socket) + QStringLiteral(": ") + text); };
    QObject::connect(&station, &StationRun::failed, &session.log(),
                     [&](int socket, const VelunkaError &error) { socketMessage(socket, failureSummary(error)); });
    QObject::connect(&station, &StationRun::outputsMayBeOn, &session.log(), socketMessage);
    bool logFailureSaid = false;
    QObject::connect(&station, &StationRun::logFailed, &session.log(), [&](int socket, const QString &reason) {
        if (!std::exchange(logFailureSaid, true))
            socketMessage(socket, ExchangeLog::stoppedText(reason));
    });
    QObject::connect(&station, &StationRun::stepEnded, &session.log(), [&](int socket, const StepResult &step) {
        printLine(arguments.json ? PlanJson::stepJson(step, socket) : PlanLines::socketLine(socket, PlanLines::stepLine(step)));
        reports->stepEnded(step);
    });
    TerminalPrompts prompts(true);
    QObject::connect(&station, &StationRun::promptAsked, &prompts, [&](int socket, int stepNumber, const QString &text) {
        prompts.ask(socket, plan.steps.at(stepNumber - 1).title(), text);
    });
    QObject::connect(&prompts, &TerminalPrompts::answered, &station, &StationRun::answerPrompt);
    QList<int> statuses(arguments.ports.size(), CliExit::Done);
    for (const SortedOut &unit : std::as_const(sortedOut))
        statuses[unit.socket - 1] = CliExit::AttemptsUsedUp;
    bool resultsKept = true;
    // Each socket's run is kept as soon as it has ended, while the others go on on their threads.
    QObject::connect(&station, &StationRun::socketEnded, &session.log(), [&](int socket, const PlanRunRecord &record) {
        prompts.drop(socket);
        statuses[socket - 1] = planExitStatus(record);
        resultsKept = recordResult(session, record, recorder, socket, true) && resultsKept;
        printLine(arguments.json ? PlanJson::verdictJson(record, statuses[socket - 1], socket)
                                 : PlanLines::socketLine(socket, PlanLines::verdictLine(record)));
    });
    QObject::connect(reports.get(), &PlanReportFiles::failed, &session.log(), [](const QString &error) { printMessage(error); });
    QObject::connect(&session.stopSignals(), &StopSignals::received, &station, &StationRun::requestStop);

    QEventLoop untilEnded;
    QObject::connect(&station, &StationRun::ended, &untilEnded, &QEventLoop::quit);
    station.start();
    if (!station.hasEnded())
        untilEnded.exec();

    // Every socket's record in the order of the sockets, the ones not run among them.
    QList<const PlanRunRecord *> records;
    for (qsizetype ran = 0, skipped = 0; ran + skipped < arguments.ports.size();)
        records << (isSortedOut(int(ran + skipped + 1)) ? &notRun.at(skipped++) : &station.socket(ran++).record());
    QStringList errors;
    const bool reportsWritten = reports->finish(&errors);
    const int status = withReports(stationExitStatus(station.stopCause(), statuses), reportsWritten && resultsKept);
    const QString verdict = PlanLines::stationVerdictLine(records);
    session.log().note(verdict.trimmed());
    printLine(arguments.json ? PlanJson::stationJson(records, status) : verdict);
    for (const QString &error : errors)
        printMessage(error);
    return status;
}
