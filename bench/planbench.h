// velunka-cli test on a plan of ten read steps, as a whole process, beside the sum of the fixed
// waits that run makes: one reply wait per request the board received (counted in the log of the
// pio-board-sim that serves the run). A read step without `within` reads once, and the plan has
// no `wait` step and no pulse, so the reply waits are all the fixed waits there are. In turns with
// each run, raw-exchange makes the same number of exchanges on the same board in one process, in
// plain C, each read as soon as its reply is whole: once back to back, once with the 10 ms that
// velunka-cli keeps between two requests.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

inline constexpr int PlanReadSteps = 10;
inline constexpr int PlanRunCount = 5;
// velunka-cli test on this plan, median, before a reading ended as soon as its reply was whole.
inline constexpr double PlanBeforeEarlyReadingMs = 1114.1;

// The plan of ten read steps, and the options of a pio-board-sim whose inputs it expects.
QByteArray readPlanText();
QStringList readPlanBoardOptions();

struct PlanFigures
{
    std::vector<double> wallMs;
    std::vector<double> fixedWaitsMs; // per measured run: requests received × the reply wait
    std::vector<int> requests;        // per measured run, as the board counted them
    std::vector<double> rawMs;        // raw-exchange, the planned requests back to back
    std::vector<double> rawGapMs;     // raw-exchange, the same 10 ms apart
    // What the plan must send: one request per read step, and the all-off request that ends every run.
    int plannedRequests = PlanReadSteps + 1;
    int failures = 0;
    QString failure; // why nothing was measured
};

PlanFigures benchPlan(const QString &here);

// velunka-cli test on a plan of 2000 `wait: 0` steps, with a JUnit file and without, in turns: what
// keeping the JUnit file current during a long run costs.
inline constexpr int LongPlanSteps = 2000;
inline constexpr int LongPlanRunCount = 3;

struct LongPlanFigures
{
    std::vector<double> withJunitMs;
    std::vector<double> withoutMs;
    int failures = 0;
    QString failure; // why nothing was measured
};

LongPlanFigures benchLongPlanJunit(const QString &here);
