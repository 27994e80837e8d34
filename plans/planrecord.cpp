#include "plans/planrecord.h"

#include <QStringList>

QString StepReading::text() const
{
    return QStringLiteral("B=%1 C=%2 D=%3").arg(planByteText(b), planByteText(c), planByteText(d));
}

QString StepResult::summary() const
{
    if (outcome != StepOutcome::Failed)
        return message;
    QStringList parts;
    for (const Mismatch &mismatch : mismatches)
        parts << mismatch.text();
    return parts.join(QStringLiteral("; "));
}

QString PlanRunRecord::startedText() const
{
    return started.toOffsetFromUtc(started.offsetFromUtc()).toString(Qt::ISODate);
}

int PlanRunRecord::count(StepOutcome outcome) const
{
    return int(std::count_if(steps.begin(), steps.end(), [outcome](const StepResult &step) { return step.outcome == outcome; }));
}

bool PlanRunRecord::passed() const
{
    return stopSignal == 0 && teardownError.isEmpty() && count(StepOutcome::Passed) == steps.size();
}

const StepResult *PlanRunRecord::firstFailed() const
{
    for (const StepResult &step : steps)
        if (step.outcome == StepOutcome::Failed || step.outcome == StepOutcome::Error)
            return &step;
    return nullptr;
}
