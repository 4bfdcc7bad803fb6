// The real GTK replace question in an X server (xvfb-run): it names every file, offers the three
// answers, and each button gives its answer. Its picture is saved under build/screenshots/.
// Runs only in the e2e_gtk_replace_question_under_xvfb test; elsewhere it skips.
#include "app/replace_question.h"
#include "app/ui_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(GtkReplaceQuestion, EachButtonGivesItsAnswer) {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (!std::getenv("DISPLAY") || !driver || std::string(driver) != "x11")
        GTEST_SKIP() << "needs an X display (run by e2e_gtk_replace_question_under_xvfb)";
    app::ReplacedFiles files;
    files.paths = {"/home/user/game/res/robot.gpb", "/home/user/game/res/robot.material",
                   "/home/user/game/res/robot.png"};
    files.material = files.paths[1];
    const platform::ReplaceQuestion question = app::replaceQuestionFor(files, app::MessageCatalogue{});
    fs::create_directories(fs::path(VARNHOLT_BINARY_DIR) / "screenshots");
    const struct {
        platform::ReplaceChoice press;
        const char* name;
    } cases[] = {{platform::ReplaceChoice::replaceAll, "all"},
                 {platform::ReplaceChoice::keepMaterial, "keep"},
                 {platform::ReplaceChoice::cancel, "cancel"}};
    for (const auto& c : cases) {
        platform::ReplaceQuestionDriver d;
        d.press = c.press;
        d.screenshotPath =
            std::string(VARNHOLT_BINARY_DIR) + "/screenshots/replace_question_" + c.name + ".png";
        fs::remove(d.screenshotPath);
        EXPECT_EQ(platform::gtkConfirmReplace(question, &d), c.press) << c.name;
        EXPECT_GT(fs::exists(d.screenshotPath) ? fs::file_size(d.screenshotPath) : 0, 2000u) << c.name;
    }
}

} // namespace
