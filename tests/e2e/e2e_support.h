// Runs the real application frame by frame with events pushed into SDL's queue, as a person
// would produce them, and takes screenshots of what the window shows.
#pragma once

#include "../support/picture_baseline.h"
#include "../support/pixels.h"
#include "../support/scratch_folder.h"
#include "app/app.h"
#include "app/background_work.h"
#include "app/bundle_viewer.h"
#include "app/file_operations.h"
#include "app/main_scene.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace e2e {

inline std::string screenshotPath(const std::string& name) {
    const char* suffix = std::getenv("E2E_SCREENSHOT_SUFFIX");
    return std::string(VARNHOLT_BINARY_DIR) + "/screenshots/" + name + (suffix ? suffix : "") + ".png";
}

// Points XDG_CONFIG_HOME at an empty folder of this test's own, so that no test reads the
// developer's settings or the settings another test left at its end.
inline std::string freshConfigHome() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::filesystem::path dir = testscratch::freshFolder(
        std::filesystem::path("config") / (std::string(info->test_suite_name()) + "." + info->name()));
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    return dir.string();
}

class AppTest : public ::testing::Test {
  protected:
    void SetUp() override {
        configHome = freshConfigHome();
        app = std::make_unique<app::App>();
        char arg0[] = "varnholt";
        char* argv[] = {arg0, nullptr};
        // template.material, readme.txt and the catalogues lie beside the real executable.
        app->executableDir = std::string(VARNHOLT_BINARY_DIR) + "/bin/";
        // Japanese, whatever the developer's locale, unless a test asks the environment ("").
        app->language = language;
        ASSERT_TRUE(app::initApp(*app, 1, argv)) << app->platform.lastError;
    }
    void TearDown() override {
        if (app) app::shutdownApp(*app);
    }

    app::Data& data() { return app::appData(*app); }
    platform::Panel& panel(int i) { return *data().guis.at(size_t(i)); }

    bool frame() { return app::runFrame(*app); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) ASSERT_TRUE(frame());
    }
    // Runs frames until the named scene is in the state with at least ms elapsed in it. False
    // when the flow went past that point first (a frame slower than the wait) or 20 s passed.
    bool runUntilScene(const std::string& name, platform::SceneState state, uint64_t ms) {
        const uint64_t limit = platform::nowMillis() + 20000;
        auto rank = [](const std::string& n, platform::SceneState s) {
            return (n == "MainScene" ? 10 : 0) + int(s);
        };
        const int target = rank(name, state);
        while (platform::nowMillis() < limit) {
            int now = rank(app->scenes->currentName(), app->scenes->state());
            if (app->scenes->current() && now == target && app->scenes->elapsedMs() >= ms) return true;
            if (app->scenes->current() && now > target) return false;
            if (!frame()) return false;
        }
        return false;
    }
    void runUntilMainActive() {
        ASSERT_TRUE(runUntilScene("MainScene", platform::SceneState::active, 0))
            << "main scene never became active";
    }
    // Whether the window would now wait for input: no job runs, every mesh is up, the still
    // picture is finished, the widgets show the last input and no fade runs. The turntable and
    // animation playback want frames for ever; with them the picture of the frame is whole.
    bool settled() {
        const platform::Platform& p = app->platform;
        if (p.settleFrames > 0 || p.fonts.dirty || app->renderer.deferredUploads() > 0) return false;
        if (app->scenes->current() && app->scenes->state() != platform::SceneState::active) return false;
        if (app->scenes->currentName() == "MainScene") {
            if (app::workBusy(data())) return false;
            if (platform::itemChecked(*data().guis[app::kPreviewPanel], "cb_rot") ||
                app::viewerAnimates(data()))
                return true;
        }
        return !p.frameWanted;
    }
    // Runs frames until done() holds after one; false when it did not within 60 s (far beyond
    // any machine's need) or the window closed.
    bool runUntil(const std::function<bool()>& done) {
        const uint64_t limit = platform::nowMillis() + 60000;
        do {
            if (!frame()) return false;
        } while (!done() && platform::nowMillis() < limit);
        return done();
    }
    // Runs frames until settled().
    void settle() {
        EXPECT_TRUE(runUntil([this] { return settled(); })) << "the window still had work after 60 s";
    }
    // Settles, then saves the frame drawn last and returns it.
    platform::Image shot(const std::string& name) {
        settle();
        return shotAsIs(name);
    }
    // Saves the next frame as it is, settled or not (a job held mid-way, a picture in parts).
    platform::Image shotAsIs(const std::string& name) {
        platform::requestScreenshot(app->platform, screenshotPath(name));
        EXPECT_TRUE(frame());
        return app->platform.lastFrame;
    }

    static void push(const SDL_Event& ev) {
        SDL_Event copy = ev;
        SDL_PushEvent(&copy);
    }
    void key(SDL_Keycode k) {
        SDL_Event ev{};
        ev.type = SDL_KEYDOWN;
        ev.key.keysym.sym = k;
        ev.key.state = SDL_PRESSED;
        push(ev);
        frames(1);
        ev.type = SDL_KEYUP;
        ev.key.state = SDL_RELEASED;
        push(ev);
        frames(1);
    }
    void moveMouse(int x, int y) {
        SDL_Event ev{};
        ev.type = SDL_MOUSEMOTION;
        ev.motion.x = x;
        ev.motion.y = y;
        push(ev);
    }
    void mouseButton(int x, int y, Uint8 button, bool down) {
        SDL_Event ev{};
        ev.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        ev.button.button = button;
        ev.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        ev.button.clicks = 1;
        ev.button.x = x;
        ev.button.y = y;
        push(ev);
    }
    // A left click as a person makes it: move, press, release, then the frame that reports it.
    void click(int x, int y) {
        moveMouse(x, y);
        frames(1);
        mouseButton(x, y, SDL_BUTTON_LEFT, true);
        frames(1);
        mouseButton(x, y, SDL_BUTTON_LEFT, false);
        frames(2);
    }
    void wheel(int steps) {
        SDL_Event ev{};
        ev.type = SDL_MOUSEWHEEL;
        ev.wheel.y = -steps; // positive steps move the camera away: the wheel turned towards the user
        push(ev);
    }
    void drop(const std::vector<std::string>& paths) {
        for (const std::string& path : paths) {
            SDL_Event ev{};
            ev.type = SDL_DROPFILE;
            ev.drop.file = SDL_strdup(path.c_str());
            push(ev);
        }
    }
    // A named widget's rectangle on screen, from the panel's layout.
    platform::Rect widgetRect(int panelIndex, const std::string& name) {
        platform::Panel& p = panel(panelIndex);
        platform::GuiMetrics m = platform::guiMetrics(app->platform);
        platform::PanelLayout l = platform::layoutPanel(p, m);
        for (size_t i = 0; i < p.widgets.size(); ++i) {
            if (p.widgets[i].name != name) continue;
            platform::Rect r = l.widgets[i];
            r.x += p.x + m.windowPadX;
            r.y += p.y + m.titleHeight + m.windowPadY;
            return r;
        }
        ADD_FAILURE() << "no widget " << name;
        return {};
    }
    // Centre of a named widget (item 0) on screen, from the panel's layout.
    std::pair<int, int> widgetCentre(int panelIndex, const std::string& name, size_t item = 0) {
        platform::Panel& p = panel(panelIndex);
        platform::GuiMetrics m = platform::guiMetrics(app->platform);
        platform::PanelLayout l = platform::layoutPanel(p, m);
        for (size_t i = 0; i < p.widgets.size(); ++i) {
            if (p.widgets[i].name != name) continue;
            platform::Rect r = l.items[i].empty() ? l.widgets[i] : l.items[i][item];
            float ox = p.x + m.windowPadX, oy = p.y + m.titleHeight + m.windowPadY;
            if (!l.items[i].empty()) return {int(ox + r.x + r.h / 2), int(oy + r.y + r.h / 2)};
            return {int(ox + r.x + r.w / 2), int(oy + r.y + r.h / 2)};
        }
        ADD_FAILURE() << "no widget " << name;
        return {0, 0};
    }
    void clickWidget(int panelIndex, const std::string& name, size_t item = 0) {
        auto [x, y] = widgetCentre(panelIndex, name, item);
        click(x, y);
    }

    std::unique_ptr<app::App> app;
    std::string configHome;
    std::string language = "ja";
};

using testpixels::brightPixels;
using testpixels::isTitleBlue;
using testpixels::luminance;

// Whether a panel is drawn at rect: its title bar blue at the left and right ends, and the
// background (not title blue) just outside its right edge.
inline bool panelDrawnAt(const platform::Image& img, platform::Rect r) {
    int y = int(r.y) + 5;
    return isTitleBlue(platform::pixelAt(img, int(r.x) + 3, y)) &&
           isTitleBlue(platform::pixelAt(img, int(r.x + r.w) - 3, y)) &&
           !isTitleBlue(platform::pixelAt(img, int(r.x + r.w) + 2, y)) &&
           !isTitleBlue(platform::pixelAt(img, int(r.x) - 2, y));
}

} // namespace e2e
