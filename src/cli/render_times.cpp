/*
 * Reads the system clocks and turns pairs of readings into phase durations, which are printed as a
 * table on request. A PhaseClock holds the reading at which the current phase began.
 */
#include "cli/render_times.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace cli {

namespace {

double clockSeconds(clockid_t id) {
    timespec t{};
    clock_gettime(id, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

} // namespace

double wallSeconds() {
    return clockSeconds(CLOCK_MONOTONIC);
}

double threadCpuSeconds() {
    return clockSeconds(CLOCK_THREAD_CPUTIME_ID);
}

double processCpuSeconds() {
    return clockSeconds(CLOCK_PROCESS_CPUTIME_ID);
}

void RenderTimes::add(const char* name, PhaseClock& clock) {
    // One reading both ends this phase and starts the next, so no time falls between them: from
    // wall 2.0 to 2.5 records 0.5. The processor time is the calling thread's, so a clock must
    // stay on the thread that created it.
    PhaseClock now;
    phases.push_back({name, now.wall - clock.wall, now.cpu - clock.cpu});
    clock = now;
}

void printRenderTimes(const RenderTimes& times) {
    const char* wanted = std::getenv("VARNHOLT_RENDER_TIMES");
    if (!wanted || std::strcmp(wanted, "1") != 0) return;
    // cpu: of the thread that ran the phase (the conversion's helper threads are not counted).
    std::fprintf(stderr, "render time: %-28s %8s %8s\n", "phase", "wall s", "cpu s");
    std::fprintf(stderr, "render time: %-28s %8s %8.3f\n", "start (loading, before main)", "",
                 times.startCpu);
    for (const RenderPhase& p : times.phases)
        std::fprintf(stderr, "render time: %-28s %8.3f %8.3f\n", p.name.c_str(), p.wallSeconds, p.cpuSeconds);
    std::fprintf(stderr, "render time: %-28s %8.3f %8.3f\n", "total (wall from main; cpu)",
                 wallSeconds() - times.startWall, processCpuSeconds());
}

} // namespace cli
