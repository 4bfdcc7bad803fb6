// Outcomes of opens and saves: the last one in the status strip at the bottom of the window, and
// every one since the window opened, with the warnings and reasons printed for them, in the log.
// An error or a warning stays in the strip until the next outcome replaces it or the user
// dismisses it; a success fades after a few seconds.
#pragma once

#include "platform/line_window.h"
#include "platform/status_strip.h"

#include <cstdint>
#include <string>
#include <vector>

namespace app {

enum class OutcomeKind { success, warning, error };

struct Outcome {
    std::string text;    // the fixed outcome text ("表示しました", ...)
    std::string subject; // the file it is about ("" when none)
    std::string detail;  // the reason of a failure ("" when none)
    OutcomeKind kind = OutcomeKind::success;
    uint64_t atMicros = 0;
};

struct Outcomes {
    std::vector<Outcome> history; // every outcome since the window opened, in order
    bool showing = false;         // the strip shows history.back()
    int unseenFailures = 0;       // failures since the log was last opened
    platform::StatusStrip strip;
    platform::LineWindow log; // its lines are the platform's text area (printLine)
};

// A bundle's listing, in a window of its own that can be hidden and scrolled.
struct Listing {
    std::string fileName;           // the listed bundle's name
    std::vector<std::string> lines; // as the listing printed them
    platform::LineWindow window;
};

// Seconds a success stays in the strip at full strength, then fades out over one more.
inline constexpr double kSuccessShownSeconds = 4.0;

// The kind of a fixed outcome text: the failure texts are errors, the "(警告があります)" ones
// warnings, the rest successes.
OutcomeKind outcomeKind(const std::string& text);

// Adds an outcome, which the strip shows from now on; returns the log's line for it: the time,
// the text, the file and the detail.
std::string addOutcome(Outcomes& outcomes, Outcome outcome);

// What the strip shows at `nowMicros`: the text, or "" once a success has faded or the outcome was
// dismissed; `opacity` 0..1 for the fade.
struct StripView {
    std::string text;
    OutcomeKind kind = OutcomeKind::success;
    double opacity = 0;
};
StripView stripView(const Outcomes& outcomes, uint64_t nowMicros);

// When the strip next changes by itself (a success starting or going on to fade); 0 for never.
uint64_t nextStripChange(const Outcomes& outcomes, uint64_t nowMicros);

} // namespace app
