// A scrollable, movable window that shows a tree of text rows, each row selectable. The program
// fills the items; the window is drawn with Dear ImGui in the frame that is being built.
#pragma once

#include "platform/platform.h"

#include <string>
#include <utility>
#include <vector>

namespace platform {

struct TreeItem {
    std::string label;
    int id = -1;       // reported when the row is clicked; -1: not selectable
    bool open = false; // shown unfolded when the window first draws it
    std::vector<TreeItem> children;
};

struct TreeWindow {
    std::string title;
    std::vector<TreeItem> items;
    float x = 0, y = 0, width = 260, height = 300; // placement when first drawn
    bool shown = true;
    int selected = -1;             // id of the selected row, -1 for none
    bool selectionChanged = false; // set by a click while drawing; the program clears it
    int uid = 0;                   // keeps ImGui ids apart from other windows
    int generation = 0;            // bump when the items are replaced: the window is placed anew
    // Where the selectable rows were drawn in the last frame (window pixels), for automation.
    std::vector<std::pair<int, Rect>> rowRects;
};

// Notes every label's characters for the font atlas (they show from the next frame on).
void noteTreeCharacters(Platform& p, const TreeWindow& window);

// Draws the window with the "gui" font, if shown. Call between update() and the next update().
void drawTreeWindow(Platform& p, TreeWindow& window);

} // namespace platform
