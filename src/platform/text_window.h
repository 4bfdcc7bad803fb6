// A window of read-only text over everything else, with a scroll bar and a close button: the
// help shown in the program itself.
#pragma once

#include "platform/platform.h"

#include <string>

namespace platform {

struct TextWindow {
    std::string title; // ASCII, or characters the atlas already holds
    std::string text;
    bool shown = false;
    bool justShown = false;    // set by the caller when it shows the window: placed and focused
    float scrollY = 0;         // where the text is scrolled to, as drawn last
    float maxScrollY = 0;      // how far it can scroll
    float requestScrollY = -1; // >= 0: scroll there at the next draw (keys, tests)
    bool hovered = false;      // the cursor is over it (the wheel scrolls it, not the view)
};

// Draws the window in the current frame when shown: centred, 80 % of the window's size at
// first, resizable and movable; its close button hides it.
void drawTextWindow(Platform& p, TextWindow& window);

} // namespace platform
