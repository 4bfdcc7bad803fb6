// Monotonic clocks for the frame loop, the scene fades and the message ages.
#pragma once

#include <cstdint>

namespace platform {

// Microseconds since an arbitrary fixed point (steady clock).
uint64_t nowMicros();
inline uint64_t nowMillis() {
    return nowMicros() / 1000;
}

// Frames per second measured over whole seconds, and the number of frame updates since start.
struct FrameRate {
    uint64_t frameCount = 0;
    int fps = 0;
    uint64_t windowStartMicros = 0;
    int framesInWindow = 0;
};

// Called once per frame update with the current time.
void countFrame(FrameRate& rate, uint64_t nowUs);

} // namespace platform
