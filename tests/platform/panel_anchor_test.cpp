// Panels keep their distance to the corner they sit in when the window is resized.
#include "platform/gui.h"

#include <gtest/gtest.h>

namespace {

using platform::Panel;

TEST(PanelAnchor, ResizeKeepsTheDistanceToTheNearestCorner) {
    struct Case {
        const char* what;
        float x, y;       // in an 800 x 600 window, panel 200 x 100
        float newX, newY; // after resizing to 1000 x 700
    } cases[] = {
        {"top left", 4, 4, 4, 4},        {"top right", 596, 4, 796, 4},  {"bottom right", 596, 496, 796, 596},
        {"bottom left", 4, 496, 4, 596}, {"top centre", 300, 4, 400, 4},
    };
    for (const Case& c : cases) {
        Panel p;
        p.x = c.x;
        p.y = c.y;
        platform::followWindowSize(p, 200, 100, 800, 600); // first sight: anchored, not moved
        EXPECT_FLOAT_EQ(p.x, c.x) << c.what;
        platform::followWindowSize(p, 200, 100, 1000, 700);
        EXPECT_FLOAT_EQ(p.x, c.newX) << c.what;
        EXPECT_FLOAT_EQ(p.y, c.newY) << c.what;
        platform::followWindowSize(p, 200, 100, 800, 600); // and back
        EXPECT_FLOAT_EQ(p.x, c.x) << c.what;
        EXPECT_FLOAT_EQ(p.y, c.y) << c.what;
    }
}

TEST(PanelAnchor, AShrunkWindowKeepsTheTitleBarReachable) {
    Panel p;
    p.x = 596;
    p.y = 496;
    platform::followWindowSize(p, 200, 100, 800, 600);
    platform::followWindowSize(p, 200, 100, 150, 120); // smaller than the panel
    EXPECT_GE(p.x, 40.0f - 200.0f);
    EXPECT_LE(p.x, 150.0f - 40.0f);
    EXPECT_GE(p.y, 0.0f);
    EXPECT_LE(p.y, 120.0f - 20.0f);
}

} // namespace
