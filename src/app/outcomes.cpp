/*
 * Keeps the outcome history and works out what the strip shows at a given time. addOutcome appends
 * and makes the newest entry the shown one; stripView and nextStripChange both look only at that
 * entry and must agree on the fade times. Errors and warnings do not depend on time.
 */
#include "app/outcomes.h"

#include "app/ui_text.h"

#include <ctime>

namespace app {

OutcomeKind outcomeKind(const std::string& text) {
    // Compares the untranslated text exactly, so a failure text missing here would count as a
    // success.
    if (text == kMsgFailed || text == kMsgOpenFailed || text == kMsgLoadFailed) return OutcomeKind::error;
    if (text == kMsgShownWithWarnings || text == kMsgWrittenWithWarnings) return OutcomeKind::warning;
    return OutcomeKind::success;
}

static std::string clockTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

static std::string stripText(const Outcome& o) {
    std::string text = o.text;
    if (!o.subject.empty()) text += "  " + o.subject;
    if (!o.detail.empty()) text += ": " + o.detail;
    return text;
}

std::string addOutcome(Outcomes& outcomes, Outcome outcome) {
    std::string line = clockTime() + "  " + stripText(outcome);
    if (outcome.kind == OutcomeKind::error) ++outcomes.unseenFailures;
    outcomes.history.push_back(std::move(outcome));
    outcomes.showing = true;
    return line;
}

StripView stripView(const Outcomes& outcomes, uint64_t nowMicros) {
    StripView v;
    if (!outcomes.showing || outcomes.history.empty()) return v;
    const Outcome& o = outcomes.history.back();
    v.kind = o.kind;
    v.opacity = 1.0;
    if (o.kind == OutcomeKind::success) {
        // The difference is unsigned, so a time before atMicros is taken as age 0 instead of
        // wrapping.
        const double age = nowMicros > o.atMicros ? double(nowMicros - o.atMicros) * 1e-6 : 0.0;
        if (age >= kSuccessShownSeconds + 1.0) return StripView{};
        // At age 4.25 the opacity is 4 + 1 - 4.25 = 0.75.
        if (age > kSuccessShownSeconds) v.opacity = kSuccessShownSeconds + 1.0 - age;
    }
    v.text = stripText(o);
    return v;
}

uint64_t nextStripChange(const Outcomes& outcomes, uint64_t nowMicros) {
    if (!outcomes.showing || outcomes.history.empty()) return 0;
    const Outcome& o = outcomes.history.back();
    if (o.kind != OutcomeKind::success) return 0;
    const uint64_t fadeFrom = o.atMicros + uint64_t(kSuccessShownSeconds * 1e6), gone = fadeFrom + 1'000'000;
    if (nowMicros < fadeFrom) return fadeFrom;
    // The extra 50 ms leave time for a last frame that draws the strip empty.
    return nowMicros < gone + 50'000 ? nowMicros : 0; // every frame while it fades
}

} // namespace app
