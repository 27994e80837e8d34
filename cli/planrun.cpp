/*
 * Runs one test plan over the serial link and reports it. run reads the plan, fills the record
 * with a not-run result per step, makes sure the reports can be written and opens the link. It
 * then hands each step to runStep, which branches to runSend, runPulse or a wait; settle polls the
 * board until an expectation holds or its time is up. m_outputs carries what the plan has set from
 * step to step, so every reading repeats it, and m_stopSignal is polled through stopRequested.
 * Once the link is open, the steps are followed by the all-off request, the verdict and
 * finishReports.
 */
#include "cli/planrun.h"

#include "cli/clifailure.h"
#include "cli/clioutput.h"
#include "common/exchangelog.h"
#include "plans/junitreport.h"
#include "link/pioexchange.h"
#include "plans/planreport.h"
#include "commands/pulsecommands.h"
#include "link/seriallink.h"
#include "common/stopsignals.h"
#include "common/velunkaversion.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QSysInfo>
#include <QTimer>

#include <cstdio>

namespace {

StepReading readingOf(const BoardInputsSeen &inputs)
{
    return {inputs.b, inputs.c, inputs.d, inputs.reply};
}

} // namespace

PlanRun::PlanRun(const CliArguments &arguments, SerialLink &link, ExchangeLog &log, StopSignals &stopSignals, QObject *parent)
    : QObject(parent), m_arguments(arguments), m_link(link), m_log(log), m_stopSignals(stopSignals)
{
    // m_stopSignal changes only in this slot and keeps the first signal, so a second SIGINT
    // changes neither the reason nor the exit status. The slot runs only while events are
    // processed, which is why stopRequested calls processEvents.
    connect(&m_stopSignals, &StopSignals::received, this, [this](int signalNumber) {
        if (m_stopSignal == 0)
            m_stopSignal = signalNumber;
    });
}

int PlanRun::run()
{
    m_sinceStart.start();
    TestPlan plan;
    // A plan that can't be read ends as a usage error before any report is prepared or any byte is
    // sent.
    try {
        plan = readTestPlan(m_arguments.planFile);
    } catch (const PanelError &error) {
        m_log.errorReported(error.number(), error.description());
        printMessage(error.description());
        return CliExit::Usage;
    }

    m_record.planName = plan.name;
    m_record.planFile = plan.file;
    m_record.port = portInWords(m_link.port(), m_link.deviceName());
    m_record.unit = m_arguments.unit;
    m_record.programVersion = QStringLiteral("%1 %2").arg(QLatin1String(CliProgram), QStringLiteral(VELUNKA_VERSION));
    m_record.hostName = QSysInfo::machineHostName();
    m_record.started = QDateTime::currentDateTime();
    // Every step starts as not run, so the JUnit file written before and during the run lists all
    // steps, each with this placeholder until it ends.
    for (const PlanStep &step : plan.steps) {
        StepResult result;
        result.number = step.number;
        result.name = step.name;
        result.title = step.title();
        result.line = step.line;
        result.message = QStringLiteral("nicht ausgeführt");
        m_record.steps << result;
    }

    // The reports can be written, before the first byte goes out.
    QString reportError;
    // A report that can't be written stops the run before the link is opened.
    if (!prepareReports(&reportError)) {
        printMessage(reportError);
        return CliExit::Usage;
    }
    m_log.note(QStringLiteral("Prüfplan %1 (%2)").arg(plan.name, plan.file)
               + (m_arguments.unit.isEmpty() ? QString() : QStringLiteral(", Prüfling ") + m_arguments.unit));

    int status = CliExit::Done;
    QString skipReason;
    try {
        m_link.setOpen(true);
    } catch (const PanelError &error) {
        // Nothing reached the board: nothing to switch off.
        m_log.errorReported(error.number(), error.description());
        reportFailure(error);
        // The link error is charged to the first step, and every later step is reported as skipped
        // through stepEnded, so the reports still list the whole plan.
        StepResult &first = m_record.steps.first();
        first.outcome = StepOutcome::Error;
        first.message = failureSummary(error);
        status = exitStatusFor(error);
        skipReason = QStringLiteral("übersprungen: die Platine ist nicht erreichbar");
        stepEnded(first);
        for (qsizetype k = 1; k < m_record.steps.size(); ++k) {
            m_record.steps[k].message = skipReason;
            stepEnded(m_record.steps[k]);
        }
        m_record.ms = m_sinceStart.elapsed();
        // The JSON verdict carries the exit status; the text line does not.
        print(m_arguments.json ? PlanReport::verdictJson(m_record, status) : PlanReport::verdictLine(m_record));
        finishReports();
        return status;
    }

    for (qsizetype k = 0; k < plan.steps.size(); ++k) {
        const PlanStep &step = plan.steps.at(k);
        StepResult &result = m_record.steps[k];
        // A signal seen before a step starts turns this step and every later one into skipped;
        // once a reason is set, the first one stays.
        if (skipReason.isEmpty() && stopRequested())
            skipReason = QStringLiteral("übersprungen nach dem Abbruch durch %1").arg(StopSignals::nameOf(m_stopSignal));
        if (!skipReason.isEmpty()) {
            result.message = skipReason;
            stepEnded(result);
            continue;
        }
        // The placeholder goes, so a step that ends without a message shows none.
        result.message.clear();
        QElapsedTimer stepTime;
        stepTime.start();
        try {
            runStep(step, result);
        } catch (const PanelError &error) {
            m_log.errorReported(error.number(), error.description());
            // A link error sets the step's Error outcome and its exit status, replacing an earlier
            // ExpectationFailed, and skips all later steps whatever --keep-going says.
            reportFailure(error);
            result.outcome = StepOutcome::Error;
            result.message = failureSummary(error);
            status = exitStatusFor(error);
            skipReason = QStringLiteral("übersprungen nach dem Fehler in %1").arg(step.title());
        }
        result.ms = stepTime.elapsed();
        // An Error without an exception came from a stop during a wait, a pulse or settle; the
        // later steps are skipped naming that signal.
        if (result.outcome == StepOutcome::Error && m_stopSignal != 0 && skipReason.isEmpty())
            skipReason = QStringLiteral("übersprungen nach dem Abbruch durch %1").arg(StopSignals::nameOf(m_stopSignal));
        // A failed expectation gives ExpectationFailed only while no link error has set a status,
        // and without --keep-going it skips the rest.
        if (result.outcome == StepOutcome::Failed) {
            if (status == CliExit::Done)
                status = CliExit::ExpectationFailed;
            if (!m_arguments.keepGoing)
                skipReason = QStringLiteral("übersprungen nach dem Fehler in %1").arg(step.title());
        }
        stepEnded(result);
    }

    switchEverythingOff();
    // A failed all-off request turns a passed or merely failed run into LinkFailure, but leaves
    // the status of an earlier link error.
    if (!m_record.teardownError.isEmpty() && (status == CliExit::Done || status == CliExit::ExpectationFailed))
        status = CliExit::LinkFailure;
    // A stop signal decides the exit status over every other outcome.
    if (m_stopSignal != 0) {
        m_record.stopSignal = m_stopSignal;
        status = CliExit::interruptedBy(m_stopSignal);
        m_log.note(QStringLiteral("Abbruch durch %1").arg(StopSignals::nameOf(m_stopSignal)));
    }
    m_record.ms = m_sinceStart.elapsed();
    const QString verdict = PlanReport::verdictLine(m_record);
    m_log.note(verdict.trimmed());
    print(m_arguments.json ? PlanReport::verdictJson(m_record, status) : verdict);
    finishReports();
    return status;
}

void PlanRun::runStep(const PlanStep &step, StepResult &result)
{
    // Send and Pulse settle their own expectation and return; Wait and None fall through to check
    // theirs below.
    switch (step.action) {
    case PlanStep::Action::Send:
        runSend(step, result);
        return;
    case PlanStep::Action::Pulse:
        runPulse(step, result);
        return;
    case PlanStep::Action::Wait: {
        QElapsedTimer since;
        since.start();
        if (!waitUntil(since, step.waitMs)) {
            result.outcome = StepOutcome::Error;
            result.message = QStringLiteral("abgebrochen durch %1").arg(StopSignals::nameOf(m_stopSignal));
            return;
        }
        break;
    }
    case PlanStep::Action::None:
        break;
    }
    if (!step.expect) {
        result.outcome = StepOutcome::Passed;
        return;
    }
    // The timer starts after the wait, so withinMs counts from then. The reading repeats m_outputs
    // and leaves what the plan set unchanged.
    QElapsedTimer since;
    since.start();
    settle(*step.expect, PioRequest(m_outputs[0], m_outputs[1], m_outputs[2]), std::nullopt, since, result);
}

void PlanRun::runSend(const PlanStep &step, StepResult &result)
{
    QElapsedTimer since;
    // since starts before the request, so withinMs includes this exchange; the reply must be full
    // length and then serves as the first reading.
    since.start();
    // m_outputs is taken before the exchange, so later readings repeat these bytes even when this
    // exchange fails.
    m_outputs = step.data;
    const PioRequest request(step.data[0], step.data[1], step.data[2]);
    const PioReply reply = exchange(m_link, request);
    reply.requireReceivedBytes(PioProtocol::FullReplyBytes);
    if (step.expect)
        settle(*step.expect, request, decodeReply(reply), since, result);
    else
        result.outcome = StepOutcome::Passed;
}

void PlanRun::runPulse(const PlanStep &step, StepResult &result)
{
    const PioRequest on = onRequest(*pulseCommandFor(step.channel));
    // The hold counts from the moment the on-request went to the device.
    QElapsedTimer sinceOn;
    const QMetaObject::Connection onWritten =
        connect(&m_link, &SerialLink::requestWritten, this, [&sinceOn] { sinceOn.start(); });
    std::optional<PanelError> failure;
    try {
        const PioReply reply = exchange(m_link, on);
        reply.requireReceivedBytes(PioProtocol::FullReplyBytes);
        // Disconnected here, so that settle's readings, which write requests too, don't restart
        // the hold; the second disconnect below covers an exchange that threw first.
        disconnect(onWritten);
        // While the output is on: its reply is the first reading, and further readings keep it on.
        if (step.expect)
            settle(*step.expect, on, decodeReply(reply), sinceOn, result);
    } catch (const PanelError &error) {
        failure = error;
    }
    disconnect(onWritten);
    // The hold is skipped after a failure, a stop, or when the on-request was never written, which
    // leaves sinceOn invalid. Otherwise it waits out the rest of holdMs: with a holdMs of 500 and
    // 120 ms spent in settle, about 380 ms remain.
    if (!failure && m_stopSignal == 0 && sinceOn.isValid())
        waitUntil(sinceOn, step.holdMs);

    // From here on the output may be on: whatever happened, the off-request goes out.
    m_outputs = {};
    try {
        const PioReply reply = exchange(m_link, PioRequest::allOff());
        reply.requireReceivedBytes(PioProtocol::FullReplyBytes);
    } catch (const PanelError &error) {
        // The first failure is kept, so an error of the off-request does not hide one of the
        // on-request.
        if (!failure)
            failure = error;
    }
    if (failure)
        throw *failure;
    // A stop during the pulse reports the step as an Error, even when settle had passed it; the
    // channel has been switched off by then.
    if (m_stopSignal != 0) {
        result.outcome = StepOutcome::Error;
        result.message = QStringLiteral("abgebrochen durch %1 während des Pulses; Ausgang %2 ausgeschaltet")
                             .arg(StopSignals::nameOf(m_stopSignal), step.channel);
        return;
    }
    // With an expectation, settle has already set the outcome.
    if (!step.expect)
        result.outcome = StepOutcome::Passed;
}

void PlanRun::settle(const Expectation &expect, const PioRequest &request, std::optional<BoardInputsSeen> first,
                     const QElapsedTimer &since, StepResult &result)
{
    result.expected = expect.summary();
    // Without withinMs a single reading decides. With withinMs 200 and a first reading that
    // misses, readings repeat until the expectation holds or 200 ms have passed since `since`, and
    // reads counts every reading.
    BoardInputsSeen inputs = first ? *first : decodeReply(exchange(m_link, request));
    result.reads = 1;
    while (!expect.isMetBy(inputs.b, inputs.c, inputs.d) && expect.withinMs && since.elapsed() < *expect.withinMs) {
        if (stopRequested())
            break;
        inputs = decodeReply(exchange(m_link, request));
        ++result.reads;
    }
    result.read = readingOf(inputs);
    // A stop noticed here makes the step an Error even when its last reading met the expectation.
    if (stopRequested()) {
        result.outcome = StepOutcome::Error;
        result.message = QStringLiteral("abgebrochen durch %1").arg(StopSignals::nameOf(m_stopSignal));
        return;
    }
    result.mismatches = expect.mismatches(inputs.b, inputs.c, inputs.d);
    result.outcome = expect.isMetBy(inputs.b, inputs.c, inputs.d) ? StepOutcome::Passed : StepOutcome::Failed;
}

bool PlanRun::stopRequested()
{
    QCoreApplication::processEvents();
    return m_stopSignal != 0;
}

bool PlanRun::waitUntil(const QElapsedTimer &since, qint64 ms)
{
    if (stopRequested())
        return false;
    // Whether the wait ended by time or by a signal is read from m_stopSignal afterwards.
    m_stopSignals.waitUntil(since, ms);
    return m_stopSignal == 0;
}

void PlanRun::switchEverythingOff()
{
    try {
        exchange(m_link, PioRequest::allOff());
        m_outputs = {};
    } catch (const PanelError &error) {
        m_log.errorReported(error.number(), error.description());
        reportFailure(error);
        // The failure is kept in teardownError instead of thrown, so run still prints the verdict;
        // m_outputs is cleared only after a successful request.
        m_record.teardownError = failureSummary(error);
    }
}

void PlanRun::stepEnded(const StepResult &result)
{
    const QString line = PlanReport::stepLine(result);
    m_log.note(line.simplified());
    print(m_arguments.json ? PlanReport::stepJson(result) : line);
    m_record.ms = m_sinceStart.elapsed();
    QString error;
    // The JUnit file is rewritten after every step with the whole record so far; a write failure
    // gives only a message.
    if (!m_arguments.junitFile.isEmpty() && !writeJunitFile(m_arguments.junitFile, m_record, &error))
        printMessage(QStringLiteral("Der JUnit-Bericht %1 kann nicht geschrieben werden: %2").arg(m_arguments.junitFile, error));
}

bool PlanRun::prepareReports(QString *error)
{
    QString why;
    // The JUnit file is written with every step still not run, and the CSV file is only opened for
    // appending, which creates it when it is missing. Nothing is written to it yet, and the QFile
    // closes on return.
    if (!m_arguments.junitFile.isEmpty() && !writeJunitFile(m_arguments.junitFile, m_record, &why)) {
        *error = QStringLiteral("Der JUnit-Bericht %1 kann nicht geschrieben werden: %2").arg(m_arguments.junitFile, why);
        return false;
    }
    QFile csv(m_arguments.csvFile);
    if (!m_arguments.csvFile.isEmpty() && !csv.open(QIODevice::Append)) {
        *error = QStringLiteral("Die CSV-Datei %1 kann nicht geschrieben werden: %2").arg(m_arguments.csvFile, csv.errorString());
        return false;
    }
    return true;
}

void PlanRun::finishReports()
{
    QString why;
    if (!m_arguments.junitFile.isEmpty() && !writeJunitFile(m_arguments.junitFile, m_record, &why))
        printMessage(QStringLiteral("Der JUnit-Bericht %1 kann nicht geschrieben werden: %2").arg(m_arguments.junitFile, why));
    if (m_arguments.csvFile.isEmpty())
        return;
    QFile csv(m_arguments.csvFile);
    // One write per run, so that rigs that share a record file do not mix their rows.
    const bool opened = csv.open(QIODevice::Append);
    // The header goes only into an empty file, such as one that prepareReports has just created.
    // Header and row leave in a single write.
    const QByteArray row = ((opened && csv.size() == 0 ? PlanReport::csvHeader() : QString()) + PlanReport::csvRow(m_record)).toUtf8();
    if (!opened || csv.write(row) != row.size() || !csv.flush())
        printMessage(QStringLiteral("Die CSV-Datei %1 kann nicht geschrieben werden: %2").arg(m_arguments.csvFile, csv.errorString()));
}

void PlanRun::print(const QString &text)
{
    // Flushed at every call, so each step's line is out as soon as the step ends.
    std::fputs(text.toUtf8().constData(), stdout);
    std::fflush(stdout);
}
