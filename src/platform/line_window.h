// A movable, resizable window of text lines with a close box: the log of outcomes and warnings,
// and a bundle's listing. Long lines wrap at the window's width or scroll sideways; the lines are
// drawn as they are (a listing's lines unchanged), with the "text" font, which holds Japanese.
#pragma once

#include "platform/platform.h"

#include <string>
#include <vector>

namespace platform {

struct LineWindow {
    std::string title;      // the characters are noted for the atlas when drawn
    int uid = 0;            // keeps ImGui ids apart from other windows
    bool shown = false;     // the close box hides it
    bool wrap = false;      // wrap long lines; otherwise a horizontal scroll bar
    bool placeAgain = true; // put it at `place` at the next draw (when shown anew)
    Rect place{4, 4, 360, 240};
    bool followNewest = true; // scrolled to the last line when lines are added
    size_t linesSeen = 0;     // lines drawn last time, to notice new ones
    // Set when drawn: where the window is, whether the cursor is over it (the wheel scrolls its
    // lines, not the camera), and its scroll state.
    Rect drawn;
    bool hovered = false;
    float scrollY = 0, maxScrollY = 0, scrollX = 0, maxScrollX = 0;
    float requestScrollY = -1; // >= 0: scroll there at the next draw (keys, tests)
};

// Draws the window in the current frame when shown. Lines are UTF-8; their characters are noted for
// the atlas (new ones show from the next frame on).
void drawLineWindow(Platform& p, LineWindow& window, const std::vector<std::string>& lines);

} // namespace platform
