// velunka-cli test: reads the plan, runs it on the board session, prints each step as it ends
// and the verdict (as text or JSON), keeps the JUnit and CSV reports, and turns the run's record
// into the exit status.
#pragma once

class CliSession;
struct PlanRunRecord;

// 0 passed, 1 an expectation not met, 2 a bad plan or report file, 3 the board not reached,
// 4 a failure on the line (or the outputs not switched off at the end), 128 + N for signal N.
int planExitStatus(const PlanRunRecord &record);

int runTestPlan(CliSession &session);
