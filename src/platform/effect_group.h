// A group of time-based effects: each is a step function called once per advance with its age in
// seconds; it stays while the function returns true. Effects run in the order they were added.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

using EffectStep = std::function<bool(double ageSeconds)>;

struct EffectGroup {
    struct Entry {
        EffectStep step;
        double age = 0.0;
        std::string label; // what the effect shows (a message's text), for inspection
    };
    std::vector<Entry> effects;
    uint64_t lastAdvanceMicros = 0; // 0: not started; the first advance then ages by nothing
    bool started = false;
};

// Starts the group's clock; effects added later are aged from the previous advance on.
void startEffectGroup(EffectGroup& group, uint64_t nowUs);
void addEffect(EffectGroup& group, EffectStep step, std::string label = {});
// Ages every effect by the real time since the previous advance, calls each step in order, and
// removes those that return false or are older than 10 seconds (removed without a call).
void advanceEffects(EffectGroup& group, uint64_t nowUs);

} // namespace platform
