// Start-up, the change to the main scene, the panels in their corners and the status messages,
// in the real window.
#include "e2e_support.h"

#include "app/ui_text.h"
#include "platform/status_strip.h"

namespace {

using e2e::brightPixels;
using e2e::luminance;
using platform::pixelAt;

class SceneFlow : public e2e::AppTest {};

TEST_F(SceneFlow, TheMainSceneShowsPanels0And3FromTheSecondFrame) {
    // No fades: the first frame is the empty window, the second the main scene with its panels.
    frames(1);
    EXPECT_EQ(app->scenes->currentName(), "Startup");
    frames(1);
    EXPECT_EQ(app->scenes->currentName(), "MainScene");
    EXPECT_EQ(app->scenes->state(), platform::SceneState::active);
    platform::Image main = shot("main_scene_panels");
    platform::Rect r0 = platform::panelRect(app->platform, panel(0));
    platform::Rect r3 = platform::panelRect(app->platform, panel(3));
    EXPECT_EQ(int(r0.x + r0.w), 796);
    // Above the status strip at the bottom of the window.
    EXPECT_EQ(int(r0.y + r0.h), 596 - int(platform::statusStripHeight(app->platform)));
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
    // Panel 0 as reviewed, but for the rows of the frame rate and the counter, which change.
    std::vector<platform::Rect> changing;
    for (const char* row : {"tx_fps", "tx_counter"}) {
        const platform::Rect w = widgetRect(0, row);
        changing.push_back({0, w.y - r0.y - 2, r0.w, w.h + 4});
    }
    EXPECT_TRUE(testbaseline::matchesBaseline(testbaseline::crop(main, r0), "main_panel", changing));
    platform::FontAsset* gui = platform::findFont(app->platform.fonts, "gui");
    ASSERT_TRUE(gui && gui->font);
    EXPECT_NE(gui->file.find("/mplus/Mplus1-"), std::string::npos);
    EXPECT_NE(platform::findFont(app->platform.fonts, "Small")->file.find("Mplus1-Black.otf"),
              std::string::npos);
    // The frame rate and counter replaced "-".
    EXPECT_NE(platform::findWidget(panel(0), "tx_counter")->caption, "-");
    EXPECT_NE(platform::findWidget(panel(0), "tx_fps")->caption, "-");
}

// Pixels of the status strip at the bottom of the window whose colour passes the test.
template <class Test> int stripPixels(const platform::Image& img, const platform::Rect& strip, Test test) {
    return testpixels::countPixels(img, 0, int(strip.y) + 2, int(strip.w), int(strip.y + strip.h) - 2, test);
}

TEST_F(SceneFlow, ASuccessFadesFromTheStripWhileAnErrorStaysUntilTheNextOutcome) {
    runUntilMainActive();
    const auto green = [](platform::Pixel p) { return p.g > 80 && p.g > p.r + 40; };
    const auto red = [](platform::Pixel p) { return p.r > 100 && p.r > p.g + 60; };
    app::Outcomes& outcomes = data().outcomes;

    app::postMessage(*app, data(), app::kMsgWritten, "robot.gpb");
    frames(1);
    const platform::Rect strip = outcomes.strip.drawn;
    ASSERT_GT(strip.h, 10);
    EXPECT_NEAR(strip.y + strip.h, 600, 1) << "at the bottom of the window";
    for (const platform::PanelHandle& p : data().guis) {
        if (p->shown) {
            EXPECT_LE(p->y + platform::panelRect(app->platform, *p).h, strip.y) << p->title;
        }
    }
    const platform::Image success = shot("strip_success");
    EXPECT_GT(stripPixels(success, strip, green), 500);
    EXPECT_TRUE(testbaseline::matchesBaseline(testbaseline::crop(success, strip), "strip_success"));
    EXPECT_NE(outcomes.strip.text.find(app::kMsgWritten), std::string::npos);

    // Some seconds later the success has faded; the log keeps it.
    outcomes.history.back().atMicros -= 6'000'000;
    frames(1);
    EXPECT_EQ(stripPixels(shot("strip_success_faded"), strip, green), 0);
    EXPECT_TRUE(outcomes.strip.text.empty());
    EXPECT_NE(app->platform.textArea.lines.back().find(app::kMsgWritten), std::string::npos);

    // An error stays, however old, until the next outcome replaces it.
    app::postMessage(*app, data(), app::kMsgOpenFailed, "nothing-here.mqo", "No such file or directory");
    outcomes.history.back().atMicros -= 60'000'000;
    frames(2);
    EXPECT_GT(stripPixels(shot("strip_error_stays"), strip, red), 500);
    EXPECT_NE(outcomes.strip.text.find("nothing-here.mqo"), std::string::npos);
    app::postMessage(*app, data(), app::kMsgShown, "robot.mqo");
    frames(1);
    EXPECT_EQ(stripPixels(shot("strip_error_replaced"), strip, red), 0);

    // Or until its close button dismisses it.
    app::postMessage(*app, data(), app::kMsgFailed, "x.gpb", "Permission denied");
    frames(2);
    const platform::StripButton* dismiss = platform::findStripButton(outcomes.strip, "bt_dismiss");
    ASSERT_TRUE(dismiss && dismiss->shown && dismiss->drawn.w > 0);
    click(int(dismiss->drawn.x + dismiss->drawn.w / 2), int(dismiss->drawn.y + dismiss->drawn.h / 2));
    EXPECT_TRUE(outcomes.strip.text.empty());
    EXPECT_EQ(outcomes.history.size(), 4u) << "the log keeps every outcome";
}

TEST_F(SceneFlow, ClosingDuringStartupEndsWithoutTheMainScene) {
    frames(1);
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
