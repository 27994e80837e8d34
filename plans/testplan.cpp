/*
 * Reads a YAML test plan: the document is parsed, checked whole into a TestPlan, and stamped with
 * a SHA-256 hex of the raw bytes. readTestPlan only adds reading the file first.
 */
#include "plans/testplan.h"

#include "plans/plancheck.h"
#include "plans/plandocument.h"
#include "plans/planfile.h"

#include <QCryptographicHash>

const PlanStep *TestPlan::firstPrompt() const
{
    // Steps are searched in plan order, so the earliest prompt is returned; the pointer points
    // into steps.
    for (const PlanStep &step : steps)
        if (step.action == PlanStep::Action::Prompt)
            return &step;
    return nullptr;
}

TestPlan parseTestPlan(const QByteArray &yaml, const QString &file)
{
    const PlanDocument document(yaml, file);
    TestPlan plan = checkedPlan(document);
    // The hash covers the bytes given, not the parsed plan, so a change to whitespace or comments
    // alone gives another hash.
    plan.contentHash = QString::fromLatin1(QCryptographicHash::hash(yaml, QCryptographicHash::Sha256).toHex());
    return plan;
}

TestPlan readTestPlan(const QString &file)
{
    return parseTestPlan(readPlanFile(file), file);
}
