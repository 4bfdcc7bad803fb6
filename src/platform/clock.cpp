/*
 * Reads the steady clock and turns per-frame calls into a rate, refreshed once a second or more
 * has passed.
 */
#include "platform/clock.h"

#include <chrono>

namespace platform {

uint64_t nowMicros() {
    using namespace std::chrono;
    return uint64_t(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

void countFrame(FrameRate& rate, uint64_t nowUs) {
    ++rate.frameCount;
    if (rate.windowStartMicros == 0) rate.windowStartMicros = nowUs;
    ++rate.framesInWindow;
    uint64_t span = nowUs - rate.windowStartMicros;
    if (span >= 1000000) {
        // Adding span / 2 rounds to nearest: 61 frames in 1016667 us give 60, not 59.
        rate.fps = int((uint64_t(rate.framesInWindow) * 1000000 + span / 2) / span);
        rate.framesInWindow = 0;
        rate.windowStartMicros = nowUs;
    }
}

} // namespace platform
