/*
 * Runs each program's process in rounds: one unmeasured round to fill the file cache, then
 * StartupCount measured ones. Each measured run adds its time to first frame, its peak memory and
 * its phase times to that program's figures, kept in the order the programs were given. A failed
 * run is counted in every round, the unmeasured one included.
 */
#include "bench/startupbench.h"

#include "bench/benchprocesses.h"

std::vector<StartupFigures> benchStartup(const std::vector<StartupProgram> &programs)
{
    std::vector<StartupFigures> figures(programs.size());
    for (int round = -1; round < StartupCount; ++round) { // round -1 fills the file cache
        for (std::size_t k = 0; k < programs.size(); ++k) {
            // Each round starts with another program, so that none always comes first.
            const std::size_t which = (k + std::size_t(round + 1)) % programs.size();
            const StartupProgram &program = programs[which];
            const auto run = runOnce(program.path, program.arguments);
            if (!run) {
                ++figures[which].failures;
            } else if (round >= 0) {
                figures[which].shownMs.push_back(run->shownMs);
                figures[which].peakKiB.push_back(double(run->peakKiB));
                for (std::size_t phase = 0; phase < run->phaseMs.size(); ++phase)
                    figures[which].phaseMs[phase].push_back(run->phaseMs[phase]);
            }
        }
    }
    return figures;
}
