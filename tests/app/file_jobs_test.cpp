// The window's open and save jobs and `varnholt-cli convert` write the same bytes: every corpus
// model, through both, with the same choices, gives identical bundles, .material files and PNGs.
#include "app/file_jobs.h"

#include "../support/run_program.h"
#include "../support/scratch_folder.h"
#include "io/file_set_save.h"
#include "platform/image_loader.h"

#include <gtest/gtest.h>

#include "gpb/material_file.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Maps each file name to its bytes, so comparing two of these maps catches a missing or extra file
// as well as differing contents.
std::map<std::string, std::string> filesIn(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) files[e.path().filename().string()] = testrun::slurp(e.path());
    return files;
}

// One set of choices stated twice: as settings for the window's jobs and as words for the command
// line. Change both together, or the outputs differ for a reason that is not a fault of either
// path.
struct Choices {
    const char* name;
    pipeline::ModelSettings model;
    pipeline::OutputSettings output;
    std::vector<std::string> cliWords;
};

pipeline::OutputSettings keptTextureNames() {
    pipeline::OutputSettings s;
    s.texturesPng = false;
    return s;
}

pipeline::OutputSettings animationsWithoutMaterial() {
    pipeline::OutputSettings s;
    s.animations = true;
    s.material = false;
    return s;
}

TEST(FileJobs, TheWindowsJobsWriteWhatTheCliWritesForEveryCorpusModel) {
    const fs::path corpus = VARNHOLT_CORPUS_DIR;
    if (!fs::exists(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
    const std::string cli = VARNHOLT_BINARY_DIR "/bin/varnholt-cli";
    const std::string templatePath = std::string(VARNHOLT_BINARY_DIR "/bin/") + gpb::kLitTemplateName;
    std::vector<fs::path> models;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(corpus)) {
        const std::string ext = e.path().extension().string();
        if (e.is_regular_file() && (ext == ".mqo" || ext == ".mqoz")) models.push_back(e.path());
    }
    // Directory iteration has no fixed order, and the index of a model names its output folder
    // below.
    std::sort(models.begin(), models.end());
    ASSERT_FALSE(models.empty());

    // The model settings are scale, double-sided, split mode and mirror. A setting left at its
    // default has no word, which is why the last row passes neither "--double-sided" nor
    // "--no-mirror".
    const Choices choices[] = {
        {"defaults", {}, {}, {}},
        {"x10-fan-double-nomirror-keep",
         {10.0, true, pipeline::SplitMode::fan, false},
         keptTextureNames(),
         {"--scale", "10", "--split", "fan", "--double-sided", "--no-mirror", "--textures", "keep"}},
        {"x0.1-simple-animations-nomaterial",
         {0.1, false, pipeline::SplitMode::simple, true},
         animationsWithoutMaterial(),
         {"--scale", "0.1", "--split", "simple", "--animations", "--no-material"}},
    };
    const fs::path root = fs::path(VARNHOLT_BINARY_DIR) / "test-tmp" / "file-jobs";
    for (const Choices& c : choices) {
        for (size_t i = 0; i < models.size(); ++i) {
            const fs::path window = root / c.name / std::to_string(i) / "window";
            const fs::path command = root / c.name / std::to_string(i) / "cli";
            // Clears the folder holding both outputs, since a file left by an earlier run would
            // enter the comparison.
            fs::remove_all(window.parent_path());
            fs::create_directories(window);
            fs::create_directories(command);
            SCOPED_TRACE(std::string(c.name) + " " + models[i].string());

            // The window: the open job with its image decoder, then the save job.
            app::JobProgress progress;
            app::OpenInput open{models[i].string(), c.model, platform::loadTextureImage};
            app::OpenResult opened = app::runOpenJob(open, progress);
            app::SaveInput save;
            save.model = std::make_shared<const convert::ConvertedModel>(std::move(opened.model));
            save.modelSettings = c.model;
            save.output = c.output;
            // The window's job is told where the material template is, while the command line
            // below gets no word for it.
            save.output.templatePath = templatePath;
            save.bundlePath = (window / "out.gpb").string();
            // A model that fails to open is not saved and counts as a failure, which the command
            // line's exit status then has to match.
            const bool windowSaved = opened.converted() && app::runSaveJob(save, progress).ok;

            std::vector<std::string> argv = {
                cli, "convert", "-q", models[i].string(), "-o", (command / "out.gpb").string()};
            argv.insert(argv.end(), c.cliWords.begin(), c.cliWords.end());
            testrun::Run run;
            run.argv = argv;
            // Runs in the parent folder because run leaves stdout.txt and stderr.txt where it
            // works, and inside either output folder they would break the comparison.
            const testrun::Outcome o = testrun::run(run, window.parent_path());
            EXPECT_EQ(windowSaved, o.status == 0) << o.err;
            // Compared after failures too, so neither path may leave files that the other does
            // not.
            EXPECT_EQ(filesIn(window), filesIn(command));
        }
    }
}

} // namespace

// Opening a bundle reads; it settles nothing. A save killed between its renames beside the bundle
// keeps its journal and files until a save into that folder settles them.
TEST(FileJobs, OpeningABundleSettlesNothing) {
    const fs::path dir = testscratch::freshFolderForThisTest("file-jobs");
    const fs::path model = dir / "box.mqo";
    // The stream is a temporary, closed at the end of this statement, so the whole model is on
    // disk before the converter reads it.
    std::ofstream(model, std::ios::binary)
        << "Metasequoia Document\r\nFormat Text Ver 1.0\r\n\r\nObject \"box\" {\r\n\tvertex 3 {\r\n"
           "\t\t0 0 0\r\n\t\t1 0 0\r\n\t\t0 1 0\r\n\t}\r\n\tface 1 {\r\n\t\t3 V(0 1 "
           "2)\r\n\t}\r\n}\r\nEof\r\n";
    testrun::Run convert;
    // Without "-o" the bundle lands beside the model as box.gpb, which is opened below.
    convert.argv = {VARNHOLT_BINARY_DIR "/bin/varnholt-cli", "convert", model.string()};
    ASSERT_EQ(testrun::run(convert, dir).status, 0);
    fs::remove(dir / "stdout.txt");
    fs::remove(dir / "stderr.txt");
    // The save runs in a child process because it has to die midway. The parent waits for it
    // before listing the folder, and _exit keeps a child that was not killed from carrying on into
    // the rest of the tests.
    pid_t saver = ::fork();
    if (saver == 0) {
        io::SaveSetOptions options;
        options.onStep = [](io::SaveStep step, size_t i) {
            // SIGKILL cannot be caught, so no cleanup runs. It strikes once the first file has
            // been renamed, leaving the set of two half settled.
            if (step == io::SaveStep::renamed && i == 0) ::raise(SIGKILL);
        };
        io::saveFileSet(
            {{(dir / "other.gpb").string(), "new", {}}, {(dir / "other.material").string(), "new", {}}},
            options);
        ::_exit(3);
    }
    ::waitpid(saver, nullptr, 0);
    // Taken after the killed save, so its leftovers are part of what opening must preserve.
    std::set<std::string> before;
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
        before.insert(e.path().filename().string());
    app::JobProgress progress;
    app::BundleOpenResult opened = app::runBundleOpenJob({(dir / "box.gpb").string(), {}}, progress);
    EXPECT_TRUE(opened.scene) << opened.reason;
    // The lines shown to the user must not mention the interrupted save either.
    for (const std::string& line : opened.lines)
        EXPECT_EQ(line.find("interrupted"), std::string::npos) << line;
    std::set<std::string> after;
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
        after.insert(e.path().filename().string());
    // Compares names only: opening may neither add, remove nor rename a file here.
    EXPECT_EQ(after, before);
}
