/*
 * Holds the fixed words that every report shares, along with the record's own logic: a record
 * built with every step not yet run, a step's summary, the start as text, counts by outcome, the
 * verdict and the first failed step.
 */
#include "plans/planrecord.h"

#include "common/stopsignals.h"

#include <QStringList>

namespace VerdictWord {
QString passed()
{
    return QStringLiteral("BESTANDEN");
}

QString failed()
{
    return QStringLiteral("NICHT BESTANDEN");
}
} // namespace VerdictWord

namespace StepMessage {
QString notRun()
{
    return QStringLiteral("nicht ausgeführt");
}

QString runNotEnded()
{
    return QStringLiteral("Lauf nicht beendet");
}

QString boardNotReachable()
{
    return QStringLiteral("übersprungen: die Platine ist nicht erreichbar");
}

QString afterError(const QString &stepTitle)
{
    return QStringLiteral("übersprungen nach dem Fehler in %1").arg(stepTitle);
}

QString afterStop(int signalNumber)
{
    return QStringLiteral("übersprungen nach dem ") + StopSignals::stopBy(signalNumber);
}

QString stoppedBy(int signalNumber)
{
    return QStringLiteral("abgebrochen durch %1").arg(StopSignals::nameOf(signalNumber));
}

QString stoppedDuringPulse(int signalNumber, const QString &channel)
{
    return QStringLiteral("%1 während des Pulses; Ausgang %2 ausgeschaltet").arg(stoppedBy(signalNumber), channel);
}
} // namespace StepMessage

// Each result copies the step's identity and keeps the default outcome Skipped with the message
// "nicht ausgeführt", so a step the run never reaches still reads as not run.
PlanRunRecord PlanRunRecord::forPlan(const TestPlan &plan)
{
    PlanRunRecord record;
    record.planName = plan.name;
    record.planFile = plan.file;
    record.planHash = plan.contentHash;
    for (const PlanStep &step : plan.steps) {
        StepResult result;
        result.number = step.number;
        result.name = step.name;
        result.title = step.title();
        result.action = step.actionName();
        result.line = step.line;
        result.message = StepMessage::notRun();
        record.steps << result;
    }
    return record;
}

QString StepReading::text() const
{
    return QStringLiteral("B=%1 C=%2 D=%3").arg(planByteText(b), planByteText(c), planByteText(d));
}

QString StepResult::summary() const
{
    // Only a failed step builds its words, from its mismatches joined with "; ". Every other
    // outcome returns the stored message, which may be empty.
    if (outcome != StepOutcome::Failed)
        return message;
    QStringList parts;
    for (const Mismatch &mismatch : mismatches)
        parts << mismatch.text();
    return parts.join(QStringLiteral("; "));
}

QString PlanRunRecord::startedText() const
{
    // Converting to a fixed offset equal to its own keeps the moment but puts the offset into the
    // ISO text.
    return started.toOffsetFromUtc(started.offsetFromUtc()).toString(Qt::ISODate);
}

int PlanRunRecord::count(StepOutcome outcome) const
{
    return int(std::count_if(steps.begin(), steps.end(), [outcome](const StepResult &step) { return step.outcome == outcome; }));
}

bool PlanRunRecord::passed() const
{
    // Every step must have passed, so a single skipped step fails the run. A record without steps,
    // with no stop and no teardown error, passes.
    return stopSignal == 0 && teardownError.isEmpty() && count(StepOutcome::Passed) == steps.size();
}

QString PlanRunRecord::verdictWord() const
{
    return passed() ? VerdictWord::passed() : VerdictWord::failed();
}

const StepResult *PlanRunRecord::firstFailed() const
{
    // The pointer points into steps and stays valid only while that list is left unchanged.
    for (const StepResult &step : steps)
        if (step.outcome == StepOutcome::Failed || step.outcome == StepOutcome::Error)
            return &step;
    return nullptr;
}
