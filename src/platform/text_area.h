// The on-screen text area: lines printed by the program, drawn over the 3D view in the largest
// free part of the window that no shown panel covers, newest lines last. The wheel over the drawn
// lines scrolls back to older ones.
#pragma once

#include "platform/gui.h"

#include <string>
#include <vector>

namespace platform {

struct TextArea {
    std::vector<std::string> lines;
    int scroll = 0; // lines scrolled back from the newest; 0 follows new lines
    // Set when the area is drawn: the rectangle its lines covered (for the wheel) and how many
    // lines fitted.
    Rect drawn;
    int visibleLines = 0;
};

inline void clearText(TextArea& area) {
    area.lines.clear();
    area.scroll = 0;
}

// Adds a line; a reader who scrolled back keeps seeing the same lines.
void appendLine(TextArea& area, const std::string& line);

// Wheel steps over the area: positive (towards the user) goes to newer lines, three per step.
void scrollTextArea(TextArea& area, int wheelSteps);

// The index of the first line to draw when `fit` lines fit, and the scroll kept within range.
size_t firstVisibleLine(TextArea& area, int fit);

// The largest rectangle of the window (inset by margin) left free by the obstacles, found by
// cutting the window, obstacle after obstacle, to the biggest of the four sides of each one that
// still overlaps. Empty (w or h 0) when nothing is left.
Rect freeRect(Rect window, const std::vector<Rect>& obstacles, float margin);

} // namespace platform
