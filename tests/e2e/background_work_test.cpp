// Opening, converting again and saving in the background: the frames go on with progress shown,
// Esc leaves the previous model, a running save cannot be started again, and the bundle is the
// command line's.
#include "../support/file_rewriter.h"
#include "../support/tools.h"
#include "e2e_support.h"

#include "app/background_work.h"
#include "app/panel_settings.h"
#include "app/ui_text.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

namespace fs = std::filesystem;

const std::string kSample = std::string(VARNHOLT_SOURCE_DIR) + "/samples/robot.mqo";

std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class BackgroundWork : public e2e::AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        VARNHOLT_SKIP_WITHOUT_TOOL("genbig.py");
        tmp = testscratch::freshFolderForThisTest("e2e");
        // A generated document of a few objects; large enough to be worth a thread, small
        // enough to stay quick.
        big = (tmp / "grid.mqo").string();
        const std::string cmd = "python3 " + std::string(VARNHOLT_TOOLS_DIR) +
                                "/genbig.py --faces 20000 --objects 4 --out " + big + " > /dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        app->dialogs.saveFile = [this](const std::string&, const std::vector<platform::FileFilter>&) {
            ++saveDialogs;
            return std::optional<std::string>((tmp / "grid.gpb").string());
        };
        // Textures are loaded on the job's thread: holding the loader holds the job mid-way, so
        // the test sees it running for as many frames as it wants.
        app->loadTexture = [this](const std::string&) -> convert::TextureHandle {
            while (hold) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return nullptr;
        };
        runUntilMainActive();
        data().work.inlineBelowBytes = 0; // everything goes through the worker thread
    }
    void TearDown() override {
        hold = false;
        AppTest::TearDown();
    }
    // Runs frames until no work is left (false after 60 s).
    bool runUntilIdle() {
        const uint64_t limit = platform::nowMillis() + 60000;
        while (app::workBusy(data())) {
            if (platform::nowMillis() > limit || !frame()) return false;
        }
        return true;
    }
    std::vector<std::string> messages() {
        std::vector<std::string> out;
        for (const auto& e : data().outcomes.history) out.push_back(e.text);
        return out;
    }
    bool mainEnabled(const char* name) { return platform::isEnabled(panel(0), name); }

    fs::path tmp;
    std::string big;
    std::atomic<bool> hold{false};
    int saveDialogs = 0;
};

TEST_F(BackgroundWork, FramesGoOnWithProgressWhileALargeDocumentOpens) {
    hold = true;
    drop({big});
    frames(1);
    ASSERT_TRUE(app::workBusy(data()));
    const uint64_t before = app->platform.frameRate.frameCount;
    frames(10);
    EXPECT_EQ(app->platform.frameRate.frameCount, before + 10);
    ASSERT_TRUE(data().work.job);
    // Reading ends on its own while the frames go on (slower in a sanitizer build than ten
    // frames); the held texture loader keeps the job converting.
    runUntil([this] { return data().work.job->progress.stage.load() != int(app::JobStage::reading); });
    EXPECT_EQ(data().work.job->progress.stage.load(), int(app::JobStage::converting));
    EXPECT_FALSE(mainEnabled("bt_open"));
    EXPECT_FALSE(mainEnabled("bt_clear"));
    EXPECT_FALSE(mainEnabled("bt_make"));
    const std::string stage = platform::findWidget(*data().work.panel, "tx_stage")->caption;
    EXPECT_EQ(stage.rfind(app::kStageConverting, 0), 0u) << stage;
    EXPECT_NE(stage.find("grid.mqo"), std::string::npos) << stage;
    // The progress bar's frame across the middle of the window and the panel below it.
    platform::Image img = shotAsIs("background_open_in_progress");
    EXPECT_GT(e2e::brightPixels(img, 160, 300, 640, 320, 190), 300);
    EXPECT_TRUE(e2e::panelDrawnAt(img, platform::panelRect(app->platform, *data().work.panel)));

    hold = false;
    ASSERT_TRUE(runUntilIdle());
    ASSERT_TRUE(data().model);
    EXPECT_EQ(data().model->parts.size(), 4u);
    const std::string shown = messages().back();
    EXPECT_TRUE(shown == app::kMsgShown || shown == app::kMsgShownWithWarnings) << shown;
    EXPECT_TRUE(mainEnabled("bt_open"));
    EXPECT_TRUE(mainEnabled("bt_make"));
    EXPECT_FALSE(data().work.panel->shown);
    shot("background_open_done");
}

TEST_F(BackgroundWork, EscLeavesThePreviousModelAndDroppedFilesWaitTheirTurn) {
    drop({kSample});
    frames(1); // the frame that takes the drop
    ASSERT_TRUE(runUntilIdle());
    ASSERT_TRUE(data().model);
    ASSERT_EQ(data().model->sourcePath, kSample);

    hold = true;
    drop({big});
    frames(2);
    ASSERT_TRUE(app::workBusy(data()));
    key(SDLK_ESCAPE);
    EXPECT_FALSE(app::workBusy(data()));
    hold = false;
    ASSERT_TRUE(data().model);
    EXPECT_EQ(data().model->sourcePath, kSample);
    EXPECT_TRUE(mainEnabled("bt_make"));
    // A cancelled job's result is read only once the job says it has finished writing it (its
    // flag is stored with release after the result): it stopped before a converted model.
    for (const std::shared_ptr<app::JobSlot>& slot : data().work.retired) {
        const uint64_t limit = platform::nowMillis() + 60000;
        while (!slot->finished.load(std::memory_order_acquire) && platform::nowMillis() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(slot->finished.load(std::memory_order_acquire));
        EXPECT_FALSE(slot->open.converted());
    }

    // Two files dropped while one opens: each in turn, the last one stays.
    hold = true;
    drop({big});
    frames(2);
    drop({kSample});
    frames(2);
    EXPECT_EQ(data().work.queued.size(), 1u);
    hold = false;
    ASSERT_TRUE(runUntilIdle());
    ASSERT_TRUE(data().model);
    EXPECT_EQ(data().model->sourcePath, kSample);
}

TEST_F(BackgroundWork, ARunningSaveCannotStartAgainAndWritesTheCommandLinesBytes) {
    drop({big});
    frames(1);
    ASSERT_TRUE(runUntilIdle());
    ASSERT_TRUE(data().model);

    platform::queuePush(panel(0), "bt_make");
    frames(1);
    ASSERT_TRUE(app::workBusy(data()));
    EXPECT_EQ(saveDialogs, 1);
    EXPECT_FALSE(mainEnabled("bt_make"));
    app::requestSave(*app, data()); // a second start while the first runs does nothing
    platform::queuePush(panel(0), "bt_make");
    frames(1);
    EXPECT_EQ(saveDialogs, 1);
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(messages().back(), app::kMsgWritten);
    EXPECT_TRUE(mainEnabled("bt_make"));

    const fs::path cli = fs::path(VARNHOLT_BINARY_DIR) / "bin" / "varnholt-cli";
    const std::string cmd = cli.string() + " convert -o " + (tmp / "cli.gpb").string() + " " + big;
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string saved = readBytes(tmp / "grid.gpb");
    EXPECT_GT(saved.size(), 100000u);
    EXPECT_TRUE(saved == readBytes(tmp / "cli.gpb")) << "bundle bytes differ from the command line's";
    EXPECT_TRUE(readBytes(tmp / "grid.material") == readBytes(tmp / "cli.material"));
}

// A setting changed with a large model shown converts it again on the worker: the old model stays
// on show meanwhile, the view stays, and Esc puts the panel back to what the shown model has.
TEST_F(BackgroundWork, ASettingChangeConvertsALargeModelAgainOnTheWorker) {
    drop({big});
    frames(1);
    ASSERT_TRUE(runUntilIdle());
    ASSERT_TRUE(data().model);
    const std::shared_ptr<const convert::ConvertedModel> first = data().model;
    clickWidget(0, "bt_open1"); // the input panel
    ASSERT_TRUE(runUntilIdle());
    const double distance = data().camera.distance;

    hold = true;
    clickWidget(1, "rb_cutting", 0);
    ASSERT_TRUE(app::workBusy(data()));
    EXPECT_EQ(data().work.kind, app::BackgroundWork::Kind::reconvert);
    EXPECT_EQ(data().model, first) << "the shown model stays while its reconversion runs";
    frames(5);
    EXPECT_EQ(data().model, first);
    hold = false;
    ASSERT_TRUE(runUntilIdle());
    ASSERT_TRUE(data().model);
    EXPECT_NE(data().model, first);
    EXPECT_EQ(data().shownSettings.split, pipeline::SplitMode::simple);
    EXPECT_EQ(data().camera.distance, distance) << "a reconversion keeps the view";
    const std::string shown = messages().back();
    EXPECT_TRUE(shown == app::kMsgShown || shown == app::kMsgShownWithWarnings) << shown;

    const std::shared_ptr<const convert::ConvertedModel> second = data().model;
    hold = true;
    clickWidget(1, "rb_cutting", 1);
    ASSERT_TRUE(app::workBusy(data()));
    key(SDLK_ESCAPE);
    EXPECT_FALSE(app::workBusy(data()));
    EXPECT_EQ(app::readModelSettings(data()).split, pipeline::SplitMode::simple)
        << "the panel shows what the model has";
    hold = false;
    frames(5);
    EXPECT_FALSE(app::workBusy(data())) << "no new reconversion after the cancel";
    EXPECT_EQ(data().model, second);
}

// A save job shares the model it writes: clearing the window while it runs changes nothing in it.
TEST_F(BackgroundWork, ASaveOwnsItsModelWhateverTheWindowDoes) {
    drop({big});
    frames(1);
    ASSERT_TRUE(runUntilIdle());
    app::SaveInput input;
    input.model = data().model;
    input.output.templatePath = std::string(VARNHOLT_BINARY_DIR) + "/bin/template.material";
    input.bundlePath = (tmp / "owned.gpb").string();
    app::SaveResult saved;
    app::JobProgress progress;
    std::thread job([&] { saved = app::runSaveJob(input, progress); });
    app::clearAll(*app, data());
    frames(2);
    job.join();
    EXPECT_TRUE(saved.ok);
    EXPECT_FALSE(data().model);
    EXPECT_GT(fs::file_size(tmp / "owned.gpb"), 100000u);
}

// A large .gpb is read on the worker too, and then listed and drawn as a small one is.
TEST_F(BackgroundWork, ALargeBundleOpensOnTheWorker) {
    const fs::path cli = fs::path(VARNHOLT_BINARY_DIR) / "bin" / "varnholt-cli";
    const std::string cmd = cli.string() + " convert -q -o " + (tmp / "grid.gpb").string() + " " + big;
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    drop({(tmp / "grid.gpb").string()});
    frames(1);
    ASSERT_TRUE(app::workBusy(data()));
    EXPECT_EQ(data().work.kind, app::BackgroundWork::Kind::bundle);
    ASSERT_TRUE(runUntilIdle());
    ASSERT_TRUE(data().viewer.scene);
    EXPECT_EQ(data().listing.fileName, "grid.gpb");
    EXPECT_FALSE(data().listing.lines.empty());
    const std::string shown = messages().back();
    EXPECT_TRUE(shown == app::kMsgShown || shown == app::kMsgShownWithWarnings) << shown;
    shot("background_bundle_open_done");
}

// Another program rewrites the dropped model in place and cuts it while the window reads it: the
// open fails with that reason in the window's language, and the model on show stays.
TEST_F(BackgroundWork, AModelRewrittenWhileItIsReadLeavesTheShownOne) {
    drop({kSample});
    frames(1);
    ASSERT_TRUE(runUntilIdle());
    ASSERT_TRUE(data().model);
    const std::string whole = readBytes(big);
    const std::string other = readBytes(kSample);
    using testrewrite::Step;
    using us = std::chrono::microseconds;
    testrewrite::Rewriter rewriter(big, {{Step::overwrite, other, 0, us(200)},
                                         {Step::truncate, "", whole.size() / 2, us(0)},
                                         {Step::overwrite, whole, 0, us(1000)},
                                         {Step::truncate, "", whole.size() / 3, us(500)},
                                         {Step::writeAnew, whole, 0, us(3000)}});
    bool told = false;
    // Until one open was caught reading at a change (nearly every one is).
    for (int attempt = 0; attempt < 100 && !told; ++attempt) {
        const auto before = data().model;
        drop({big});
        frames(1);
        ASSERT_TRUE(runUntilIdle());
        const app::Outcome& last = data().outcomes.history.back();
        if (last.text != app::kMsgOpenFailed) continue; // a read between two changes shows what it read
        EXPECT_EQ(last.detail, "読んでいる間にファイルが変わりました");
        EXPECT_EQ(data().model, before) << "the shown model stays";
        told = true;
    }
    ASSERT_TRUE(told);
    frames(2);
    shot("background_open_changed_while_read");
}

} // namespace
