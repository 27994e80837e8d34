// The words for a test plan's steps in every report: a step's title ("Schritt 3: Puls D3"), the
// name of a step without one of its own ("Schritt 3"), and, with PlanStep (plans/testplan.h),
// what a step does by the plan's own key.
#pragma once

#include <QString>

// "Schritt 3": what the step numbered 3 is called when the plan gives it no name.
QString numberedStepName(int number);
// "Schritt 3: Puls D3", or "Schritt 3" for a step whose name is that or empty.
QString stepTitle(int number, const QString &name);
