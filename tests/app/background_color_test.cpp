/*
 * Checks that a background colour converts between 8-bit channels and the renderer's floats in
 * both directions.
 */
#include "app/background_color.h"

#include <gtest/gtest.h>

TEST(BackgroundColor, BytesToTheRendererAndBack) {
    view::Renderer3D renderer; // state only; no GL needed
    app::applyBackground({255, 128, 0, 255}, renderer);
    EXPECT_EQ(renderer.background().r, 1.0f);
    EXPECT_NEAR(renderer.background().g, 128 / 255.0f, 1e-6f);
    EXPECT_EQ(app::backgroundColor8(renderer).g, 128);
    // Out-of-range renderer values come back clamped.
    renderer.setBackground({-0.5f, 2.0f, 0.5f, 1.0f});
    // Blue shows the rounding: 0.5 * 255 = 127.5 becomes 128, not 127.
    const platform::Color8 c = app::backgroundColor8(renderer);
    EXPECT_EQ(c.r, 0);
    EXPECT_EQ(c.g, 255);
    EXPECT_EQ(c.b, 128);
}
