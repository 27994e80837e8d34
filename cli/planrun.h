// velunka-cli test: runs a test plan on the board, step by step, keeping the outputs the plan has
// set; ends every run with the all-off request (after a pulse's own off-request), whether it
// passed, failed, lost the line or was stopped by SIGINT or SIGTERM; reports each step as it
// ends and the verdict, and returns the exit status.
#pragma once

#include "cli/cliarguments.h"
#include "plans/planrecord.h"
#include "plans/testplan.h"

#include <QElapsedTimer>
#include <QObject>
#include <array>
#include <cstdint>

class ExchangeLog;
class PioRequest;
class SerialLink;
class StopSignals;
struct BoardInputsSeen;

class PlanRun : public QObject
{
    Q_OBJECT

public:
    PlanRun(const CliArguments &arguments, SerialLink &link, ExchangeLog &log, StopSignals &stopSignals,
            QObject *parent = nullptr);

    // Never raises: every failure ends in a report, a message on stderr and its exit status.
    int run();

private:
    // Each raises PanelError for a failure of the line or a reply too short.
    void runStep(const PlanStep &step, StepResult &result);
    void runSend(const PlanStep &step, StepResult &result);
    void runPulse(const PlanStep &step, StepResult &result);
    // Reads (with the outputs the plan has set) until the expectation is met or its time is up;
    // `first` is a reading the step already has, `since` when the step's readings began.
    void settle(const Expectation &expect, const PioRequest &request, std::optional<BoardInputsSeen> first,
                const QElapsedTimer &since, StepResult &result);
    // Blocks until `ms` have passed since `since` or a stop signal came; false for the signal.
    bool waitUntil(const QElapsedTimer &since, qint64 ms);
    bool stopRequested();
    void switchEverythingOff();

    void stepEnded(const StepResult &result);
    // Before the first byte: the reports can be written (the JUnit file says nothing has run yet).
    bool prepareReports(QString *error);
    void finishReports();
    void print(const QString &text);

    CliArguments m_arguments;
    SerialLink &m_link;
    ExchangeLog &m_log;
    StopSignals &m_stopSignals;
    int m_stopSignal = 0;
    // What the plan has set on the board: every request sends all outputs, so a reading sends these.
    std::array<std::uint8_t, 3> m_outputs{};
    PlanRunRecord m_record;
    QElapsedTimer m_sinceStart;
};
