/*
 * Runs the status strip and the log and listing windows it controls. Each frame updateOutcomeStrip
 * acts on the button clicks, and drawOutcomeStrip derives the strip's text, colours and button
 * states afresh from the outcomes and the listing. postMessage feeds them: it translates an
 * outcome's parts, records it, prints its line and opens the log unless it was a success. Both
 * windows take their place from freeViewRect when they are shown through showLog and showListing.
 */
#include "app/outcome_strip.h"

#include "app/main_scene.h"
#include "app/ui_text.h"
#include "platform/text_area.h"

#include <algorithm>

namespace app {

using namespace platform;

namespace {

const Rgba8 kNeutral{30, 30, 30, 235};

// The log takes the bottom of the free room, the listing a column above it: both stay clear of
// the middle of the view, where a model is shown.
constexpr float kLogHeight = 150, kLogWidth = 480, kListingWidth = 320;

Rgba8 stripColour(OutcomeKind kind, double opacity) {
    const Rgba8 full = kind == OutcomeKind::error     ? Rgba8{130, 28, 28, 235}
                       : kind == OutcomeKind::warning ? Rgba8{120, 84, 16, 235}
                                                      : Rgba8{28, 96, 44, 235};
    // Opacity 0 gives the neutral colour and 1 the full one: an error's red at 0.5 is 30 + (130 -
    // 30) * 0.5 = 80. Alpha stays at 235, so the strip itself never fades, only its tint.
    auto mix = [opacity](uint8_t a, uint8_t b) {
        return uint8_t(double(a) + (double(b) - double(a)) * opacity);
    };
    return {mix(kNeutral.r, full.r), mix(kNeutral.g, full.g), mix(kNeutral.b, full.b), 235};
}

void ensureButtons(StatusStrip& strip, const MessageCatalogue& texts) {
    // The buttons are made once and keep this order, which the indexed captions below rely on.
    if (!strip.buttons.empty()) return;
    for (const char* name : {"bt_listing", "bt_log", "bt_dismiss"}) {
        StripButton b;
        b.name = name;
        strip.buttons.push_back(b);
    }
    strip.buttons[0].caption = tr(texts, kListingButton);
    strip.buttons[1].caption = tr(texts, kLogButton);
    strip.buttons[2].caption = tr(texts, kDismissCaption);
}

} // namespace

Rect freeViewRect(App& app, const Data& data) {
    Platform& p = app.platform;
    std::vector<Rect> obstacles;
    for (const PanelHandle& panel : data.guis)
        if (panel && panel->shown) obstacles.push_back(panelRect(p, *panel));
    const float W = float(clientWidth(p)), H = float(clientHeight(p));
    return freeRect({0, 0, W, H - statusStripHeight(p)}, obstacles, 4);
}

void showLog(App& app, Data& data) {
    LineWindow& log = data.outcomes.log;
    // Cleared before the early return, so a log that is already open also counts as read.
    data.outcomes.unseenFailures = 0;
    if (log.shown) return;
    const Rect room = freeViewRect(app, data);
    const float w = std::max(200.0f, std::min(room.w, kLogWidth)),
                h = std::max(100.0f, std::min(room.h, kLogHeight));
    // Sits at the bottom of the room: with room.y 40 and room.h 600, h is 150 and the top is at
    // 490. When the room is lower than the 100 pixel minimum, the outer max keeps the top at
    // room.y and the window runs over the bottom instead.
    log.place = {room.x, std::max(room.y, room.y + room.h - h), w, h};
    log.title = tr(*app.texts, kLogTitle);
    log.wrap = true;
    log.uid = 1;
    log.shown = true;
    log.placeAgain = true;
}

void showListing(App& app, Data& data, const std::string& fileName, std::vector<std::string> lines) {
    Listing& l = data.listing;
    l.fileName = fileName;
    l.lines = std::move(lines);
    l.window.title = trf(*app.texts, kListingTitleFormat, {fileName, std::to_string(l.lines.size())});
    l.window.uid = 2;
    l.window.wrap = false;
    l.window.followNewest = false;
    l.window.linesSeen = 0;
    const Rect room = freeViewRect(app, data);
    // Leaves the log's height and an 8 pixel gap below: a room 600 high gives a listing of 442.
    const float h = std::max(120.0f, room.h - kLogHeight - 8);
    l.window.place = {room.x, room.y, std::max(200.0f, std::min(room.w, kListingWidth)), h};
    l.window.placeAgain = true;
    l.window.shown = true;
    l.window.requestScrollY = 0;
}

void updateOutcomeStrip(App& app, Data& data) {
    Outcomes& o = data.outcomes;
    ensureButtons(o.strip, *app.texts);
    beginStripReports(o.strip);
    if (stripButtonPushed(o.strip, "bt_log")) {
        if (o.log.shown)
            o.log.shown = false;
        else
            showLog(app, data);
    }
    if (stripButtonPushed(o.strip, "bt_listing") && !data.listing.lines.empty()) {
        data.listing.window.shown = !data.listing.window.shown;
        data.listing.window.placeAgain = data.listing.window.shown;
    }
    // Only hides the outcome; it stays in the history.
    if (stripButtonPushed(o.strip, "bt_dismiss")) o.showing = false;
    // Failures that arrive while the log is open are not counted as unseen.
    if (o.log.shown) o.unseenFailures = 0;
}

void drawOutcomeStrip(App& app, Data& data) {
    Outcomes& o = data.outcomes;
    ensureButtons(o.strip, *app.texts);
    const StripView view = stripView(o, nowMicros());
    o.strip.text = view.text;
    o.strip.background = view.text.empty() ? kNeutral : stripColour(view.kind, view.opacity);
    o.strip.textColour = {255, 255, 255, uint8_t(255 * std::clamp(view.opacity, 0.0, 1.0))};
    // The lookups are dereferenced unchecked, so ensureButtons has to run first and the names must
    // match the ones it creates.
    findStripButton(o.strip, "bt_listing")->shown = !data.listing.lines.empty();
    findStripButton(o.strip, "bt_dismiss")->shown = !view.text.empty() && view.kind != OutcomeKind::success;
    findStripButton(o.strip, "bt_log")->caption =
        o.unseenFailures > 0 ? trf(*app.texts, kLogButtonWithFailures, {std::to_string(o.unseenFailures)})
                             : tr(*app.texts, kLogButton);
    drawStatusStrip(app.platform, o.strip);
    drawLineWindow(app.platform, o.log, app.platform.textArea.lines);
    drawLineWindow(app.platform, data.listing.window, data.listing.lines);
}

void postMessage(App& app, Data& data, const std::string& text, const std::string& subject,
                 const std::string& detail) {
    // The kind comes from the fixed text; the strip and the log show it in the window's language.
    const MessageCatalogue& texts = *app.texts;
    Outcome outcome{tr(texts, text), subject, translateReason(texts, detail), outcomeKind(text), nowMicros()};
    // Read before outcome is moved from in the next statement.
    const bool loud = outcome.kind != OutcomeKind::success;
    // Has to come before showLog: addOutcome raises unseenFailures for an error, and showLog then
    // sets it back to 0 because the user sees the line.
    printLine(app.platform, addOutcome(data.outcomes, std::move(outcome)));
    // Warnings and failures are worth a look: the log opens with them.
    if (loud) showLog(app, data);
}

} // namespace app
