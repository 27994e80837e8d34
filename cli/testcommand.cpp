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

#include <csignal>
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

// The station a run is kept under: --station's name, else the computer's.
QString stationOf(const CliSession &session, const PlanRunRecord &record)
{
    return session.arguments().station.isEmpty() ? record.hostName : session.arguments().station;
}

// What became of a run's record where it did not go as meant, on stderr and in the log.
void reportRecording(CliSession &session, const RecordingOutcome &outcome, int socket, bool onStation)
{
    if (outcome.message.isEmpty())
        return;
    const QString message = socketMessage(onStation ? socket : 0, outcome.message);
    session.log().note(message);
    printMessage(message);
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

// What test prints of its runs, as text or JSON, each line whole and at once: on a station every
// line marked with its socket ("[2] …", "socket": 2, "Nest 2: …") and each socket's verdict as it
// ends; a run on its own as a plan has always been shown. The verdict over all comes last.
class RunLines
{
public:
    RunLines(bool onStation, bool json) : m_onStation(onStation), m_json(json) {}

    // The socket as a line names it: none for a run on its own.
    int shown(int socket) const { return m_onStation ? socket : 0; }

    void stepEnded(int socket, const StepResult &step) const
    {
        const QString line = PlanLines::stepLine(step);
        printLine(m_json ? PlanJson::stepJson(step, shown(socket)) : m_onStation ? PlanLines::socketLine(socket, line) : line);
    }
    // A station's socket, with the status it ends with; a run on its own tells its verdict last.
    void socketEnded(int socket, const PlanRunRecord &record, int socketStatus) const
    {
        if (m_onStation)
            printLine(m_json ? PlanJson::verdictJson(record, socketStatus, socket)
                             : PlanLines::socketLine(socket, PlanLines::verdictLine(record)));
    }
    // Every socket's record in the order of the sockets, with the status the program ends with.
    void verdict(const QList<const PlanRunRecord *> &records, int status) const
    {
        if (m_onStation)
            printLine(m_json ? PlanJson::stationJson(records, status) : PlanLines::stationVerdictLine(records));
        else
            printLine(m_json ? PlanJson::verdictJson(*records.first(), status) : PlanLines::verdictLine(*records.first()));
    }
    void failed(int socket, const VelunkaError &error) const
    {
        if (m_onStation)
            message(socket, failureSummary(error));
        else
            reportFailure(error);
    }
    void message(int socket, const QString &text) const { printMessage(socketMessage(shown(socket), text)); }

private:
    const bool m_onStation;
    const bool m_json;
};

} // namespace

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

int runTestPlan(CliSession &session)
{
    const CliArguments &arguments = session.arguments();
    TestPlan plan;
    ResultsLocation results;
    if (!readPlan(session, plan, results))
        return CliExit::Usage;
    // One port runs as a plan always has: no socket's mark, no station's line, the reports of one
    // run. Several are the sockets of a station.
    const bool onStation = arguments.ports.size() > 1;
    const RunLines lines(onStation, arguments.json);

    QList<SortedOut> sortedOut;
    try {
        sortedOut = unitsToSortOut(session, plan, results, onStation);
    } catch (const VelunkaError &error) {
        return session.failed(error);
    }
    // A unit on its own that is sorted out leaves nothing to run.
    if (!onStation && !sortedOut.isEmpty())
        return CliExit::AttemptsUsedUp;
    const auto isSortedOut = [&sortedOut](int socket) {
        return std::any_of(sortedOut.begin(), sortedOut.end(), [socket](const SortedOut &unit) { return unit.socket == socket; });
    };

    // Every --port, or the one port the session chose (3 where none is given). The other sockets
    // run; one whose unit is sorted out keeps its number and its place in the station's verdict,
    // with a record of nothing run.
    const QList<PortChoice> ports = onStation ? arguments.ports : QList<PortChoice>{session.link().port()};
    QList<SocketSetup> sockets;
    QList<PlanRunRecord> notRun;
    for (qsizetype k = 0; k < ports.size(); ++k) {
        SocketSetup setup;
        setup.number = int(k + 1);
        setup.port = ports.at(k);
        setup.unit = arguments.units.value(k);
        setup.programVersion = programVersion();
        setup.keepGoing = arguments.keepGoing;
        setup.fixedWait = arguments.fixedWait;
        setup.logFile = session.log().isOpen() ? arguments.logFile : QString();
        setup.alone = !onStation;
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
    // The results database opens on a thread of its own while the plan runs.
    RunRecorder recorder(results);

    // Every line is printed here, on this thread, whole: the sockets' lines never mix within one.
    QObject::connect(&station, &StationRun::failed, &session.log(),
                     [&lines](int socket, const VelunkaError &error) { lines.failed(socket, error); });
    QObject::connect(&station, &StationRun::outputsMayBeOn, &session.log(),
                     [&lines](int socket, const QString &warning) { lines.message(socket, warning); });
    // A run on its own writes the session's log.
    QObject::connect(&station, &StationRun::logFailed, &session.log(),
                     [&](int socket, const QString &reason) { session.logStopped(reason, lines.shown(socket)); });
    QObject::connect(&station, &StationRun::stepEnded, &session.log(), [&](int socket, const StepResult &step) {
        lines.stepEnded(socket, step);
        reports->stepEnded(step);
    });
    TerminalPrompts prompts(onStation);
    QObject::connect(&station, &StationRun::promptAsked, &prompts, [&](int socket, int stepNumber, const QString &text) {
        prompts.ask(socket, plan.steps.at(stepNumber - 1).title(), text);
    });
    QObject::connect(&prompts, &TerminalPrompts::answered, &station, &StationRun::answerPrompt);
    // Nobody can answer any more: stopped as the terminal's hangup stops it, outputs off, kept as aborted.
    QObject::connect(&prompts, &TerminalPrompts::inputEnded, &station, [&] {
        const QString why = QStringLiteral("Ende der Eingabe an der Aufforderung (Strg+D): abgebrochen wie durch SIGHUP");
        printMessage(why);
        session.log().note(why);
        station.requestStop(SIGHUP);
    });
    QList<int> statuses(ports.size(), CliExit::Done);
    for (const SortedOut &unit : std::as_const(sortedOut))
        statuses[unit.socket - 1] = CliExit::AttemptsUsedUp;
    bool resultsKept = true;
    int recording = 0;   // runs handed to the recorder whose outcome has not come back
    int stoppedBy = 0;   // the first stop signal
    int abandonedBy = 0; // the stop signal that ended the wait for the server
    bool stationEnded = false;
    int status = CliExit::Done;
    QEventLoop untilEnded;
    // Runs once the last socket has ended, until every run is kept: stop signals are still heard.
    QEventLoop untilRecorded;

    // The reports and the verdict once the last socket has ended and every run is kept; a run on
    // its own waits for them before its line closes, as the program's end closes it.
    const auto finish = [&] {
        QStringList errors;
        const bool reportsWritten = reports->finish(&errors);
        // Every socket's record in the order of the sockets, the ones not run among them.
        QList<const PlanRunRecord *> records;
        for (qsizetype ran = 0, skipped = 0; ran + skipped < ports.size();)
            records << (isSortedOut(int(ran + skipped + 1)) ? &notRun.at(skipped++) : &station.socket(ran++).record());
        // A run on its own ends with its own status: a stop that came once it had ended stopped
        // nothing.
        status = withReports(onStation ? stationExitStatus(station.stopCause(), statuses) : statuses.first(),
                             reportsWritten && resultsKept);
        if (abandonedBy != 0)
            status = CliExit::interruptedBy(abandonedBy);
        if (onStation)
            session.log().note(PlanLines::stationVerdictLine(records).trimmed());
        lines.verdict(records, status);
        for (const QString &error : std::as_const(errors))
            printMessage(error);
        untilEnded.quit();
    };
    // A stop signal once the runs are over but still on their way to the server: they are in the
    // station's file, from where results sync or the next run forwards them; the program does not
    // wait for the server any longer. (A file alone is written at once: that is waited for.)
    const auto endWaitingForServer = [&] {
        if (stoppedBy == 0 || recording == 0 || abandonedBy != 0 || results.kind != ResultsLocation::Kind::Postgresql
            || !recorder.allKeptLocally())
            return;
        abandonedBy = stoppedBy;
        recorder.abandon();
        const QString why = QStringLiteral("Weiterleitung an den Server abgebrochen durch %1; die Läufe sind in der Datei "
                                           "der Station und warten dort (results sync)")
                                .arg(StopSignals::nameOf(stoppedBy));
        session.log().note(why);
        printMessage(why);
        recording = 0;
        untilRecorded.quit();
    };
    QObject::connect(&recorder, &RunRecorder::recorded, &session.log(), [&](int socket, const RecordingOutcome &outcome) {
        reportRecording(session, outcome, socket, onStation);
        resultsKept = outcome.kept && resultsKept;
        if (--recording == 0)
            untilRecorded.quit();
    });
    QObject::connect(&recorder, &RunRecorder::keptLocally, &session.log(), endWaitingForServer);
    // Each socket's run is handed over as soon as it has ended, while the others go on on their
    // threads; its verdict is printed at once, whatever the server does.
    QObject::connect(&station, &StationRun::socketEnded, &session.log(), [&](int socket, const PlanRunRecord &record) {
        prompts.drop(socket);
        statuses[socket - 1] = planExitStatus(record);
        lines.socketEnded(socket, record, statuses[socket - 1]);
        ++recording;
        recorder.hand(socket, recordedRun(record, stationOf(session, record), socket));
    });
    QObject::connect(reports.get(), &PlanReportFiles::failed, &session.log(), [](const QString &error) { printMessage(error); });
    // A stop signal during the runs stops them, and they are kept and forwarded as ever; one that
    // comes while the program only waits for the server ends that wait.
    QObject::connect(&session.stopSignals(), &StopSignals::received, &station, [&](int cause) {
        if (!stationEnded) {
            station.requestStop(cause);
            return;
        }
        if (stoppedBy == 0)
            stoppedBy = cause;
        endWaitingForServer();
    });
    // A run on its own closes its line only once this is done: the verdict comes before that.
    QObject::connect(&station, &StationRun::ended, &untilEnded, [&] {
        stationEnded = true;
        if (recording > 0)
            untilRecorded.exec();
        finish();
    });
    station.start();
    if (!station.hasEnded())
        untilEnded.exec();
    return status;
}
