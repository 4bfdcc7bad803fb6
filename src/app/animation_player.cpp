/*
 * Keeps an animation clock and its control panel in step. The panel is built from a PlayerState;
 * each later frame first takes the user's input from the widgets into that state, then moves the
 * clock and writes the result back. Building and updating meet only through the widget names, so a
 * name changed in one place must change in the other.
 */
#include "app/animation_player.h"

#include "app/ui_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace app {

using namespace platform;

void advancePlayer(PlayerState& state, double durationMs, double dtMs) {
    // Written as a negated comparison so that a NaN duration also ends here and never reaches
    // fmod.
    if (!(durationMs > 0.0)) {
        state.timeMs = 0.0;
        return;
    }
    if (!state.playing || !(dtMs > 0.0)) return;
    state.timeMs += dtMs;
    if (state.timeMs < durationMs) return;
    if (state.loop) {
        // The remainder keeps the overshoot, even across several loops: 4500 ms in a 2000 ms
        // animation becomes 500.
        state.timeMs = std::fmod(state.timeMs, durationMs);
    } else {
        state.timeMs = durationMs;
        state.playing = false;
    }
}

std::string playerTimeText(double timeMs, double durationMs) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f / %.2f s", timeMs / 1000.0, durationMs / 1000.0);
    return text;
}

PanelHandle buildPlayerPanel(Platform& p, const MessageCatalogue& texts,
                             const std::vector<std::string>& names, const PlayerState& state,
                             double durationMs) {
    PanelHandle panel = createPanel(p, tr(texts, kPlayerTitle));
    std::vector<std::string> items;
    for (size_t i = 0; i < names.size() && i < kMaxListedAnimations; ++i)
        items.push_back(names[i].empty() ? tr(texts, kNoId) : names[i]);
    for (const std::string& item : items) noteCharacters(p.fonts, item);
    addRadioButton(*panel, "rb_animation", items, std::clamp(state.animation, 0, int(items.size()) - 1),
                   true);
    addButton(*panel, "bt_play", tr(texts, state.playing ? kPauseCaption : kPlayCaption));
    addCheckBox(*panel, "cb_loop", {tr(texts, kLoopCaption)},
                state.loop ? std::vector<int>{0} : std::vector<int>{}, true);
    // The range is at least 1 ms wide, so an animation of length 0 does not give an empty slider.
    addSlider(*panel, "sl_time", 0.0, std::max(durationMs, 1.0), state.timeMs);
    addText(*panel, "tx_time", playerTimeText(state.timeMs, durationMs), true);
    Rect r = panelRect(p, *panel);
    movePanel(*panel, 4, float(clientHeight(p)) - r.h - 4);
    return panel;
}

void updatePlayerPanel(Panel& panel, const MessageCatalogue& texts, PlayerState& state,
                       const std::vector<double>& durations, double dtMs) {
    if (durations.empty()) return;
    if (widgetChanged(panel, "rb_animation")) {
        int chosen = selectedIndex(panel, "rb_animation");
        // Choosing the current animation again leaves its time alone.
        if (chosen >= 0 && size_t(chosen) < durations.size() && chosen != state.animation) {
            state.animation = chosen;
            state.timeMs = 0.0;
        }
    }
    state.animation = std::clamp(state.animation, 0, int(durations.size()) - 1);
    const double duration = durations[size_t(state.animation)];
    if (widgetChanged(panel, "cb_loop")) state.loop = itemChecked(panel, "cb_loop");
    if (buttonPushed(panel, "bt_play")) {
        // Without this rewind, advancePlayer would stop a non-looping animation again in this same
        // frame.
        if (!state.playing && state.timeMs >= duration) state.timeMs = 0.0;
        state.playing = !state.playing;
    }
    bool dragged = widgetChanged(panel, "sl_time");
    // A dragged time replaces the clock step for this frame, so dtMs is not added on top of it.
    if (dragged) {
        if (const Widget* w = findWidget(panel, "sl_time"))
            state.timeMs = std::clamp(w->value, 0.0, duration);
    } else {
        advancePlayer(state, duration, dtMs);
    }
    if (Widget* w = findWidget(panel, "sl_time")) {
        w->maximum = std::max(duration, 1.0);
        w->value = state.timeMs;
    }
    if (Widget* w = findWidget(panel, "bt_play"))
        w->caption = tr(texts, state.playing ? kPauseCaption : kPlayCaption);
    setText(panel, "tx_time", playerTimeText(state.timeMs, duration));
}

} // namespace app
