/*
 * Ages timed effects and drops finished ones: each advance takes the whole list out, runs the
 * steps, then puts the survivors back ahead of whatever those steps added.
 */
#include "platform/effect_group.h"

namespace platform {

void startEffectGroup(EffectGroup& group, uint64_t nowUs) {
    group.lastAdvanceMicros = nowUs;
    group.started = true;
}

void addEffect(EffectGroup& group, EffectStep step, std::string label, uint64_t nowUs) {
    group.effects.push_back({std::move(step), 0.0, std::move(label), nowUs});
}

void advanceEffects(EffectGroup& group, uint64_t nowUs) {
    if (!group.started) startEffectGroup(group, nowUs);
    const uint64_t previous = group.lastAdvanceMicros;
    double delta = double(nowUs - previous) / 1e6;
    group.lastAdvanceMicros = nowUs;
    // Steps may add effects: those go after the ones present now and start aging next time.
    std::vector<EffectGroup::Entry> current = std::move(group.effects);
    group.effects.clear();
    std::vector<EffectGroup::Entry> kept;
    kept.reserve(current.size());
    for (EffectGroup::Entry& e : current) {
        // With the previous advance at 1 s, an effect added at 9 s and now at 9.5 s, the age grows
        // by 0.5 s, not 8.5 s.
        const bool addedSincePrevious = e.addedAtUs > previous && e.addedAtUs <= nowUs;
        e.age += addedSincePrevious ? double(nowUs - e.addedAtUs) / 1e6 : delta;
        // Once aged, the entry counts as unstamped, so later advances use delta.
        e.addedAtUs = 0;
        if (e.age > 10.0) continue;
        if (e.step(e.age)) kept.push_back(std::move(e));
    }
    for (EffectGroup::Entry& e : group.effects) kept.push_back(std::move(e));
    group.effects = std::move(kept);
}

} // namespace platform
