// The log of outcomes and warnings and a bundle's listing, each in a window of its own: every
// failure of a drop of several files stays readable, a long warning wraps instead of being cut,
// and the listing can be hidden, shown again and scrolled to its first line.
#include "../support/window_save.h"
#include "e2e_support.h"

#include "app/outcome_strip.h"
#include "app/ui_text.h"
#include "gpb/bundle_reader.h"

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

const std::string kSample = std::string(VARNHOLT_SOURCE_DIR) + "/samples/robot.mqo";

// Each test gets its own scratch folder in tmp, taken after the base SetUp has run. The helpers
// read the live app state, so what they return or click depends on the frames run before the call.
class TextAndMessages : public e2e::AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        tmp = testscratch::freshFolderForThisTest("e2e");
    }
    // The comparisons are strict, so rectangles that only share an edge do not overlap: with a.x =
    // 0, a.w = 10 and b.x = 10, the test 10 < 10 fails. Windows laid flush against a panel
    // therefore pass.
    static bool overlaps(const platform::Rect& a, const platform::Rect& b) {
        return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
    }
    // Clicks the centre of the rectangle where the button was last drawn, so a frame must have
    // drawn the strip before the call. The ASSERT leaves only this helper, not the calling test:
    // after a failure the test runs on without the click.
    void clickStripButton(const std::string& name) {
        const platform::StripButton* b = platform::findStripButton(data().outcomes.strip, name);
        ASSERT_TRUE(b && b->shown && b->drawn.w > 0) << name;
        click(int(b->drawn.x + b->drawn.w / 2), int(b->drawn.y + b->drawn.h / 2));
    }
    // Returns a reference to the live lines, which grow as files are opened. A caller that
    // compares before and after has to copy the count first.
    const std::vector<std::string>& log() { return app->platform.textArea.lines; }
    // Counts lines, not occurrences: the comparison adds 0 or 1 per line, however often the text
    // stands in it.
    size_t logLinesWith(const std::string& text) {
        size_t n = 0;
        for (const std::string& line : log()) n += line.find(text) != std::string::npos;
        return n;
    }
    fs::path tmp;
};

TEST_F(TextAndMessages, TheLogListsEveryFailureOfAThreeFileDrop) {
    runUntilMainActive();
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the drop reads it.
    std::ofstream(tmp / "notes.mqo") << "hello\n";
    std::ofstream(tmp / "broken.gpb") << "not a bundle";
    // missing.mqo is never written, so it fails at opening, while the other two exist and fail on
    // their content. Hence the counts below: one open failure and two load failures, three entries
    // in the history.
    drop({(tmp / "missing.mqo").string(), (tmp / "notes.mqo").string(), (tmp / "broken.gpb").string()});
    settle();
    ASSERT_EQ(data().outcomes.history.size(), 3u);
    // Exactly one line per name: a failure that is overwritten by the next gives 0, one that is
    // reported twice gives 2.
    for (const char* name : {"missing.mqo", "notes.mqo", "broken.gpb"}) {
        EXPECT_EQ(logLinesWith(name), 1u) << name << "\n" << ::testing::PrintToString(log());
    }
    EXPECT_EQ(logLinesWith(app::kMsgOpenFailed), 1u);
    EXPECT_EQ(logLinesWith(app::kMsgLoadFailed), 2u);
    // The log opened by itself, where no panel is; the strip shows the last failure.
    ASSERT_TRUE(data().outcomes.log.shown);
    frames(2);
    const platform::Rect logRect = data().outcomes.log.drawn;
    for (int i = 0; i < 4; ++i)
        if (panel(i).shown) {
            EXPECT_FALSE(overlaps(logRect, platform::panelRect(app->platform, panel(i)))) << i;
        }
    EXPECT_NE(data().outcomes.strip.text.find("broken.gpb"), std::string::npos);
    platform::Image img = shot("log_three_failures");
    // The counted area starts 24 pixels below the window's top and 4 pixels inside its other
    // edges, so that bright pixels of the border do not stand in for the text.
    EXPECT_GT(e2e::brightPixels(img, int(logRect.x) + 4, int(logRect.y) + 24, int(logRect.x + logRect.w) - 4,
                                int(logRect.y + logRect.h) - 4, 200),
              150)
        << "the log's lines are drawn";

    // Its button hides it and shows it again.
    clickStripButton("bt_log");
    EXPECT_FALSE(data().outcomes.log.shown);
    clickStripButton("bt_log");
    EXPECT_TRUE(data().outcomes.log.shown);
}

TEST_F(TextAndMessages, ALongWarningLineWrapsAlsoWithThePanelsHidden) {
    runUntilMainActive();
    // The 70 letters make the warning too long for one line and also serve as the search text that
    // finds it in the log.
    const std::string object(70, 'w');
    // Binary mode keeps the \r\n as written on every platform. The object has four vertices, 0 to
    // 3, so the second face, V(0 1 9), points at one that does not exist; that is the problem
    // whose warning carries the long object name.
    std::ofstream(tmp / "long.mqo", std::ios::binary)
        << "Metasequoia Document\r\nFormat Text Ver 1.0\r\nMaterial 1 {\r\n\t\"skin\" col(1 0.5 0 1) "
           "tex(\"a_texture_with_a_rather_long_name_that_nobody_shortened.bmp\")\r\n}\r\nObject \""
        << object
        << "\" {\r\n\tvertex 4 {\r\n\t\t0 0 0\r\n\t\t100 0 0\r\n\t\t100 100 0\r\n\t\t0 100 0\r\n\t}\r\n"
           "\tface 2 {\r\n\t\t4 V(0 1 2 3) M(0)\r\n\t\t3 V(0 1 9) M(0)\r\n\t}\r\n}\r\nEof\r\n";
    // Every panel hidden: the log is as wide as it gets, and still narrower than the line.
    clickWidget(0, "bt_open3");
    // The click on panel 0 has to come before this key, as all four panels are expected to be
    // hidden afterwards.
    key(SDLK_F9);
    ASSERT_EQ(data().panelShown, (std::array<bool, 4>{false, false, false, false}));
    app::openFile(*app, data(), (tmp / "long.mqo").string());
    frames(3);
    ASSERT_TRUE(data().outcomes.log.shown);
    ASSERT_EQ(logLinesWith(object), 1u);
    // A reference, so the checks see the window as it is after the frames above.
    const platform::LineWindow& window = data().outcomes.log;
    EXPECT_TRUE(window.wrap);
    EXPECT_EQ(window.maxScrollX, 0.0f) << "wrapped, nothing to the right";
    std::string line;
    for (const std::string& l : log())
        if (l.find(object) != std::string::npos) line = l;
    // Measures the whole line as if it were not wrapped. Without this check a line that happens to
    // fit would also give a maxScrollX of 0, and the test would prove nothing about wrapping.
    const float lineWidth = platform::textWidth(app->platform, "text", line);
    EXPECT_GT(lineWidth, window.drawn.w) << "the line is longer than the window is wide";
    shot("log_long_warning_wrapped");
}

TEST_F(TextAndMessages, AListingHasItsOwnWindowThatHidesShowsAndScrolls) {
    const fs::path kv2 = fs::path(VARNHOLT_CORPUS_DIR) / "mqo/mcheli/models/tanks/kv-2.mqo";
    if (!fs::exists(kv2)) GTEST_SKIP() << "no corpus";
    // Stands in for the save dialog and answers at once with a path in tmp, so saving does not
    // wait for a user. It must be set before saveBundle is called.
    app->dialogs.saveFile = [&](const std::string&, const std::vector<platform::FileFilter>&) {
        return std::optional<std::string>((tmp / "kv-2.gpb").string());
    };
    runUntilMainActive();
    app::openFile(*app, data(), kv2.string());
    ASSERT_TRUE(testsupport::saveBundle(*app, data()));
    // Copied before the bundle is opened, since log() refers to the live lines. Up to three new
    // lines are allowed for the outcome; a listing of more than 900 lines that went into the log
    // would far exceed that.
    const size_t logged = log().size();
    app::openFile(*app, data(), (tmp / "kv-2.gpb").string());
    // The expected lines come from reading the same bundle directly, without the app. Each
    // string_view is copied into a string of its own, so the list does not depend on the reader's
    // buffer.
    std::vector<std::string> expected;
    std::string reason;
    ASSERT_TRUE(gpb::readBundleFile((tmp / "kv-2.gpb").string(),
                                    [&](std::string_view l) { expected.emplace_back(l); }, reason));
    // A reference: the later checks of scrollY and shown see the current state. The rectangle in
    // drawn, by contrast, is a copy taken once the window has been laid out.
    const app::Listing& listing = data().listing;
    EXPECT_EQ(listing.lines, expected) << "the listing's lines unchanged";
    ASSERT_GT(listing.lines.size(), 900u);
    EXPECT_LE(log().size(), logged + 3) << "the listing is not in the log";
    EXPECT_NE(listing.window.title.find("kv-2.gpb"), std::string::npos);
    frames(2);
    const platform::Rect drawn = listing.window.drawn;
    ASSERT_GT(drawn.h, 100);
    for (int i = 0; i < 4; ++i)
        if (panel(i).shown) {
            EXPECT_FALSE(overlaps(drawn, platform::panelRect(app->platform, panel(i)))) << i;
        }
    EXPECT_FALSE(overlaps(drawn, data().outcomes.strip.drawn));
    // The window title names the bundle with its counts, like a model's.
    const std::string title = SDL_GetWindowTitle(app->platform.window);
    EXPECT_NE(title.find("kv-2.gpb: "), std::string::npos) << title;
    EXPECT_NE(title.find(": ノード "), std::string::npos) << title;
    shot("listing_window_first_lines");

    // The wheel over it scrolls the listing, not the camera.
    const double distance = data().camera.distance;
    // The pointer has to be over the listing, and a frame has to take in the move, before the
    // wheel turns; otherwise the steps could reach the camera.
    moveMouse(int(drawn.x + 40), int(drawn.y + drawn.h / 2));
    frames(1);
    // Each turn of the wheel gets a frame of its own, so the scrolling is handled as five separate
    // inputs.
    for (int i = 0; i < 5; ++i) {
        wheel(3);
        frames(1);
    }
    EXPECT_DOUBLE_EQ(data().camera.distance, distance);
    EXPECT_GT(listing.window.scrollY, 0.0f);
    shot("listing_window_scrolled");

    // Hidden from the strip, and shown again.
    clickStripButton("bt_listing");
    EXPECT_FALSE(listing.window.shown);
    shot("listing_window_hidden");
    clickStripButton("bt_listing");
    EXPECT_TRUE(listing.window.shown);
    frames(1);
    shot("listing_window_shown_again");
}

} // namespace
