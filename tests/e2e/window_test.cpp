// The window itself: title, size, frame and drops. Also run under xvfb-run in a real X server.
#include "e2e_support.h"

#include "platform/status_strip.h"

#include "app/ui_text.h"

namespace {

class Window : public e2e::AppTest {};

TEST_F(Window, TitleSizeResizableAndDropsAccepted) {
    frames(1);
    SDL_Window* w = app->platform.window;
    EXPECT_STREQ(SDL_GetWindowTitle(w), "試験運用版 Varnholt β3");
    int cw = 0, ch = 0;
    SDL_GetWindowSize(w, &cw, &ch);
    EXPECT_EQ(cw, 800);
    EXPECT_EQ(ch, 600);
    EXPECT_TRUE(SDL_GetWindowFlags(w) & SDL_WINDOW_RESIZABLE);
    EXPECT_EQ(SDL_EventState(SDL_DROPFILE, SDL_QUERY), SDL_ENABLE);
    RecordProperty("atlas_build_us", std::to_string(app->platform.lastAtlasBuildMicros));
    std::printf("font atlas build: %.1f ms\n", double(app->platform.lastAtlasBuildMicros) / 1000.0);
    runUntilMainActive();
    frames(2);
    platform::Image img = shot("window_main_scene");
    EXPECT_NE(e2e::luminance(platform::pixelAt(img, 790, 590)),
              e2e::luminance(platform::pixelAt(img, 20, 300)));
}

TEST_F(Window, PanelsKeepTheirCornersOnResizeAndDragByTheirTitleBars) {
    runUntilMainActive();
    frames(2);
    platform::Panel& mainPanel = panel(0);
    platform::Panel& output = panel(3);
    SDL_SetWindowSize(app->platform.window, 1000, 700);
    frames(3);
    ASSERT_EQ(platform::clientWidth(app->platform), 1000);
    platform::Rect r = platform::panelRect(app->platform, mainPanel);
    EXPECT_FLOAT_EQ(r.x, 1000 - r.w - 4) << "bottom right stays bottom right";
    EXPECT_FLOAT_EQ(r.y, 700 - r.h - 4 - platform::statusStripHeight(app->platform)) << "above the strip";
    platform::Rect o = platform::panelRect(app->platform, output);
    EXPECT_FLOAT_EQ(o.x, 1000 - o.w - 4);
    EXPECT_FLOAT_EQ(o.y, 4);
    platform::Image img = shot("window_resized_panels_in_corners");
    // The offscreen driver keeps its first surface size; the picture is checked in a real X server.
    if (std::string(SDL_GetCurrentVideoDriver()) != "offscreen") {
        ASSERT_EQ(img.width, 1000);
        EXPECT_TRUE(e2e::panelDrawnAt(img, r));
        EXPECT_TRUE(e2e::panelDrawnAt(img, o));
    }

    // Drag the output panel by its title bar to the bottom left; it then keeps that corner.
    const int gx = int(o.x + 20), gy = int(o.y + 8);
    moveMouse(gx, gy);
    frames(1);
    mouseButton(gx, gy, SDL_BUTTON_LEFT, true);
    frames(1);
    for (int step = 1; step <= 4; ++step) {
        moveMouse(gx - step * 200, gy + step * 130);
        frames(1);
    }
    mouseButton(gx - 800, gy + 520, SDL_BUTTON_LEFT, false);
    frames(2);
    EXPECT_NEAR(output.x, o.x - 800, 2);
    EXPECT_NEAR(output.y, o.y + 520, 2);
    EXPECT_EQ(output.anchorX, platform::AnchorX::left);
    EXPECT_EQ(output.anchorY, platform::AnchorY::bottom);
    const float bottomGap = 700 - (output.y + o.h);
    SDL_SetWindowSize(app->platform.window, 800, 600);
    frames(3);
    EXPECT_NEAR(600 - (output.y + o.h), bottomGap, 1) << "the dragged panel keeps its bottom distance";
    shot("window_dragged_panel_back_to_800x600");
}

// The program's loop waits in the event queue while nothing changes: an idle window with the
// model shown draws no frame in a second; with the turntable on it draws all the time; input
// wakes it.
TEST_F(Window, IdleWindowDrawsNothingUntilSomethingMoves) {
    runUntilMainActive();
    drop({std::string(VARNHOLT_SOURCE_DIR) + "/samples/robot.mqo"});
    settle();
    ASSERT_TRUE(data().model);
    data().outcomes.showing = false; // "表示しました" would fade out after four seconds
    platform::Platform& p = app->platform;
    auto drawnWithin = [&](double seconds) {
        const uint64_t before = p.presentedFrames;
        EXPECT_TRUE(app::runLoop(*app, platform::nowMicros() + uint64_t(seconds * 1e6)));
        return p.presentedFrames - before;
    };
    drawnWithin(0.3); // the frames that settle the drop
    EXPECT_LE(drawnWithin(1.0), 1u) << "idle";

    platform::setChecked(panel(app::kPreviewPanel), "cb_rot", 0, true);
    frames(1);
    const double angle = data().turnAngle;
    EXPECT_GE(drawnWithin(1.0), 10u) << "turning";
    EXPECT_GT(data().turnAngle, angle + 0.3);
    platform::setChecked(panel(app::kPreviewPanel), "cb_rot", 0, false);
    frames(1);
    drawnWithin(0.3);
    EXPECT_LE(drawnWithin(1.0), 1u) << "idle again";

    moveMouse(400, 300);
    const uint64_t before = p.presentedFrames;
    EXPECT_TRUE(app::runLoop(*app, platform::nowMicros() + 300000));
    EXPECT_GE(p.presentedFrames - before, 2u) << "input wakes the loop";
}

} // namespace
