// The text area's room beside the panels and its scrolling.
#include "platform/text_area.h"

#include <gtest/gtest.h>

namespace {

using platform::Rect;

// The comparisons are strict, so rectangles that only share an edge do not overlap, such as one
// ending at x = 10 and one starting there.
bool overlaps(const Rect& a, const Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

TEST(TextArea, FreeRectAvoidsEveryPanel) {
    const Rect window{0, 0, 800, 600};
    const Rect input{4, 4, 230, 130}, preview{290, 4, 220, 150}, output{560, 4, 236, 80},
        mainPanel{590, 330, 206, 266};
    struct Case {
        const char* what;
        std::vector<Rect> panels;
        // A lower bound, not the exact area: with main and output shown, the strip from x = 4 to
        // 560 holds 556 * 592 = 329152, which leaves slack for a gap.
        float minArea;
    } cases[] = {
        {"no panel", {}, 792 * 592},
        {"main and output (start)", {mainPanel, output}, 300000},
        {"every panel", {input, preview, output, mainPanel}, 200000},
        {"a panel dragged to the middle", {{300, 250, 200, 100}}, 150000},
        {"a panel over the whole window", {{0, 0, 800, 600}}, 0},
    };
    for (const Case& c : cases) {
        const Rect r = platform::freeRect(window, c.panels, 4);
        EXPECT_GE(r.w * r.h, c.minArea) << c.what;
        // An empty result is accepted here, as when a panel covers the window, but the bounds
        // below still apply to it.
        for (const Rect& p : c.panels)
            if (r.w > 0 && r.h > 0) {
                EXPECT_FALSE(overlaps(r, p)) << c.what;
            }
        EXPECT_GE(r.x, 4);
        EXPECT_GE(r.y, 4);
        EXPECT_LE(r.x + r.w, 796);
        EXPECT_LE(r.y + r.h, 596);
    }
}

TEST(TextArea, WheelScrollsBackToTheFirstLineAndNewLinesKeepTheReadersPlace) {
    platform::TextArea area;
    for (int i = 0; i < 916; ++i) platform::appendLine(area, "line " + std::to_string(i));
    area.visibleLines = 30;
    // 916 lines less 30 visible. The scroll counts lines back from the newest, and one wheel step
    // is 3 lines, hence 883 next.
    EXPECT_EQ(platform::firstVisibleLine(area, 30), 886u) << "newest lines first";
    platform::scrollTextArea(area, -1); // wheel away from the user: older lines
    EXPECT_EQ(platform::firstVisibleLine(area, 30), 883u);
    platform::scrollTextArea(area, -1000);
    EXPECT_EQ(platform::firstVisibleLine(area, 30), 0u) << "stops at the first line";
    platform::appendLine(area, "new");
    EXPECT_EQ(platform::firstVisibleLine(area, 30), 0u) << "a reader scrolled back stays put";
    platform::scrollTextArea(area, 1000);
    EXPECT_EQ(platform::firstVisibleLine(area, 30), 887u);
    // A bigger window shows more: the scroll stays within range.
    area.scroll = 900;
    // This call itself cuts scroll from 900 to 917 - 100 = 817 and stores it, so the check of the
    // field has to come after.
    EXPECT_EQ(platform::firstVisibleLine(area, 100), 0u);
    EXPECT_EQ(area.scroll, 817);
    platform::clearText(area);
    EXPECT_EQ(area.scroll, 0);
    // With no lines, 0 - 30 must give 0 and not a wrapped index.
    EXPECT_EQ(platform::firstVisibleLine(area, 30), 0u);
}

} // namespace
