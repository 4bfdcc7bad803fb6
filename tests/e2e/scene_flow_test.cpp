// Start-up, the change to the main scene, the panels in their corners and the status messages,
// in the real window.
#include "e2e_support.h"

#include "app/ui_text.h"

namespace {

using e2e::brightPixels;
using e2e::luminance;
using platform::pixelAt;

class SceneFlow : public e2e::AppTest {};

TEST_F(SceneFlow, WaitingTextFadesInThenTheMainSceneShowsPanels0And3) {
    // Early in the fade-in the window is still mostly black.
    ASSERT_TRUE(runUntilScene("Startup", platform::SceneState::fadingIn, 250));
    platform::Image early = shot("startup_fading_in");
    ASSERT_EQ(early.width, 800);
    ASSERT_EQ(early.height, 600);
    int bgEarly = luminance(pixelAt(early, 20, 60));
    EXPECT_LT(bgEarly, 30) << "fade level at ~0.25 s";

    ASSERT_TRUE(runUntilScene("Startup", platform::SceneState::fadingIn, 950));
    platform::Image waiting = shot("startup_waiting_text");
    EXPECT_GT(luminance(pixelAt(waiting, 20, 60)), bgEarly) << "fade has lifted";
    // White glyphs of the 32 px text, centred, top at y = 100; nothing elsewhere in that row band.
    EXPECT_GT(brightPixels(waiting, 250, 100, 550, 140, 200), 300);
    EXPECT_EQ(brightPixels(waiting, 0, 100, 180, 140, 200), 0);
    EXPECT_EQ(brightPixels(waiting, 620, 100, 800, 140, 200), 0);
    for (const auto& panel : data().guis) EXPECT_FALSE(panel->shown);

    runUntilMainActive();
    frames(3);
    platform::Image main = shot("main_scene_panels");
    EXPECT_EQ(brightPixels(main, 250, 100, 550, 140, 200), 0) << "waiting text gone";
    platform::Rect r0 = platform::panelRect(app->platform, panel(0));
    platform::Rect r3 = platform::panelRect(app->platform, panel(3));
    EXPECT_EQ(int(r0.x + r0.w), 796);
    EXPECT_EQ(int(r0.y + r0.h), 596);
    EXPECT_EQ(int(r3.x + r3.w), 796);
    EXPECT_EQ(int(r3.y), 4);
    // Panel 0 bottom right and panel 3 top right are drawn there; 1 (top left) and 2 (top centre)
    // are not.
    EXPECT_TRUE(e2e::panelDrawnAt(main, r0));
    EXPECT_TRUE(e2e::panelDrawnAt(main, r3));
    EXPECT_FALSE(e2e::panelDrawnAt(main, platform::panelRect(app->platform, panel(1))));
    EXPECT_FALSE(e2e::panelDrawnAt(main, platform::panelRect(app->platform, panel(2))));
    EXPECT_FALSE(panel(1).shown);
    EXPECT_FALSE(panel(2).shown);
    // Captions are drawn (light glyphs inside panel 0) in the M+ font.
    EXPECT_GT(brightPixels(main, int(r0.x), int(r0.y), int(r0.x + r0.w), int(r0.y + r0.h), 180), 200);
    platform::FontAsset* gui = platform::findFont(app->platform.fonts, "gui");
    ASSERT_TRUE(gui && gui->font);
    EXPECT_NE(gui->file.find("/mplus/Mplus1-"), std::string::npos);
    EXPECT_NE(platform::findFont(app->platform.fonts, "Small")->file.find("Mplus1-Black.otf"),
              std::string::npos);
    // The frame rate and counter replaced "-".
    EXPECT_NE(platform::findWidget(panel(0), "tx_counter")->caption, "-");
    EXPECT_NE(platform::findWidget(panel(0), "tx_fps")->caption, "-");
}

TEST_F(SceneFlow, MessageRisesAndFades) {
    runUntilMainActive();
    app::postMessage(*app, data(), app::kMsgShown);
    uint64_t added = platform::nowMillis();
    while (platform::nowMillis() - added < 1000) ASSERT_TRUE(frame());
    platform::Image img = shot("message_shown");
    // About one second old: full opacity, top near y = 80, white glyphs with a shadow.
    EXPECT_GT(brightPixels(img, 300, 70, 500, 100, 220), 40);
    EXPECT_EQ(brightPixels(img, 300, 110, 500, 130, 220), 0);
    ASSERT_EQ(data().messages.effects.size(), 1u);
    while (platform::nowMillis() - added < 5100) ASSERT_TRUE(frame());
    EXPECT_TRUE(data().messages.effects.empty()) << "retired after 5 s";
}

TEST_F(SceneFlow, ClosingDuringStartupEndsWithoutTheMainScene) {
    ASSERT_TRUE(runUntilScene("Startup", platform::SceneState::fadingIn, 500));
    SDL_Event ev{};
    ev.type = SDL_QUIT;
    push(ev);
    EXPECT_FALSE(frame());
    EXPECT_EQ(app->scenes->currentName(), "Startup");
    std::weak_ptr<app::Data> weak = app->scenes->sharedData();
    app->scenes.reset();
    EXPECT_TRUE(weak.expired());
}

} // namespace
