// The window itself: title, size, frame and drops. Also run under xvfb-run in a real X server.
#include "e2e_support.h"

#include "app/ui_text.h"

namespace {

class Window : public e2e::AppTest {};

TEST_F(Window, TitleSizeResizableAndDropsAccepted) {
    ASSERT_TRUE(runUntilScene("Startup", platform::SceneState::fadingIn, 950));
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
    platform::Image img = shot("window_waiting_text");
    EXPECT_GT(e2e::brightPixels(img, 250, 100, 550, 140, 200), 300);
    runUntilMainActive();
    frames(2);
    img = shot("window_main_scene");
    EXPECT_NE(e2e::luminance(platform::pixelAt(img, 790, 590)),
              e2e::luminance(platform::pixelAt(img, 20, 300)));
}

} // namespace
