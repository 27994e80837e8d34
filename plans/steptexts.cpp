/*
 * Builds the German step names used in reports and maps a step's action to the key a plan writes
 * it with.
 */
#include "plans/steptexts.h"

#include "plans/testplan.h"

QString numberedStepName(int number)
{
    return QStringLiteral("Schritt %1").arg(number);
}

QString stepTitle(int number, const QString &name)
{
    const QString numbered = numberedStepName(number);
    // For step 3, an empty name or the name "Schritt 3" gives just "Schritt 3", so the number
    // never appears twice.
    return name == numbered || name.isEmpty() ? numbered : QStringLiteral("%1: %2").arg(numbered, name);
}

QString PlanStep::title() const
{
    return stepTitle(number, name);
}

QString PlanStep::actionName() const
{
    // None is the one action PlanActions lacks, so a step without an action falls through to
    // "expect".
    for (const auto &[known, key] : PlanActions)
        if (known == action)
            return QLatin1String(key);
    return QStringLiteral("expect");
}
