// varnholt-cli in a Ninja build: the dependency file it writes makes Ninja convert a model again
// when one of its textures changes, and only that model.
#include "../support/run_program.h"
#include "../support/scratch_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// The lines Ninja prints for the edges it ran: "[1/2] CONVERT out/name.gpb".
std::vector<std::string> converted(const std::string& out) {
    std::vector<std::string> names;
    for (size_t start = 0, nl; (nl = out.find('\n', start)) != std::string::npos; start = nl + 1) {
        const std::string line = out.substr(start, nl - start);
        const size_t at = line.find("CONVERT ");
        if (at != std::string::npos) names.push_back(line.substr(at + 8));
    }
    return names;
}

} // namespace

TEST(NinjaRebuild, ATouchedTextureConvertsExactlyItsModelAgain) {
    const fs::path corpus = fs::path(VARNHOLT_CORPUS_DIR);
    const fs::path train = corpus / "mqo/ur-fictional";
    const fs::path item = corpus / "mqoz/ienikaeritai/Data/Item";
    if (!fs::exists(train) || !fs::exists(item)) GTEST_SKIP() << "no corpus";
    if (!fs::exists("/usr/bin/ninja")) GTEST_SKIP() << "no ninja (Debian's ninja-build)";
    // The models are copied into the scratch folder, as a texture of theirs is touched.
    const fs::path dir = testscratch::freshFolder("cli-ninja");
    fs::copy(train, dir / "train", fs::copy_options::recursive);
    fs::copy(item, dir / "item", fs::copy_options::recursive);
    const std::string cli = std::string(VARNHOLT_BINARY_DIR) + "/bin/varnholt-cli";
    std::ofstream(dir / "build.ninja")
        << "rule mqo\n"
        << "  command = " << cli << " convert --quiet $in -o $out --depfile $out.d\n"
        << "  depfile = $out.d\n"
        << "  deps = gcc\n"
        << "  description = CONVERT $out\n"
        << "build out/train.gpb | out/train.material: mqo "
           "train/assets/minecraft/models/ModelTrain_UR_322X00_M.mqo\n"
        << "build out/item.gpb | out/item.material: mqo item/Item.mqoz\n";
    auto ninja = [&] {
        testrun::Run run;
        run.argv = {"/usr/bin/ninja", "-C", dir.string(), "-j", "2"};
        run.timeoutMs = 600000;
        const testrun::Outcome r = testrun::run(run, dir);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        std::vector<std::string> names = converted(r.out);
        std::sort(names.begin(), names.end());
        return names;
    };
    EXPECT_EQ(ninja(), (std::vector<std::string>{"out/item.gpb", "out/train.gpb"}));
    EXPECT_TRUE(fs::exists(dir / "out/train.gpb"));
    EXPECT_EQ(ninja(), std::vector<std::string>{}); // up to date

    // Newer than the bundle, however coarse the file system's clock.
    const fs::path texture = dir / "train/assets/minecraft/textures/train/322X00/322X00Door.png";
    fs::last_write_time(texture, fs::last_write_time(dir / "out/train.gpb") + std::chrono::seconds(2));
    EXPECT_EQ(ninja(), std::vector<std::string>{"out/train.gpb"});
    // Back to older than the new bundle, so that only the next touch counts.
    fs::last_write_time(texture, fs::last_write_time(dir / "out/train.gpb") - std::chrono::seconds(2));
    fs::last_write_time(dir / "item/item.png",
                        fs::last_write_time(dir / "out/item.gpb") + std::chrono::seconds(2));
    EXPECT_EQ(ninja(), std::vector<std::string>{"out/item.gpb"});
}
