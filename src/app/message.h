// Status messages: a text that comes up near the top of the window, rises 20 pixels per second,
// fades in over the first second and out over the fifth, and is gone after five seconds.
#pragma once

#include "platform/effect_group.h"
#include "platform/fonts.h"

#include <functional>
#include <string>

namespace app {

struct Message {
    std::string text;
    int32_t baseY = 100;
};

// What one step draws at age t (seconds).
struct MessageFrame {
    double opacity = 0;  // t for t < 1, 5 - t for t > 4, else 1
    int32_t y = 0;       // top of the white text: baseY - floor(20 t)
    int32_t shadowY = 0; // top of the black shadow: y + 2
    bool stays = false;  // true while t < 5
};
MessageFrame messageFrame(const Message& m, double t);

// Draws one text horizontally centred in the window with the "Small" font, its top at top.
using MessageDrawer = std::function<void(const std::string& text, int32_t top, platform::Rgba8 color)>;

// One step of a message: draws the shadow, then the text, and says whether it stays.
bool stepMessage(const Message& m, double t, const MessageDrawer& draw);

// Adds a message to the group; the group owns it from then on. nowUs is the time of adding (0 when
// unknown): a message added after a modal dialog is aged from then, not from before the dialog.
void addMessage(platform::EffectGroup& group, const std::string& text, MessageDrawer draw,
                uint64_t nowUs = 0);

} // namespace app
