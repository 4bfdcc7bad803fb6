// The main scene's operations driven like a person would: drops, clicks on the panels, keys,
// and dialogs answered by the test.
#include "../support/tools.h"
#include "e2e_support.h"

#include "app/ui_text.h"
#include "gpb/bundle_reader.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using e2e::panelDrawnAt;
using platform::panelRect;
using testpixels::changedPixels;
using testpixels::orangePixels;

const std::string kSample = std::string(VARNHOLT_SOURCE_DIR) + "/samples/robot.mqo";

class Operations : public e2e::AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        tmp = testscratch::freshFolderForThisTest("e2e");
        app->dialogs.openFile = [this](const std::string& title, const std::vector<platform::FileFilter>& f) {
            dialogTitles.push_back(title);
            openFilters = f;
            return openAnswer;
        };
        app->dialogs.saveFile = [this](const std::string& title, const std::vector<platform::FileFilter>& f) {
            dialogTitles.push_back(title);
            saveFilters = f;
            return saveAnswer;
        };
        app->dialogs.chooseColor = [](const platform::Color8&) { return std::optional<platform::Color8>(); };
        app->spawn = [this](const std::vector<std::string>& argv, const auto&) {
            spawned.push_back(argv);
            return true;
        };
    }

    std::vector<std::string> messages() {
        std::vector<std::string> out;
        for (const auto& e : data().outcomes.history) out.push_back(e.text);
        return out;
    }
    const std::vector<std::string>& printed() { return app->platform.textArea.lines; }
    bool makeEnabled() { return platform::isEnabled(panel(0), "bt_make"); }
    static int gpbcheck(const fs::path& gpb, const fs::path& material) {
        std::string cmd = "python3 " + std::string(VARNHOLT_TOOLS_DIR) + "/gpbcheck.py " + gpb.string() +
                          (material.empty() ? " --no-material" : " --material " + material.string()) +
                          " > /dev/null";
        return std::system(cmd.c_str());
    }
    void dropAndSettle(const std::vector<std::string>& paths) {
        drop(paths);
        frames(3);
    }

    fs::path tmp;
    std::vector<std::string> dialogTitles;
    std::vector<platform::FileFilter> openFilters, saveFilters;
    std::optional<std::string> openAnswer, saveAnswer;
    std::vector<std::vector<std::string>> spawned;
};

TEST_F(Operations, DropTheSampleShowsItAndSaveWritesBundleAndMaterial) {
    VARNHOLT_SKIP_WITHOUT_TOOL("gpbcheck.py");
    runUntilMainActive();
    frames(2);
    platform::Image empty = shot("ops_empty_scene");
    EXPECT_FALSE(makeEnabled());

    dropAndSettle({kSample});
    EXPECT_EQ(messages(), std::vector<std::string>{app::kMsgShown});
    ASSERT_TRUE(data().model);
    ASSERT_EQ(data().previews.size(), 1u);
    EXPECT_TRUE(makeEnabled());
    platform::Image shown = shot("ops_sample_dropped");
    // The robot stands at the orbit centre: many pixels changed there, some in the orange joint
    // colour, while the corners far from it stay as they were.
    EXPECT_GT(changedPixels(empty, shown, 250, 150, 550, 450), 2000);
    EXPECT_GT(orangePixels(shown, 250, 150, 550, 450), 100);
    EXPECT_EQ(changedPixels(empty, shown, 0, 450, 100, 560), 0);

    saveAnswer = (tmp / "robot.gpb").string();
    clickWidget(0, "bt_make");
    EXPECT_EQ(dialogTitles, std::vector<std::string>{"名前をつけて保存"});
    ASSERT_EQ(saveFilters.size(), 1u);
    EXPECT_EQ(saveFilters[0].name, "gpbファイル(*.gpb)");
    EXPECT_EQ(saveFilters[0].patterns, std::vector<std::string>{"*.gpb"});
    EXPECT_EQ(messages().back(), app::kMsgWritten);
    ASSERT_TRUE(fs::exists(tmp / "robot.gpb"));
    ASSERT_TRUE(fs::exists(tmp / "robot.material"));
    EXPECT_EQ(gpbcheck(tmp / "robot.gpb", tmp / "robot.material"), 0);
    shot("ops_saved_message");

    // Opening the bundle lists it, removes the converted model and disables saving; the bundle
    // itself is drawn, in the colours of robot.material.
    dropAndSettle({(tmp / "robot.gpb").string()});
    EXPECT_FALSE(data().model);
    EXPECT_TRUE(data().previews.empty());
    EXPECT_FALSE(makeEnabled());
    EXPECT_GT(data().listing.lines.size(), 5u);
    platform::Image listing = shot("ops_bundle_listing");
    EXPECT_TRUE(data().viewer.scene) << "the bundle is shown";
    EXPECT_GT(orangePixels(listing, 250, 150, 550, 450), 100) << "drawn from the bundle";
    EXPECT_GT(e2e::brightPixels(listing, 4, 4, 200, 200, 200), 200) << "listing lines on screen";
}

TEST_F(Operations, FailedSavesSayFailedAndWriteNothing) {
    runUntilMainActive();
    // Saving with no model: nothing is asked, the save fails.
    platform::queuePush(panel(0), "bt_make");
    frames(2);
    EXPECT_TRUE(dialogTitles.empty());
    dropAndSettle({kSample});

    // Cancelled dialog: nothing written, and no failure to report.
    saveAnswer.reset();
    const size_t count = messages().size();
    clickWidget(0, "bt_make");
    EXPECT_EQ(messages().size(), count);
    EXPECT_TRUE(fs::is_empty(tmp));

    // Template missing: the pair is saved as a pair, so neither file is written, and the save failed.
    const std::string executableDir = app->executableDir;
    app->executableDir = (tmp / "bin").string() + "/";
    saveAnswer = (tmp / "a.b.gpb").string();
    clickWidget(0, "bt_make");
    EXPECT_EQ(messages().back(), app::kMsgFailed);
    EXPECT_FALSE(fs::exists(tmp / "a.b.gpb"));
    EXPECT_FALSE(fs::exists(tmp / "a.b.material"));
    // One line, with the reason.
    EXPECT_EQ(std::count_if(printed().begin(), printed().end(),
                            [](const std::string& l) {
                                return l.find("Not found template") != std::string::npos &&
                                       l.find("ファイルまたはフォルダがありません") != std::string::npos &&
                                       l.find(app::kMsgFailed) == std::string::npos;
                            }),
              1);
    // The log's outcome line quotes the reason; besides it the reason is one line.
    EXPECT_EQ(std::count_if(printed().begin(), printed().end(),
                            [](const std::string& l) {
                                return l.find("template") != std::string::npos &&
                                       l.find(app::kMsgFailed) == std::string::npos;
                            }),
              1);
    app->executableDir = executableDir;

    // A folder that does not exist: failure with the reason on screen, no message of success.
    saveAnswer = (tmp / "missing" / "x.gpb").string();
    clickWidget(0, "bt_make");
    EXPECT_EQ(messages().back(), app::kMsgFailed);
    EXPECT_NE(printed().back().find("x.gpb: "), std::string::npos) << printed().back();
    EXPECT_TRUE(data().model) << "a failed save leaves the model";
}

TEST_F(Operations, OpenDialogFiltersAndMaterialNameFromADottedPath) {
    runUntilMainActive();
    openAnswer = kSample;
    clickWidget(0, "bt_open");
    EXPECT_EQ(dialogTitles, std::vector<std::string>{"開く"});
    // The default filter shows every kind the window opens; then one per kind, then every file.
    ASSERT_EQ(openFilters.size(), 5u);
    EXPECT_EQ(openFilters[0].patterns, (std::vector<std::string>{"*.mqo", "*.mqoz", "*.gpb"}));
    EXPECT_EQ(openFilters[1].patterns, std::vector<std::string>{"*.mqo"});
    EXPECT_EQ(openFilters[2].patterns, std::vector<std::string>{"*.mqoz"});
    EXPECT_EQ(openFilters[3].patterns, std::vector<std::string>{"*.gpb"});
    EXPECT_EQ(openFilters[4].patterns, std::vector<std::string>{"*"});
    for (const platform::FileFilter& f : openFilters)
        EXPECT_TRUE(f.name.find("Model") == std::string::npos && f.name != "All") << f.name;
    EXPECT_TRUE(data().model);
    saveAnswer = (tmp / "a.b.gpb").string();
    clickWidget(0, "bt_make");
    EXPECT_EQ(messages().back(), app::kMsgWritten);
    EXPECT_TRUE(fs::exists(tmp / "a.b.material"));

    // A cancelled open dialog changes nothing.
    openAnswer.reset();
    clickWidget(0, "bt_open");
    EXPECT_TRUE(data().model);
}

TEST_F(Operations, FailedOpensSayWhyAndKeepTheShownModel) {
    runUntilMainActive();
    dropAndSettle({kSample});
    ASSERT_TRUE(data().model);

    dropAndSettle({(tmp / "nothing-here.mqo").string()});
    EXPECT_EQ(messages().back(), app::kMsgOpenFailed);
    EXPECT_TRUE(data().model);
    EXPECT_TRUE(makeEnabled());
    // The reason in the strip and in the log, after the file's name.
    EXPECT_NE(data().outcomes.strip.text.find("nothing-here.mqo"), std::string::npos);
    // The system's reason in the window's language.
    EXPECT_NE(data().outcomes.history.back().detail.find("ファイルまたはフォルダがありません"),
              std::string::npos)
        << data().outcomes.history.back().detail;
    EXPECT_NE(printed().back().find("nothing-here.mqo: ファイルまたはフォルダがありません"),
              std::string::npos)
        << printed().back();

    std::ofstream(tmp / "notes.txt") << "hello\n";
    dropAndSettle({(tmp / "notes.txt").string()});
    EXPECT_EQ(messages().back(), app::kMsgLoadFailed);
    EXPECT_NE(data().outcomes.history.back().detail.find("Metasequoia"), std::string::npos)
        << data().outcomes.history.back().detail;

    // A bundle that cannot be opened, named in capitals: read as a bundle all the same.
    dropAndSettle({(tmp / "MODEL.GPB").string()});
    EXPECT_EQ(messages().back(), app::kMsgOpenFailed);
    shot("ops_open_failed_reason");
}

TEST_F(Operations, TextAreaGrowsForTheCharactersItsTextBrings) {
    runUntilMainActive();
    // The atlas holds the program's own texts, not whole ranges: the name's characters are added
    // for the next frames (Ж, not in the M+ face, from the fallback face when installed).
    const platform::FontAsset* text = platform::findFont(app->platform.fonts, "text");
    ASSERT_TRUE(text && text->font);
    EXPECT_FALSE(text->font->FindGlyphNoFallback(0x6F22)) << "漢 is in no text of the program";
    const std::string name = "漢薔薇-Жук.mqo";
    dropAndSettle({(tmp / name).string()});
    EXPECT_EQ(messages().back(), app::kMsgOpenFailed);
    ASSERT_FALSE(printed().empty());
    EXPECT_NE(printed().back().find(name), std::string::npos);
    text = platform::findFont(app->platform.fonts, "text");
    ASSERT_TRUE(text && text->font);
    EXPECT_TRUE(text->font->FindGlyphNoFallback(0x8594)); // 薔
    if (std::filesystem::exists("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")) {
        EXPECT_TRUE(text->font->FindGlyphNoFallback(0x0416)); // Ж
    }
    EXPECT_TRUE(text->font->FindGlyphNoFallback(0x6F22)); // 漢
    EXPECT_FALSE(text->font->FindGlyphNoFallback(0x9B31)) << "鬱 was in no text";
    shot("ops_text_area_grown");
}

TEST_F(Operations, TwoFilesDroppedTogetherLeaveOnlyTheSecond) {
    runUntilMainActive();
    fs::copy_file(kSample, tmp / "first.mqo");
    fs::copy_file(kSample, tmp / "second.mqo");
    dropAndSettle({(tmp / "first.mqo").string(), (tmp / "second.mqo").string()});
    // Copied without its texture, the sample opens with a warning.
    EXPECT_EQ(messages(), (std::vector<std::string>{app::kMsgShownWithWarnings, app::kMsgShownWithWarnings}));
    ASSERT_TRUE(data().model);
    EXPECT_EQ(data().model->sourcePath, (tmp / "second.mqo").string());
    EXPECT_EQ(data().previews[0].model, 0);
}

TEST_F(Operations, DeleteAndClearEmptyTheScene) {
    runUntilMainActive();
    dropAndSettle({kSample});
    ASSERT_TRUE(data().model);
    key(SDLK_DELETE);
    EXPECT_FALSE(data().model);
    EXPECT_FALSE(makeEnabled());
    dropAndSettle({kSample});
    clickWidget(0, "bt_clear");
    EXPECT_FALSE(data().model);
    EXPECT_TRUE(data().previews.empty());
}

TEST_F(Operations, PanelTogglesAndF9) {
    runUntilMainActive();
    frames(2);
    clickWidget(0, "bt_open1");
    clickWidget(0, "bt_open2");
    frames(1);
    platform::Image all = shot("ops_all_panels");
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(panelDrawnAt(all, panelRect(app->platform, panel(i)))) << i;
    EXPECT_EQ(data().panelShown, (std::array<bool, 4>{true, true, true, true}));

    clickWidget(0, "bt_open3");
    clickWidget(0, "bt_open1");
    frames(1);
    platform::Image some = shot("ops_panels_toggled_back");
    EXPECT_FALSE(panelDrawnAt(some, panelRect(app->platform, panel(1))));
    EXPECT_TRUE(panelDrawnAt(some, panelRect(app->platform, panel(2))));
    EXPECT_FALSE(panelDrawnAt(some, panelRect(app->platform, panel(3))));

    key(SDLK_F9);
    frames(1);
    platform::Image hidden = shot("ops_f9_hides_main_panel");
    EXPECT_FALSE(panelDrawnAt(hidden, panelRect(app->platform, panel(0))));
    EXPECT_FALSE(data().panelShown[0]);
    key(SDLK_F9);
    frames(1);
    EXPECT_TRUE(panelDrawnAt(shot("ops_f9_shows_main_panel"), panelRect(app->platform, panel(0))));
}

TEST_F(Operations, F1TogglesTheAnimationBoxAndOpensTheHelpFile) {
    runUntilMainActive();
    EXPECT_FALSE(platform::isEnabled(panel(3), "cb_anim"));
    key(SDLK_F1);
    EXPECT_TRUE(platform::isEnabled(panel(3), "cb_anim"));
    key(SDLK_F1);
    EXPECT_FALSE(platform::isEnabled(panel(3), "cb_anim"));
    const std::vector<std::string> expected = {"xdg-open", app->executableDir + "readme.txt"};
    EXPECT_EQ(spawned, (std::vector<std::vector<std::string>>{expected, expected}));
}

TEST_F(Operations, OnlyAnEnabledCheckedAnimationBoxAddsAnimations) {
    runUntilMainActive();
    dropAndSettle({kSample}); // robot.json lies beside it
    // Checked but disabled (as a restored setting leaves it before F1): no animations.
    platform::setChecked(panel(3), "cb_anim", 0, true);
    ASSERT_FALSE(platform::isEnabled(panel(3), "cb_anim"));
    saveAnswer = (tmp / "disabled.gpb").string();
    clickWidget(0, "bt_make");
    ASSERT_EQ(messages().back(), app::kMsgWritten);
    gpb::GpbBundle bundle;
    ASSERT_TRUE(gpb::loadBundleFile(saveAnswer->c_str(), bundle).ok);
    EXPECT_TRUE(bundle.animations.list.empty());
    shot("ops_disabled_animation_box");

    key(SDLK_F1); // enabled and checked
    saveAnswer = (tmp / "enabled.gpb").string();
    clickWidget(0, "bt_make");
    ASSERT_EQ(messages().back(), app::kMsgWritten);
    gpb::GpbBundle animated;
    ASSERT_TRUE(gpb::loadBundleFile(saveAnswer->c_str(), animated).ok);
    EXPECT_FALSE(animated.animations.list.empty());
}

TEST_F(Operations, CtrlReleasedWhileADialogWasOpenIsNotHeldAfterIt) {
    runUntilMainActive();
    dropAndSettle({kSample});
    // Ctrl+O opens the dialog; the release of Ctrl goes to the dialog, never to the window.
    SDL_Event ev{};
    ev.type = SDL_KEYDOWN;
    ev.key.keysym.sym = SDLK_LCTRL;
    push(ev);
    ev.key.keysym.sym = SDLK_o;
    push(ev);
    frames(1);
    ASSERT_EQ(dialogTitles.size(), 1u);
    ev.type = SDL_KEYUP; // "o" only
    push(ev);
    frames(1);
    EXPECT_FALSE(platform::keyHeld(app->platform.input, SDLK_LCTRL));
    // A plain "s" afterwards is no Ctrl+S.
    saveAnswer = (tmp / "never.gpb").string();
    key(SDLK_s);
    EXPECT_EQ(dialogTitles.size(), 1u);
}

class CommandLine : public e2e::AppTest {
  protected:
    void SetUp() override {
        configHome = e2e::freshConfigHome();
        app = std::make_unique<app::App>();
        std::string a0 = "varnholt", a1 = "/nonexistent/first.mqo", a2 = kSample;
        char* argv[] = {a0.data(), a1.data(), a2.data(), nullptr};
        // template.material, readme.txt and the catalogues lie beside the real executable.
        app->executableDir = std::string(VARNHOLT_BINARY_DIR) + "/bin/";
        app->language = language;
        ASSERT_TRUE(app::initApp(*app, 3, argv)) << app->platform.lastError;
    }
};

TEST_F(CommandLine, FilesNamedAtStartOpenInOrderAsIfDropped) {
    runUntilMainActive();
    frames(2);
    ASSERT_EQ(data().outcomes.history.size(), 2u);
    EXPECT_EQ(data().outcomes.history[0].text, app::kMsgOpenFailed);
    EXPECT_EQ(data().outcomes.history[1].text, app::kMsgShown);
    EXPECT_TRUE(data().model);
    EXPECT_TRUE(platform::isEnabled(panel(0), "bt_make"));
}

} // namespace
