// The window asks before a save replaces files that are there, naming each of them (the bundle,
// the .material, the texture copies), and does what the answer says: replace all, keep the
// existing .material (bundle only) or cancel, which changes nothing.
#include "../support/window_save.h"
#include "e2e_support.h"

#include "app/ui_text.h"
#include "platform/gui.h"

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ReplaceQuestion : public e2e::AppTest {};

TEST_F(ReplaceQuestion, NamesEveryFileAndEachAnswerDoesWhatItSays) {
    const fs::path dir = fs::path(VARNHOLT_BINARY_DIR) / "test-tmp" / "e2e" / "replace-question";
    fs::remove_all(dir);
    fs::create_directories(dir / "model");
    fs::create_directories(dir / "out");
    for (const char* name : {"robot.mqo", "robot.png"})
        fs::copy_file(fs::path(VARNHOLT_SOURCE_DIR) / "samples" / name, dir / "model" / name);
    const fs::path bundle = dir / "out" / "robot.gpb", material = dir / "out" / "robot.material",
                   copy = dir / "out" / "robot.png";
    app->dialogs.saveFile = [&](const std::string&, const std::vector<platform::FileFilter>&) {
        return std::optional<std::string>(bundle.string());
    };
    std::vector<platform::ReplaceQuestion> asked;
    platform::ReplaceChoice answer = platform::ReplaceChoice::cancel;
    app->dialogs.confirmReplace = [&](const platform::ReplaceQuestion& q) {
        asked.push_back(q);
        return answer;
    };
    runUntilMainActive();
    platform::setChecked(panel(3), "cb_texpng", 0, true);
    app::openFile(*app, data(), (dir / "model" / "robot.mqo").string());

    // Nothing there yet: no question.
    ASSERT_TRUE(testsupport::saveBundle(*app, data()));
    EXPECT_TRUE(asked.empty());
    ASSERT_TRUE(fs::exists(copy));

    std::ofstream(bundle, std::ios::binary | std::ios::trunc) << "old bundle";
    std::ofstream(material, std::ios::app) << "// tuned by hand\r\n";
    const std::string handEdited = slurp(material), png = slurp(copy);

    // Cancel: every file as it was.
    bool cancelled = false;
    EXPECT_FALSE(testsupport::saveBundle(*app, data(), &cancelled));
    EXPECT_TRUE(cancelled);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].files, (std::vector<std::string>{bundle.string(), material.string(), copy.string()}));
    EXPECT_EQ(asked[0].title, app::kReplaceTitle);
    EXPECT_FALSE(asked[0].keepMaterialCaption.empty());
    EXPECT_EQ(slurp(bundle), "old bundle");
    EXPECT_EQ(slurp(material), handEdited);
    EXPECT_EQ(slurp(copy), png);

    // Keep the .material: the bundle alone is written, and the text says so.
    answer = platform::ReplaceChoice::keepMaterial;
    ASSERT_TRUE(testsupport::saveBundle(*app, data()));
    EXPECT_NE(slurp(bundle), "old bundle");
    EXPECT_EQ(slurp(material), handEdited);
    EXPECT_EQ(slurp(copy), png);
    ASSERT_FALSE(app->platform.textArea.lines.empty());
    EXPECT_EQ(app->platform.textArea.lines.back(), std::string("robot.material: ") + app::kKeptMaterialLine);

    // Replace all: a fresh .material, the copy under its own name again (no robot_2.png).
    answer = platform::ReplaceChoice::replaceAll;
    ASSERT_TRUE(testsupport::saveBundle(*app, data()));
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(slurp(material).find("tuned by hand"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "out" / "robot_2.png"));

    // A name that is the model itself (typed with its extension, so kept) is refused unasked.
    fs::path target = dir / "model" / "robot.mqo";
    const std::string model = slurp(target);
    app->dialogs.saveFile = [&](const std::string&, const std::vector<platform::FileFilter>&) {
        return std::optional<std::string>(target.string());
    };
    EXPECT_FALSE(testsupport::saveBundle(*app, data()));
    EXPECT_EQ(asked.size(), 3u);
    EXPECT_EQ(slurp(target), model);
    EXPECT_EQ(app->platform.textArea.lines.back(),
              "the bundle " + target.string() + " would replace the model " + target.string());
    app->dialogs.saveFile = [&](const std::string&, const std::vector<platform::FileFilter>&) {
        return std::optional<std::string>(bundle.string());
    };

    // No .material to keep: the question does not offer it. Without the .material that named it,
    // robot.png is not ours to replace: the copy would be robot_2.png, which replaces nothing.
    fs::remove(material);
    answer = platform::ReplaceChoice::cancel;
    EXPECT_FALSE(testsupport::saveBundle(*app, data()));
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked[3].files, (std::vector<std::string>{bundle.string()}));
    EXPECT_TRUE(asked[3].keepMaterialCaption.empty());
}

} // namespace
