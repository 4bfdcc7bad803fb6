// Where the time of each frame goes, from one present to the next: waiting for a reason to draw,
// reading events, the application's update, uploads to the GPU, drawing, and presenting. The
// frame loop marks the end of each phase; the record of the last presented frame is kept so a
// slow frame can say what it was doing (the benchmark prints it; VARNHOLT_FRAME_LOG=<ms> prints
// every frame slower than that on stderr).
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace platform {

enum class FramePhase : int { wait, events, update, uploads, draw, present, count };

struct FramePhases {
    std::array<uint64_t, size_t(FramePhase::count)> micros{}; // per phase
    // CPU time the frame thread used in the frame: far below the phases' sum, the thread was
    // waiting for the GL's threads or for a core (other programs).
    uint64_t cpuMicros = 0;
    uint64_t total() const;
    uint64_t of(FramePhase phase) const { return micros[size_t(phase)]; }
};

struct FrameTiming {
    FramePhases current; // the frame being made
    FramePhases last;    // the last frame presented
    uint64_t markMicros = 0;
    uint64_t cpuMarkMicros = 0;  // the frame thread's CPU time when the frame began
    uint64_t logAboveMicros = 0; // 0: no log
};

// The time since the previous mark goes to `phase`.
void markPhase(FrameTiming& timing, FramePhase phase, uint64_t nowMicros);
// Moves `micros` (measured inside another phase, such as uploads inside drawing) from one phase
// to another.
void movePhaseTime(FrameTiming& timing, FramePhase from, FramePhase to, uint64_t micros);
// The frame was presented: it becomes `last`, and a new one begins.
void finishFrameTiming(FrameTiming& timing);

// "events 1 ms, update 3 ms, ..." for the phases that took any time, longest first.
std::string describeFramePhases(const FramePhases& phases);

} // namespace platform
