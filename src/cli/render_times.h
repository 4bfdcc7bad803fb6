// Where a render's time goes: the wall and processor time of each phase, printed to stderr when
// VARNHOLT_RENDER_TIMES=1 so a slow thumbnail can be explained (the benchmark shows them for the
// slowest model). Recording costs two clock reads a phase, so it is always done.
#pragma once

#include <string>
#include <vector>

namespace cli {

// Seconds of a clock: steady wall time, or this thread's / the whole process's processor time.
double wallSeconds();
double threadCpuSeconds();
double processCpuSeconds();

// The time of one thread's phases, each measured from the end of the one before.
struct PhaseClock {
    double wall = wallSeconds(), cpu = threadCpuSeconds();
};

struct RenderPhase {
    std::string name;
    double wallSeconds = 0.0, cpuSeconds = 0.0; // cpu: the thread's that ran it
};

struct RenderTimes {
    double startCpu = processCpuSeconds(); // before the command began: loading, start-up
    double startWall = wallSeconds();
    std::vector<RenderPhase> phases;

    // Ends a phase on the clock's thread and starts the next.
    void add(const char* name, PhaseClock& clock);
};

// When VARNHOLT_RENDER_TIMES is set to 1: one line a phase and the totals, to stderr.
void printRenderTimes(const RenderTimes& times);

} // namespace cli
