// A test plan's document checked whole and made the plan: every key known and none twice, a step
// one action or an expectation or both, the channels the board's, expectations that can be met
// at all. The first fault is raised at its place: "file:line:column: what is wrong (what is
// allowed)".
#pragma once

#include "plans/testplan.h"

class PlanDocument;

// The plan in `document`, which names its file in the faults; its name is the file's base name
// unless the plan gives one.
TestPlan checkedPlan(const PlanDocument &document);
