// The turntable turns by time, not by frames.
#include "app/view_controls.h"

#include <gtest/gtest.h>

namespace {

TEST(Turntable, SameTurnPerSecondAtAnyFrameRate) {
    // Sixty steps of 0.0117453292519943296 come to about 0.70472 per second, so three calls with
    // 1/3 s must add up to the same angle as 144 calls with 1/144 s.
    const double perSecond = 60 * (0.01 + 0.0017453292519943296);
    for (int fps : {3, 30, 60, 144}) {
        double angle = 0;
        for (int i = 0; i < fps; ++i) angle += app::turntableStep(1.0 / fps);
        EXPECT_NEAR(angle, perSecond, 1e-9) << fps << " fps";
    }
    EXPECT_NEAR(app::turntableStep(1.0 / 60), 0.0117453292519943296, 1e-15) << "the step per 1/60 s";
    EXPECT_DOUBLE_EQ(app::turntableStep(30.0), perSecond) << "a long dialog turns as one second";
    EXPECT_DOUBLE_EQ(app::turntableStep(-1.0), 0.0);
}

} // namespace
