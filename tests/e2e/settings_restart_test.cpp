// Settings survive a restart; a damaged settings file starts with the defaults.
#include "e2e_support.h"

#include "app/background_color.h"
#include "app/panel_settings.h"

#include <fstream>
#include <functional>
#include <sys/stat.h>

namespace {

class SettingsRestart : public e2e::AppTest {
  protected:
    // Ends the program as closing the window does (the settings are written) and starts it again.
    void restart(const std::function<void()>& whileClosed = {}) {
        app::shutdownApp(*app);
        if (whileClosed) whileClosed();
        app = std::make_unique<app::App>();
        char arg0[] = "varnholt";
        char* argv[] = {arg0, nullptr};
        // template.material, readme.txt and the catalogues lie beside the real executable.
        app->executableDir = std::string(VARNHOLT_BINARY_DIR) + "/bin/";
        app->language = language;
        ASSERT_TRUE(app::initApp(*app, 1, argv)) << app->platform.lastError;
        runUntilMainActive();
        frames(1);
    }
};

TEST_F(SettingsRestart, ChoicesComeBackAfterARestart) {
    runUntilMainActive();
    clickWidget(0, "rb_deci", 2);
    clickWidget(0, "bt_open1");
    clickWidget(1, "cb_dblface");
    clickWidget(1, "rb_cutting", 0);
    clickWidget(1, "cb_defmat");
    clickWidget(0, "bt_open2");
    clickWidget(2, "cb_axis");
    platform::queueSlider(panel(2), "sl_amb", 80.0);
    clickWidget(2, "cb_wire");
    clickWidget(2, "cb_rot");
    clickWidget(2, "cb_engine");
    platform::queueCheck(panel(3), "cb_material", 0, false);
    platform::queueCheck(panel(3), "cb_texpng", 0, false);
    platform::setEnabled(panel(3), "cb_anim", true); // as F1 does (without the help it opens)
    platform::queueCheck(panel(3), "cb_anim", 0, true);
    frames(2);
    clickWidget(0, "bt_open3"); // hides the output panel
    app::applyBackground({10, 90, 20, 255}, app->renderer);
    // (The offscreen driver keeps its first surface size: the pictures show the restarted window.)
    platform::setClientSize(app->platform, 900, 640);
    ASSERT_TRUE(platform::placeWindow(app->platform, 30, 40));
    frames(2);
    platform::movePanel(panel(2), 200, 300);
    frames(2);
    const float mainX = panel(0).x, mainY = panel(0).y;
    shot("settings_before_restart");

    restart();
    pipeline::ModelSettings expected{0.1, true, pipeline::SplitMode::simple};
    expected.defaultMaterial = false;
    EXPECT_EQ(app::readModelSettings(data()), expected);
    EXPECT_EQ(data().panelShown, (std::array<bool, 4>{true, true, true, false}));
    EXPECT_FALSE(platform::itemChecked(panel(2), "cb_axis"));
    EXPECT_FALSE(platform::itemChecked(panel(3), "cb_material"));
    EXPECT_EQ(platform::findWidget(panel(2), "tx_amb")->caption, "0.80");
    EXPECT_FLOAT_EQ(app->renderer.ambientLight().r, 0.8f);
    const platform::Color8 bg = app::backgroundColor8(app->renderer);
    EXPECT_EQ(bg.g, 90);
    EXPECT_TRUE(platform::itemChecked(panel(2), "cb_wire"));
    EXPECT_EQ(app->renderer.meshRasterizer(), view::Rasterizer::wireframeCullNone);
    EXPECT_TRUE(platform::itemChecked(panel(2), "cb_rot"));
    EXPECT_TRUE(platform::itemChecked(panel(2), "cb_engine"));
    EXPECT_FALSE(platform::itemChecked(panel(3), "cb_texpng"));
    EXPECT_TRUE(platform::isEnabled(panel(3), "cb_anim"));
    EXPECT_TRUE(platform::itemChecked(panel(3), "cb_anim"));
    EXPECT_EQ(platform::clientWidth(app->platform), 900);
    EXPECT_EQ(platform::clientHeight(app->platform), 640);
    int x = 0, y = 0;
    ASSERT_TRUE(platform::windowPosition(app->platform, x, y));
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 40);
    EXPECT_EQ(panel(2).x, 200);
    EXPECT_EQ(panel(2).y, 300);
    EXPECT_EQ(panel(0).x, mainX);
    EXPECT_EQ(panel(0).y, mainY);
    app::openFile(*app, data(), std::string(VARNHOLT_SOURCE_DIR) + "/samples/robot.mqo");
    frames(2);
    shot("settings_after_restart");
}

TEST_F(SettingsRestart, ADamagedFileStartsWithTheDefaults) {
    runUntilMainActive();
    restart([this] {
        const std::string file = configHome + "/varnholt/settings.conf";
        ASSERT_TRUE(std::filesystem::exists(file)) << "written at the end";
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            << std::string("\x00\xff scale = = =\n\x01", 17);
    });
    EXPECT_EQ(app::readModelSettings(data()), pipeline::ModelSettings{});
    EXPECT_EQ(data().panelShown, (std::array<bool, 4>{true, false, false, true}));
    EXPECT_TRUE(platform::itemChecked(panel(2), "cb_axis"));
    EXPECT_TRUE(platform::itemChecked(panel(3), "cb_material"));
    shot("settings_damaged_file_defaults");
}

// A named pipe in place of the settings file: read without waiting on it (no writer will come),
// the window starts with the defaults.
TEST_F(SettingsRestart, ANamedPipeAsTheFileStartsWithTheDefaults) {
    runUntilMainActive();
    restart([this] {
        const std::string file = configHome + "/varnholt/settings.conf";
        std::filesystem::remove(file);
        ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    });
    EXPECT_EQ(app::readModelSettings(data()), pipeline::ModelSettings{});
    EXPECT_EQ(data().panelShown, (std::array<bool, 4>{true, false, false, true}));
    shot("settings_named_pipe_defaults");
}

// A kept size larger than the display, or than any window can be, opens the window all the same,
// within the display's usable area, every time.
TEST_F(SettingsRestart, AKeptSizeTheDisplayCannotHoldOpensWithinIt) {
    runUntilMainActive();
    SDL_Rect usable{};
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0) << SDL_GetError();
    for (const char* kept : {"16385 200", "16384 16384", "32000 32000"}) {
        SCOPED_TRACE(kept);
        for (int run = 0; run < 2; ++run) { // and again with what the first run kept at its end
            restart([this, kept, run] {
                if (run > 0) return;
                std::ofstream(configHome + "/varnholt/settings.conf", std::ios::trunc)
                    << "window_size = " << kept << "\n";
            });
            EXPECT_GE(platform::clientWidth(app->platform), 200);
            EXPECT_LE(platform::clientWidth(app->platform), usable.w);
            EXPECT_GE(platform::clientHeight(app->platform), 200);
            EXPECT_LE(platform::clientHeight(app->platform), usable.h);
        }
    }
    shot("settings_kept_size_too_large");
}

} // namespace
