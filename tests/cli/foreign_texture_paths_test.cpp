// Models whose textures are named by the author's own disk ("C:\Users\...\assets\...\x.png"),
// converted where the pack lies around them: the textures are found in the pack, the run says
// where and what it wrote, and the engine loads the bundle with them.
#include "../support/run_program.h"
#include "../support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace fs = std::filesystem;

namespace {

fs::path engineLoader() {
    const char* build = std::getenv("ENGINE_BUILD");
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    return fs::path(build   ? build
                    : cache ? fs::path(cache) / "gameplay-engine"
                            : fs::path(home ? home : "/") / ".cache/gameplay-engine") /
           "engine-load";
}

} // namespace

TEST(ForeignTexturePaths, CorpusPacksLoadInTheEngineWithTheirTextures) {
    const fs::path corpus = fs::path(VARNHOLT_CORPUS_DIR) / "mqo";
    const struct {
        fs::path model;
        size_t textures;
    } cases[] = {
        {corpus / "ur-fictional/assets/minecraft/models/ModelTrain_UR_322X00_M.mqo", 4},
        {corpus / "rtm-modelpack/assets/minecraft/models/screendoor/ModelMachine_YRhomegeteM.mqo", 1},
    };
    const fs::path dir = testscratch::freshFolder("cli-foreign-textures");
    const fs::path runSh = fs::path(VARNHOLT_SOURCE_DIR) / "../shared/engine/run.sh";
    for (const auto& c : cases) {
        if (!fs::exists(c.model)) GTEST_SKIP() << "no corpus";
        const fs::path out = dir / (c.model.stem().string() + ".gpb");
        testrun::Run run;
        run.argv = {std::string(VARNHOLT_BINARY_DIR) + "/bin/varnholt-cli", "convert", c.model.string(), "-o",
                    out.string()};
        const testrun::Outcome r = testrun::run(run, dir);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "wrote " + out.string() + ", " + c.model.stem().string() + ".material, " +
                             std::to_string(c.textures) + (c.textures == 1 ? " texture" : " textures") +
                             "\n");
        EXPECT_EQ(r.err.find("not found"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("found at " + corpus.string()), std::string::npos) << r.err;
        // The .material names the copies beside it, not the other machine's path.
        const std::string material = testrun::slurp(dir / (c.model.stem().string() + ".material"));
        EXPECT_EQ(material.find("C:"), std::string::npos) << material;

        if (!fs::exists(engineLoader()) || !fs::exists(runSh)) continue;
        testrun::Run engine;
        engine.argv = {runSh.string(), out.string()};
        engine.timeoutMs = 300000;
        const testrun::Outcome loaded = testrun::run(engine, dir);
        EXPECT_EQ(loaded.status, 0) << loaded.out << loaded.err;
        EXPECT_NE(loaded.out.find("engine-load: OK"), std::string::npos) << loaded.out << loaded.err;
    }
}
