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
        std::string label;      // what the effect shows (a message's text), for inspection
        uint64_t addedAtUs = 0; // when it was added; 0 = unknown (aged from the previous advance)
    };
    std::vector<Entry> effects;
    uint64_t lastAdvanceMicros = 0; // 0: not started; the first advance then ages by nothing
    bool started = false;
};

// Starts the group's clock; effects added later are aged from the previous advance on.
void startEffectGroup(EffectGroup& group, uint64_t nowUs);
// nowUs is the time of adding. An effect added after the previous advance is first aged by the time
// since it was added, so one added right after a long modal dialog (an open or save outcome) is not
// aged by the whole time the dialog kept the loop waiting and retired before anyone sees it.
void addEffect(EffectGroup& group, EffectStep step, std::string label = {}, uint64_t nowUs = 0);
// Ages every effect by the real time since the previous advance (or since it was added, see above),
// calls each step in order, and removes those that return false or are older than 10 seconds
// (removed without a call).
void advanceEffects(EffectGroup& group, uint64_t nowUs);

} // namespace platform
