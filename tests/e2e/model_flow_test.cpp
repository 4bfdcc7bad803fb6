// What the user can trust after opening: settings changed later apply to the preview and the save,
// a failed open keeps the model, a cancelled dialog is no failure, the save dialog suggests a name
// and completes one typed without extension, Ctrl+O / Ctrl+S, and the title names what is shown.
#include "../support/tools.h"
#include "e2e_support.h"

#include "app/ui_text.h"
#include "gpb/bundle_reader.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Opened in place by tests that only read it; tests that delete the document or need another name
// or folder work on a copy in tmp.
const std::string kSample = std::string(VARNHOLT_SOURCE_DIR) + "/samples/robot.mqo";

class ModelFlow : public e2e::AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        tmp = testscratch::freshFolderForThisTest("e2e");
        // The answer is read when the dialog is called, not when the lambda is made, so a test can
        // change it between two clicks.
        app->dialogs.openFile = [this](const std::string&, const std::vector<platform::FileFilter>&,
                                       const platform::FileSuggestion& s) {
            openSuggestions.push_back(s);
            return openAnswer;
        };
        app->dialogs.saveFile = [this](const std::string&, const std::vector<platform::FileFilter>&,
                                       const platform::FileSuggestion& s) {
            // Recorded before answering, so cancelled dialogs count too; the indexes into
            // saveSuggestions follow every call.
            saveSuggestions.push_back(s);
            return saveAnswer;
        };
    }
    // A copy of the message texts, oldest first, so back() is the latest one and a size taken
    // earlier stays comparable as the history grows.
    std::vector<std::string> messages() {
        std::vector<std::string> out;
        for (const auto& e : data().outcomes.history) out.push_back(e.text);
        return out;
    }
    std::string title() { return SDL_GetWindowTitle(app->platform.window); }
    // Largest extent of every mesh's bounds in a saved bundle.
    static double bundleSize(const fs::path& gpb) {
        gpb::GpbBundle bundle;
        gpb::BundleLoad load = gpb::loadBundleFile(gpb.string(), bundle);
        // Not fatal, since a function that returns a value cannot use ASSERT; a failed load is
        // reported and the size is taken from whatever was read.
        EXPECT_TRUE(load.ok) << load.error;
        double size = 0;
        // The longest side of any single mesh, not of all meshes together: boxes of 2x5x3 and
        // 4x1x1 give 5. It grows in proportion to the scale, which is what the x10 check relies
        // on.
        for (const gpb::GpbMesh& m : bundle.meshes)
            size = std::max({size, m.boundsMax.x - m.boundsMin.x, m.boundsMax.y - m.boundsMin.y,
                             m.boundsMax.z - m.boundsMin.z});
        return size;
    }
    // Sends a whole shortcut: Ctrl down, key down, a frame to act on it, then key up, Ctrl up and
    // another frame. The modifier field of the event stays zero, so Ctrl is expressed only by its
    // own key events, and their order matters.
    void ctrlKey(SDL_Keycode k) {
        SDL_Event ev{};
        ev.type = SDL_KEYDOWN;
        ev.key.keysym.sym = SDLK_LCTRL;
        push(ev);
        ev.key.keysym.sym = k;
        push(ev);
        frames(1);
        // The event still holds k, so the letter is released before Ctrl.
        ev.type = SDL_KEYUP;
        push(ev);
        ev.key.keysym.sym = SDLK_LCTRL;
        push(ev);
        frames(1);
    }

    fs::path tmp;
    // nullopt, the state at the start of each test, stands for a cancelled dialog.
    std::optional<std::string> openAnswer, saveAnswer;
    std::vector<platform::FileSuggestion> openSuggestions, saveSuggestions;
};

TEST_F(ModelFlow, ChangingTheScaleAfterOpeningChangesThePreviewAndTheSavedBundle) {
    runUntilMainActive();
    drop({kSample});
    settle();
    ASSERT_TRUE(data().model);
    saveAnswer = (tmp / "x1.gpb").string();
    clickWidget(0, "bt_make");
    const double box1 = data().modelBox.radius();
    // A copy, so the comparison after the scale change is with the view as it was here.
    const view::OrbitCamera view = data().camera;
    platform::Image before = shot("flow_robot_x1");

    clickWidget(0, "rb_deci", 0); // x10
    EXPECT_EQ(messages().back(), app::kMsgShown);
    // The tolerance follows the size: a radius of 5 must become 50, give or take 0.005.
    EXPECT_NEAR(data().modelBox.radius(), 10 * box1, box1 * 1e-3) << "converted again at x10";
    EXPECT_DOUBLE_EQ(data().camera.distance, view.distance) << "the view stays";
    platform::Image after = shot("flow_robot_x10_same_view");
    // Ten times bigger from the same place: the window is mostly robot now.
    EXPECT_GT(e2e::brightPixels(after, 100, 150, 500, 450, 90),
              e2e::brightPixels(before, 100, 150, 500, 450, 90));

    // A second name keeps x1.gpb on disk, as both bundles are measured below.
    saveAnswer = (tmp / "x10.gpb").string();
    clickWidget(0, "bt_make");
    EXPECT_EQ(messages().back(), app::kMsgWritten);
    EXPECT_NEAR(bundleSize(tmp / "x10.gpb"), 10 * bundleSize(tmp / "x1.gpb"),
                1e-3 * bundleSize(tmp / "x10.gpb"));

    // Double-sided and the split mode convert again too; the scale stays.
    clickWidget(0, "bt_open1");
    // Each of the next two clicks must convert the model once and post one message, hence the + 2.
    const size_t shownBefore = messages().size();
    clickWidget(1, "cb_dblface");
    clickWidget(1, "rb_cutting", 0);
    EXPECT_EQ(messages().size(), shownBefore + 2);
    EXPECT_EQ(data().shownSettings, (pipeline::ModelSettings{10.0, true, pipeline::SplitMode::simple}));
    EXPECT_NEAR(data().modelBox.radius(), 10 * box1, box1 * 1e-3);
}

// A document without materials (a corpus file) shows its faces in the modeller's default white
// material and saves it into the bundle and the .material; the input panel's box turns that off,
// and then the faces are left out as the document describes them.
TEST_F(ModelFlow, ADocumentWithoutMaterialsShowsAndSavesTheDefaultMaterial) {
    VARNHOLT_SKIP_WITHOUT_TOOL("gpbcheck.py");
    const fs::path model = fs::path(VARNHOLT_CORPUS_DIR) / "mqoz/blender-mqo/mqo_files/single_object.mqoz";
    if (!fs::exists(model)) GTEST_SKIP() << "no corpus file " << model;
    runUntilMainActive();
    drop({model.string()});
    settle();
    ASSERT_TRUE(data().model);
    EXPECT_EQ(messages().back(), app::kMsgShown) << "the default material is information, no warning";
    ASSERT_FALSE(app->platform.textArea.lines.empty());
    EXPECT_NE(app->platform.textArea.lines.back().find("既定の白い材質"), std::string::npos)
        << app->platform.textArea.lines.back();
    const platform::Image with = shot("flow_default_material_on");
    const int drawn = e2e::brightPixels(with, 0, 0, with.width, with.height, 150);

    // Saves under the given name, has gpbcheck.py check the bundle together with its material
    // file, and returns that file's text. The material's path comes from the answer: on.gpb gives
    // on.material.
    auto saved = [&](const char* name) {
        saveAnswer = (tmp / name).string();
        clickWidget(0, "bt_make");
        const fs::path material = fs::path(*saveAnswer).replace_extension(".material");
        const std::string cmd = "python3 " + std::string(VARNHOLT_TOOLS_DIR) + "/gpbcheck.py " + *saveAnswer +
                                " --material " + material.string() + " > /dev/null";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << *saveAnswer;
        std::ifstream in(material, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_NE(saved("on.gpb").find("material mat"), std::string::npos);

    clickWidget(0, "bt_open1"); // the input panel
    clickWidget(1, "cb_defmat");
    frames(3);
    EXPECT_FALSE(data().shownSettings.defaultMaterial);
    const platform::Image without = shot("flow_default_material_off");
    const int drawnWithout = e2e::brightPixels(without, 0, 0, without.width, without.height, 150);
    // The margin keeps small differences elsewhere in the window from passing: with 3000 bright
    // pixels left after the change, more than 8000 are needed before it.
    EXPECT_GT(drawn, drawnWithout + 5000) << "the box drawn white, then left out";
    EXPECT_EQ(saved("off.gpb").find("material mat"), std::string::npos);
}

// Applying a setting reads the document again, so deleting the file after it was opened makes the
// change fail. The model, its settings and the panel must then agree on the old value.
TEST_F(ModelFlow, ASettingThatCannotBeAppliedGoesBackWithTheReason) {
    runUntilMainActive();
    // The document is deleted below, so it has to be a copy.
    fs::copy_file(kSample, tmp / "robot.mqo");
    drop({(tmp / "robot.mqo").string()});
    settle();
    fs::remove(tmp / "robot.mqo");
    clickWidget(0, "rb_deci", 2);
    EXPECT_EQ(messages().back(), app::kMsgOpenFailed);
    // Button 2 was clicked; 1 is the choice the model was converted with.
    EXPECT_EQ(platform::selectedIndex(panel(0), "rb_deci"), 1) << "the panel shows what the model has";
    EXPECT_TRUE(data().model);
    ASSERT_FALSE(app->platform.textArea.lines.empty());
    EXPECT_NE(app->platform.textArea.lines.back().find("robot.mqo: "), std::string::npos);
    EXPECT_FALSE(data().outcomes.history.back().detail.empty()) << "with the reason";
}

TEST_F(ModelFlow, AFailedOpenKeepsTheRobotAndSaysWhy) {
    runUntilMainActive();
    drop({kSample});
    settle();
    ASSERT_TRUE(data().model);
    const std::string before = title();

    // The start of a PNG file under a model's extension, so the content has to be refused, not the
    // name.
    std::ofstream(tmp / "picture.mqo", std::ios::binary) << "\x89PNG\r\n\x1a\n0000IHDR";
    fs::create_directories(tmp / "folder.mqo"); // cannot be read as a file, even by root
    // Three ways to fail: wrong content, a folder, and a path that does not exist. The model is
    // checked after each one, so every failure meets a model that survived the one before.
    for (const fs::path& bad : {tmp / "picture.mqo", tmp / "folder.mqo", tmp / "missing.gpb"}) {
        drop({bad.string()});
        settle();
        EXPECT_TRUE(data().model) << bad;
        EXPECT_TRUE(platform::isEnabled(panel(0), "bt_make")) << bad;
        EXPECT_NE(messages().back(), app::kMsgShown) << bad;
        ASSERT_FALSE(app->platform.textArea.lines.empty());
        EXPECT_NE(app->platform.textArea.lines.back().find(bad.filename().string() + ": "), std::string::npos)
            << app->platform.textArea.lines.back();
    }
    EXPECT_EQ(title(), before);
    platform::Image img = shot("flow_failed_open_keeps_robot");
    // The area is 300 by 300 pixels, 90000 in all, so the robot needs to light only a small part
    // of it.
    EXPECT_GT(e2e::brightPixels(img, 250, 150, 550, 450, 90), 2000) << "the robot is still drawn";
}

TEST_F(ModelFlow, SaveDialogSuggestsTheNameAndCompletesTheExtensionCancelIsNoFailure) {
    runUntilMainActive();
    fs::copy_file(kSample, tmp / "phoenix.mqo");
    drop({(tmp / "phoenix.mqo").string()});
    settle();

    // Cancelled: nothing written, no failure message.
    const size_t count = messages().size();
    // No answer has been set yet, so this click is a cancelled save.
    clickWidget(0, "bt_make");
    EXPECT_EQ(messages().size(), count);
    ASSERT_EQ(saveSuggestions.size(), 1u);
    EXPECT_EQ(saveSuggestions[0].name, "phoenix.gpb");
    EXPECT_EQ(saveSuggestions[0].folder, tmp.string());

    fs::create_directories(tmp / "out");
    saveAnswer = (tmp / "out" / "phoenix").string(); // typed without extension
    ctrlKey(SDLK_s);
    EXPECT_EQ(messages().back(), app::kMsgWritten);
    EXPECT_TRUE(fs::exists(tmp / "out" / "phoenix.gpb"));
    EXPECT_TRUE(fs::exists(tmp / "out" / "phoenix.material"));
    // The extension is added before writing, so nothing may appear under the bare name.
    EXPECT_FALSE(fs::exists(tmp / "out" / "phoenix"));
    // The next save starts in the folder saved to last.
    saveAnswer.reset();
    clickWidget(0, "bt_make");
    // Three calls so far: the cancelled click, Ctrl+S and the click just made, cancelled again.
    ASSERT_EQ(saveSuggestions.size(), 3u);
    EXPECT_EQ(saveSuggestions[2].folder, (tmp / "out").string());

    // Ctrl+O opens the dialog in the folder of the last open; a cancel changes nothing.
    ctrlKey(SDLK_o);
    ASSERT_EQ(openSuggestions.size(), 1u);
    // Still the folder of the opened document and not tmp/out: saving elsewhere must not move
    // where the open dialog starts.
    EXPECT_EQ(openSuggestions[0].folder, tmp.string());
    EXPECT_TRUE(data().model);
    const std::vector<std::string> all = messages();
    // Looks through the whole history, so a failure message from any of the cancelled dialogs
    // would be found, not only a last one.
    EXPECT_EQ(std::count(all.begin(), all.end(), std::string(app::kMsgFailed)), 0);
}

TEST_F(ModelFlow, TheTitleNamesTheModelAndItsCounts) {
    runUntilMainActive();
    frames(1);
    EXPECT_EQ(title(), app::kWindowTitle);
    drop({kSample});
    settle();
    const std::string t = title();
    // The bare title must come first; the parts below may stand anywhere after it, and the counts
    // themselves are not compared.
    EXPECT_EQ(t.rfind(app::kWindowTitle, 0), 0u) << t;
    for (const char* part : {"robot.mqo", ": オブジェクト ", "、頂点 ", "、三角形 ", "、材質 "})
        EXPECT_NE(t.find(part), std::string::npos) << t;
    // Delete removes the model, and the title must then drop its name and counts.
    key(SDLK_DELETE);
    frames(1);
    EXPECT_EQ(title(), app::kWindowTitle);
}

} // namespace
