/*
 * Splits the time of each frame among phases by means of successive marks: a mark charges
 * everything since the one before it to the phase just ended. Time measured inside another phase
 * can then be moved over without changing the total. Finishing a frame publishes the record,
 * resets the running one and may log it.
 */
#include "platform/frame_phases.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace platform {

namespace {

const char* const kPhaseNames[] = {"wait", "events", "update", "uploads", "draw", "present"};
// Names are looked up by the enum's value, so a new phase needs a name at the same position.
static_assert(std::size(kPhaseNames) == size_t(FramePhase::count));

uint64_t threadCpuMicros() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return uint64_t(t.tv_sec) * 1000000 + uint64_t(t.tv_nsec) / 1000;
}

} // namespace

uint64_t FramePhases::total() const {
    uint64_t sum = 0;
    for (uint64_t m : micros) sum += m;
    return sum;
}

void markPhase(FrameTiming& timing, FramePhase phase, uint64_t nowMicros) {
    // The very first mark only sets the starting point, and a clock that did not advance adds
    // nothing.
    if (timing.markMicros != 0 && nowMicros > timing.markMicros)
        timing.current.micros[size_t(phase)] += nowMicros - timing.markMicros;
    timing.markMicros = nowMicros;
}

void movePhaseTime(FrameTiming& timing, FramePhase from, FramePhase to, uint64_t micros) {
    uint64_t& source = timing.current.micros[size_t(from)];
    // Capped at what the source holds, since the unsigned subtraction would otherwise wrap round.
    const uint64_t moved = std::min(source, micros);
    source -= moved;
    timing.current.micros[size_t(to)] += moved;
}

void finishFrameTiming(FrameTiming& timing) {
    const uint64_t cpu = threadCpuMicros();
    timing.current.cpuMicros = timing.cpuMarkMicros ? cpu - timing.cpuMarkMicros : 0;
    timing.cpuMarkMicros = cpu;
    timing.last = timing.current;
    timing.current = {};
    // Waiting is left out, so an idle program that sleeps between frames is not reported as slow.
    if (timing.logAboveMicros != 0 &&
        timing.last.total() - timing.last.of(FramePhase::wait) > timing.logAboveMicros)
        std::fprintf(stderr, "varnholt: slow frame: %s\n", describeFramePhases(timing.last).c_str());
}

std::string describeFramePhases(const FramePhases& phases) {
    int order[size_t(FramePhase::count)];
    for (int i = 0; i < int(FramePhase::count); ++i) order[i] = i;
    // Stable, so phases with equal times keep their order within the frame.
    std::stable_sort(std::begin(order), std::end(order),
                     [&](int a, int b) { return phases.micros[size_t(a)] > phases.micros[size_t(b)]; });
    std::string text;
    for (int i : order) {
        // Rounded to nearest: 1260 µs gives 13, printed as 1.3 ms; below 50 µs the phase is left
        // out.
        const uint64_t ms10 = (phases.micros[size_t(i)] + 50) / 100; // tenths of a millisecond
        if (ms10 == 0) continue;
        char part[48];
        std::snprintf(part, sizeof part, "%s%s %llu.%llu ms", text.empty() ? "" : ", ", kPhaseNames[i],
                      static_cast<unsigned long long>(ms10 / 10), static_cast<unsigned long long>(ms10 % 10));
        text += part;
    }
    char cpu[64];
    std::snprintf(cpu, sizeof cpu, "; frame thread CPU %llu.%llu ms",
                  static_cast<unsigned long long>((phases.cpuMicros + 50) / 1000),
                  static_cast<unsigned long long>((phases.cpuMicros + 50) / 100 % 10));
    return (text.empty() ? "nothing" : text) + cpu;
}

} // namespace platform
