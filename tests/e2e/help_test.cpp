// F1 help as a user meets it: the help file handed to the desktop, or, where no program can open
// it, the help shown in the window itself, scrollable and closable.
#include "e2e_support.h"

#include <varnholt_version.h>

namespace {

class Help : public e2e::AppTest {
  protected:
    // What the desktop does with xdg-open: cannot start it, starts it and it fails, or it works.
    enum class Desktop { noXdgOpen, xdgOpenFails, xdgOpenWorks };
    void desktop(Desktop d) {
        app->spawn = [this, d](const std::vector<std::string>& argv,
                               const std::shared_ptr<platform::ChildExit>& exit) {
            spawned.push_back(argv);
            if (d == Desktop::noXdgOpen) return false;
            if (exit) {
                exit->status = d == Desktop::xdgOpenFails ? 3 : 0; // 3: no program for the file
                exit->ended = true;
            }
            return true;
        };
    }
    platform::TextWindow& window() { return data().help.window; }
    std::vector<std::vector<std::string>> spawned;
};

TEST_F(Help, WithoutAProgramForTheHelpFileTheWindowShowsIt) {
    desktop(Desktop::noXdgOpen);
    runUntilMainActive();
    const platform::Image before = shot("help_before");
    key(SDLK_F1);
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_EQ(spawned[0], (std::vector<std::string>{"xdg-open", app->executableDir + "readme.txt"}));
    ASSERT_TRUE(window().shown);
    EXPECT_EQ(window().text.rfind(std::string("Varnholt ") + kVarnholtVersion + "\n\n", 0), 0u);
    EXPECT_NE(window().text.find("[English]"), std::string::npos); // readme.txt itself
    frames(3);                                                     // the atlas takes in the new characters
    const platform::Image shown = shot("help_window");
    // The middle of the window, the slate view before, is now the help window's dark background
    // with light text on it.
    const int w = shown.width, h = shown.height;
    const int x0 = w / 4, y0 = h / 3, x1 = 3 * w / 4, y1 = 2 * h / 3, area = (x1 - x0) * (y1 - y0);
    auto dark = [&](const platform::Image& img) { return area - e2e::brightPixels(img, x0, y0, x1, y1, 25); };
    EXPECT_LT(dark(before), area / 20);
    EXPECT_GT(dark(shown), area / 2);
    EXPECT_GT(e2e::brightPixels(shown, x0, y0, x1, y1, 150), area / 50);

    // The text is longer than the window and scrolls to its end; the camera stays where it was.
    ASSERT_GT(window().maxScrollY, 0.0f);
    const double distance = data().camera.distance;
    moveMouse(w / 2, h / 2);
    frames(1);
    wheel(3);
    frames(2);
    EXPECT_GT(window().scrollY, 0.0f);
    EXPECT_EQ(data().camera.distance, distance);
    window().requestScrollY = window().maxScrollY;
    frames(3);
    EXPECT_EQ(window().scrollY, window().maxScrollY);
    shot("help_window_end");

    key(SDLK_ESCAPE);
    EXPECT_FALSE(window().shown);
}

TEST_F(Help, WhenXdgOpenFailsTheWindowShowsItAndWhenItWorksNot) {
    desktop(Desktop::xdgOpenWorks);
    runUntilMainActive();
    key(SDLK_F1);
    frames(2);
    EXPECT_EQ(spawned.size(), 1u);
    EXPECT_FALSE(window().shown);

    desktop(Desktop::xdgOpenFails);
    key(SDLK_F1);
    frames(2);
    EXPECT_EQ(spawned.size(), 2u);
    EXPECT_TRUE(window().shown);
}

} // namespace
