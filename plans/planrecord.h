// What one run of a test plan came to: each step's outcome and what it read, the run's
// circumstances (port, unit, plan, time) and its verdict. The reports (stdout, JSON, CSV, JUnit)
// are all written from it.
#pragma once

#include "plans/outcomekeys.h"
#include "plans/testplan.h"
#include "errors/velunkaerror.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// A run's verdict in every report: "BESTANDEN", "NICHT BESTANDEN".
namespace VerdictWord {
QString passed();
QString failed();
}

// Why a step did not run, or ended early, in the words of every report.
namespace StepMessage {
QString notRun();
// A step the JUnit file names while the run still goes on, or after one that was killed outright.
QString runNotEnded();
QString boardNotReachable();
QString afterError(const QString &stepTitle);
QString afterStop(int signalNumber);
QString stoppedBy(int signalNumber);
QString stoppedDuringPulse(int signalNumber, const QString &channel);
}

struct StepReading
{
    std::uint8_t b = 0;
    std::uint8_t c = 0;
    std::uint8_t d = 0;
    QByteArray reply; // every byte received for it

    // "B=0x21 C=0x00 D=0x0C"
    QString text() const;
};

struct StepResult
{
    int number = 0;
    QString name;
    QString title; // "Schritt 3: Puls D3"
    QString action; // "send", "pulse", "wait" or "expect"
    int line = 0;  // where the step starts in the plan
    StepOutcome outcome = StepOutcome::Skipped;
    qint64 ms = 0;
    QString expected;             // what the step expected, if it expected anything
    std::optional<StepReading> read; // the reading that decided
    int reads = 0;                // how many readings it took
    QList<Mismatch> mismatches;   // Failed: every check the deciding reading failed
    QString message;              // Error: the error; Skipped: why

    // "C0 erwartet 1, gelesen 0; C1 erwartet 0, gelesen 1", or the error, or why skipped.
    QString summary() const;
};

struct PlanRunRecord
{
    QString planName;
    QString planFile;
    QString planHash; // SHA-256 of the plan file's bytes, hex
    QString port;
    QString unit;
    QString programVersion; // "velunka-cli 1.0"
    QString hostName;
    QDateTime started;
    qint64 ms = 0;
    QList<StepResult> steps;
    int stopSignal = 0;   // SIGINT or SIGTERM ended the run
    std::optional<VelunkaError> error; // the failure that ended the run early (the board not reached, a step's)
    QString teardownError; // the all-off request at the end failed

    // The record of a run about to start: every step "nicht ausgeführt" until it runs.
    static PlanRunRecord forPlan(const TestPlan &plan);

    // The start as local time with its offset, to the second: "2026-12-13T14:03:07+01:00".
    QString startedText() const;
    int count(StepOutcome outcome) const;
    bool passed() const;
    // "BESTANDEN" or "NICHT BESTANDEN", in every report alike.
    QString verdictWord() const;
    // The first step that failed or ended in an error.
    const StepResult *firstFailed() const;
};
