#pragma once
// Playing animations in the preview: the state of the player (which animation, the time, playing
// or paused, looping) and its panel: a list to choose the animation, a play/pause button, a loop
// check box and a time slider.
#include "app/message_catalogue.h"
#include "platform/platform.h"

#include <cstdint>
#include <string>
#include <vector>

namespace app {

struct PlayerState {
    int animation = 0;
    double timeMs = 0.0;
    bool playing = true;
    bool loop = true;
};

// Moves the time on by dtMs while playing. At the end a looping player starts over (the time
// wraps around the duration); otherwise it stops on the last pose. A duration of 0 holds time 0.
void advancePlayer(PlayerState& state, double durationMs, double dtMs);

// At most this many animations are listed for choosing (the outline lists them all).
inline constexpr size_t kMaxListedAnimations = 16;

// The panel for the given animation names (bottom left of the window), hidden until shown.
platform::PanelHandle buildPlayerPanel(platform::Platform& p, const MessageCatalogue& texts,
                                       const std::vector<std::string>& names, const PlayerState& state,
                                       double durationMs);

// One frame of the panel: the user's choices go into state (a new animation starts at 0, play at
// the end of a non-looping animation starts over, a moved slider sets the time), then the time
// moves on by dtMs and the widgets show the state. durationOf gives each animation's length.
void updatePlayerPanel(platform::Panel& panel, const MessageCatalogue& texts, PlayerState& state,
                       const std::vector<double>& durations, double dtMs);

// "0.50 / 2.00 s"
std::string playerTimeText(double timeMs, double durationMs);

} // namespace app
