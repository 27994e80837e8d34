/*
 * Drives one socket through Idle, Checking and Running, with m_state and m_unit as the state every
 * handler checks before it acts. A scan from the column is checked, then either run at once
 * (maxAttempts 0) or handed to the results thread, whose retest decision comes back as a signal.
 * startRun builds a fresh SocketRun and wires its steps, prompts, warnings and end to the column
 * and the desk. runFinished returns the desk to Idle, shows the verdict and passes the record on.
 */
#include "station/socketdesk.h"

#include "plans/planlines.h"
#include "plans/serialnumber.h"
#include "station/stationcommandline.h"
#include "station/resultsthread.h"
#include "station/socketcolumn.h"

#include <csignal>
#include <cstdio>

SocketDesk::SocketDesk(const TestPlan &plan, const SocketSetup &setup, SocketColumn *column, ResultsThread *results,
                       int maxAttempts, QObject *parent)
    : QObject(parent), m_plan(plan), m_setup(setup), m_column(column), m_results(results), m_maxAttempts(maxAttempts)
{
    connect(column, &SocketColumn::scanned, this, &SocketDesk::scan);
    // A stop from the column's Abbrechen or Esc ends the run as SIGTERM would.
    connect(column, &SocketColumn::stopAsked, this, [this] { stop(SIGTERM); });
    connect(results, &ResultsThread::retestDecided, this,
            [this](int socket, const QString &unit, const RetestDecision &decision, const QString &error) {
                // The results thread's signal carries every socket's decisions, so each desk keeps
                // only its own.
                if (socket == number())
                    retestDecided(unit, decision, error);
            });
}

void SocketDesk::scan(const QString &text)
{
    const SerialNumberCheck check = checkSerialNumber(text);
    // A malformed scan is refused in any state and leaves the desk's state and unit untouched.
    if (!check.refusal.isEmpty()) {
        m_column->showRefusal(check.refusal);
        return;
    }
    // A second scan while busy is refused with both the new unit and the one still being tested.
    if (m_state != State::Idle) {
        m_column->showRefusal(QStringLiteral("Prüfling %1 abgelehnt: Nest %2 prüft noch Prüfling %3")
                                  .arg(check.unit)
                                  .arg(number())
                                  .arg(m_unit));
        return;
    }
    m_unit = check.unit;
    m_column->showAccepted();
    emit taken();
    // With no retest rule, Checking is skipped and the unit goes straight to Running.
    if (m_maxAttempts == 0) {
        startRun(m_unit);
        return;
    }
    m_state = State::Checking;
    m_column->showChecking(m_unit);
    m_results->decideRetest(number(), m_unit, m_maxAttempts);
}

void SocketDesk::retestDecided(const QString &unit, const RetestDecision &decision, const QString &error)
{
    // Drops a decision that arrives after a stop has returned the desk to Idle, or one made for a
    // different unit.
    if (m_state != State::Checking || unit != m_unit)
        return;
    // A unit whose history can't be read is not run: the rule would be broken unseen.
    QString refusal;
    if (!error.isEmpty())
        refusal = QStringLiteral("Fehlversuche von Prüfling %1 nicht lesbar: %2").arg(unit, error);
    else if (decision.units.value(0).sortedOut)
        refusal = decision.units.value(0).message();
    if (refusal.isEmpty()) {
        startRun(unit);
        return;
    }
    m_state = State::Idle;
    m_column->showRefusal(refusal);
    m_column->showIdle();
    emit idle();
}

void SocketDesk::startRun(const QString &unit)
{
    // A copy, so that m_setup stays the template for every unit.
    SocketSetup setup = m_setup;
    setup.unit = unit;
    // The last run's thread ended with its record, long before the next scan.
    m_run = std::make_unique<SocketRun>(m_plan, setup);
    connect(m_run.get(), &SocketRun::stepStarted, m_column, &SocketColumn::showStepStarted);
    connect(m_run.get(), &SocketRun::stepEnded, m_column, &SocketColumn::showStepEnded);
    connect(m_run.get(), &SocketRun::promptAsked, m_column, [this](int, const QString &text) { m_column->showPrompt(text); });
    // The answer reaches only this run: runFinished cuts the connection, so OK pressed between
    // runs reaches no ended run.
    connect(m_column, &SocketColumn::promptAnswered, m_run.get(), [this] {
        m_column->hidePrompt();
        m_run->answerPrompt();
    });
    // Said in the socket and on stderr, once: the unit may still have current on its outputs.
    connect(m_run.get(), &SocketRun::outputsMayBeOn, this, [this](const QString &warning) {
        // The same warning text already shown is skipped, so stderr gets one line per distinct
        // warning.
        if (m_column->warningText() == warning)
            return;
        m_column->showWarning(warning);
        std::fprintf(stderr, "%s: %s\n", StationProgram,
                     (PlanLines::socketName(number()) + QStringLiteral(": ") + warning).toLocal8Bit().constData());
    });
    connect(m_run.get(), &SocketRun::ended, this, &SocketDesk::runFinished);
    // The state is set before start, so a stop that comes at once reaches requestStop.
    m_state = State::Running;
    m_column->showRunning(unit);
    m_run->start();
}

void SocketDesk::runFinished(const PlanRunRecord &record)
{
    m_state = State::Idle;
    disconnect(m_column, &SocketColumn::promptAnswered, m_run.get(), nullptr);
    m_column->showVerdict(record);
    m_column->showIdle();
    m_results->record(number(), record);
    emit runEnded(record);
    emit idle();
}

void SocketDesk::stop(int cause)
{
    // The run then ends through its ended signal, and runFinished makes the desk Idle.
    if (m_state == State::Running && m_run) {
        m_run->requestStop(cause);
        return;
    }
    // Still counting the unit's failed attempts: nothing has reached the board, and nothing will.
    // The decision, when it comes, finds the desk idle and is dropped.
    if (m_state == State::Checking) {
        m_state = State::Idle;
        m_column->showRefusal(QStringLiteral("Prüfling %1 nicht geprüft: abgebrochen").arg(m_unit));
        m_column->showIdle();
        emit idle();
    }
}
