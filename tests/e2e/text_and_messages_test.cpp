// Status messages stay readable over the panels; the text area stays beside them and the wheel
// over it scrolls a long listing back to its first line while the camera keeps the wheel elsewhere.
#include "e2e_support.h"

#include "app/ui_text.h"

#include <filesystem>

namespace {

namespace fs = std::filesystem;

const std::string kSample = std::string(VARNHOLT_SOURCE_DIR) + "/samples/robot.mqo";

class TextAndMessages : public e2e::AppTest {
  protected:
    void showAllPanels() {
        clickWidget(0, "bt_open1");
        clickWidget(0, "bt_open2");
        frames(1);
        ASSERT_EQ(data().panelShown, (std::array<bool, 4>{true, true, true, true}));
    }
    // Runs frames until the newest message is older than seconds.
    void ageNewestMessage(double seconds) {
        for (int i = 0; i < 2000 && !data().messages.effects.empty(); ++i) {
            if (data().messages.effects.back().age >= seconds) return;
            frames(1);
        }
    }
    static bool overlaps(const platform::Rect& a, const platform::Rect& b) {
        return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
    }
};

TEST_F(TextAndMessages, MessagesAreReadableWithEveryPanelShown) {
    runUntilMainActive();
    showAllPanels();
    const platform::Rect preview = platform::panelRect(app->platform, panel(2));
    // The message's band: centred, where it is during its second second (y 80 down to 60).
    const int x0 = 400 - 50, x1 = 400 + 50, y0 = 55, y1 = 100;
    ASSERT_LT(preview.y, y0);
    ASSERT_GT(preview.y + preview.h, y1) << "the band lies on the preview panel";
    const int quiet = e2e::brightPixels(shot("messages_none"), x0, y0, x1, y1, 235);

    drop({kSample});
    frames(2);
    ageNewestMessage(1.1);
    ASSERT_FALSE(data().messages.effects.empty());
    EXPECT_EQ(data().messages.effects.back().label, app::kMsgShown);
    platform::Image img = shot("messages_over_every_panel");
    EXPECT_GT(e2e::brightPixels(img, x0, y0, x1, y1, 235), quiet + 60) << "white message text on the panel";
}

TEST_F(TextAndMessages, ALongListingScrollsToItsFirstLineAndStaysBesideThePanels) {
    const fs::path kv2 = fs::path(VARNHOLT_CORPUS_DIR) / "mqo/mcheli/models/tanks/kv-2.mqo";
    if (!fs::exists(kv2)) GTEST_SKIP() << "no corpus";
    const fs::path tmp = fs::path(VARNHOLT_BINARY_DIR) / "test-tmp" / "e2e" / "long-listing";
    fs::remove_all(tmp);
    fs::create_directories(tmp);
    app->dialogs.saveFile = [&](const std::string&, const std::vector<platform::FileFilter>&) {
        return std::optional<std::string>((tmp / "kv-2.gpb").string());
    };
    runUntilMainActive();
    showAllPanels();
    app::openFile(*app, data(), kv2.string());
    ASSERT_TRUE(app::saveBundle(*app, data()));
    app::openFile(*app, data(), (tmp / "kv-2.gpb").string());
    const platform::TextArea& area = app->platform.textArea;
    ASSERT_GT(area.lines.size(), 900u);
    frames(2);
    const platform::Rect drawn = area.drawn;
    ASSERT_GT(drawn.h, 100);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(overlaps(drawn, platform::panelRect(app->platform, panel(i)))) << "under panel " << i;
    shot("listing_newest_lines");

    // The wheel over the text scrolls it, not the camera.
    const double distance = data().camera.distance;
    moveMouse(int(drawn.x + 20), int(drawn.y + drawn.h / 2));
    frames(1);
    for (int i = 0; i < 400 && area.scroll < int(area.lines.size()) - area.visibleLines; ++i) {
        wheel(-5);
        frames(1);
    }
    EXPECT_DOUBLE_EQ(data().camera.distance, distance);
    EXPECT_EQ(area.scroll, int(area.lines.size()) - area.visibleLines) << "at the first line";
    platform::Image top = shot("listing_first_line");
    EXPECT_GT(e2e::brightPixels(top, int(drawn.x), int(drawn.y), int(drawn.x + 200), int(drawn.y + 18), 200),
              30)
        << "the first line is drawn at the top of the area";

    // Away from the text the wheel moves the camera again.
    moveMouse(int(drawn.x + drawn.w + 20), 300);
    frames(1);
    wheel(1);
    frames(1);
    EXPECT_GT(data().camera.distance, distance);
}

} // namespace
