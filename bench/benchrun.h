// One run of the bench: everything it measures, in the order it measures it, kept apart from how
// it is judged and written.
#pragma once

#include "bench/clickbench.h"
#include "bench/clireadbench.h"
#include "bench/exchangebench.h"
#include "bench/idlebench.h"
#include "bench/planbench.h"
#include "bench/refreshbench.h"
#include "bench/resultsbench.h"
#include "bench/startupbench.h"
#include "bench/stationbench.h"
#include "bench/stationkeybench.h"

#include <QString>

#include <vector>

struct XSession;

// The start-up programs, in the order of Figures::startupPrograms.
enum StartupIndex { StartupPanel, StartupEmpty, StartupText, StartupPanelOwnBoard };

struct Figures
{
    QString platform; // "xcb on Xvfb :N, with a session bus" or "offscreen"
    bool onX = false;
    bool sessionBus = false;
    QString loadAtStart;
    QString loadAtEnd;
    ExchangeFigures exchange;
    RefreshFigures refreshInProcess;
    ClickFigures click;
    std::vector<StartupProgram> startupPrograms;
    std::vector<StartupFigures> startup;
    std::vector<IdleProgram> idlePrograms;
    std::vector<IdleRow> idle;
    QString idleSocketFailure; // why no velunka on socket:// idled, if none did
    CliReadFigures cliRead;
    PlanFigures plan;
    LongPlanFigures longPlan;
    ResultsFigures results;
    bool resultsOnly = false; // nothing but the results database was measured
    StationFigures stations;
    StationKeyFigures stationKeys;
    bool stationKeysOnly = false; // nothing but the station's key presses were measured
    int startupLockFilesLeft = -1;
    int idleLockFilesLeft = -1;
    bool boardFailure = false; // a pio-board-sim did not start: nothing after the in-process refresh

    // The idle row of the program in that role; an unmeasured one if there is none.
    const IdleRow &idleRow(IdleRole role) const;
};

// Which measurements a run makes: all, or the results database's alone (a quick check of them).
enum class BenchParts { All, ResultsOnly, StationKeysOnly };

// `here` is the folder of the bench's programs. Needs QApplication.
Figures measure(const QString &here, const XSession &x, BenchParts parts = BenchParts::All);
