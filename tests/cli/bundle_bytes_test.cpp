// The bundles varnholt-cli writes stay byte for byte what they were when this table was recorded:
// every corpus model and two generated documents (CR LF and LF lines, objects large enough for the
// reader and the conversion to share the work out). A change in speed or memory handling must not
// change a single byte; a change that means to must record the new bytes here.
#include "../support/scratch_folder.h"
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/run_program.h"

namespace fs = std::filesystem;

namespace {

// FNV-1a, 64 bits: enough to tell files apart, and short to record.
uint64_t fnv1a(const std::string& bytes) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

struct Expected {
    std::string input; // below the corpus folder, or genbig.py's arguments
    uint64_t hash;
    size_t size;
};

fs::path freshDir(const std::string& name) {
    return testscratch::freshFolder("bytes-" + name);
}

// Converts input with the classic output's options (and `options`) and compares the bundle with
// the one recorded from earlier releases.
void expectBundle(const fs::path& input, const Expected& e, const fs::path& dir,
                  const std::vector<std::string>& options = {}) {
    SCOPED_TRACE(e.input);
    const fs::path out = dir / "out.gpb";
    fs::remove(out);
    testrun::Run run;
    run.argv = {std::string(VARNHOLT_BINARY_DIR) + "/bin/varnholt-cli", "convert", "-o", out.string(),
                "--classic-material"};
    run.argv.insert(run.argv.end(), options.begin(), options.end());
    run.argv.push_back(input.string());
    run.timeoutMs = 300000;
    const testrun::Outcome r = testrun::run(run, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string bytes = testrun::slurp(out);
    EXPECT_EQ(bytes.size(), e.size);
    EXPECT_EQ(fnv1a(bytes), e.hash) << std::hex << fnv1a(bytes);
}

// Every model of the table, below the corpus folder, converted with options.
void expectCorpusBundles(const fs::path& corpus, const std::vector<Expected>& table, const std::string& name,
                         const std::vector<std::string>& options = {}) {
    const fs::path dir = freshDir(name);
    for (const Expected& e : table) {
        if (!fs::exists(corpus / e.input)) {
            ADD_FAILURE() << "corpus file missing: " << e.input;
            continue;
        }
        expectBundle(corpus / e.input, e, dir, options);
    }
}

TEST(BundleBytes, EveryCorpusModelAsRecorded) {
    const fs::path corpus = VARNHOLT_CORPUS_DIR;
    if (!fs::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
    const std::vector<Expected> table = {
        {"mqo/blender-mqo/mqo_files/mirrored_multiple_axes.mqo", 0xd8466a4931be79fcull, 963},
        {"mqo/blender-mqo/mqo_files/single_material_with_materialex2.mqo", 0x559f1e052452a381ull, 732},
        {"mqo/blender-mqo/mqo_files/single_object_with_bvertex.mqo", 0x5974582edf316a5eull, 166},
        {"mqo/blender-mqo/mqo_files/single_object_with_edge.mqo", 0x9d04040dbe781b38ull, 827},
        {"mqo/blender-mqo/mqo_files/texture.mqo", 0xd7000287474de261ull, 732},
        {"mqo/blender-mqo/mqo_files/vertexattr.mqo", 0x1a53cf254aa1b7b3ull, 731},
        {"mqo/boidsfish/FishModel/Fish.mqo", 0x3f9e72e8f53d0a19ull, 8668},
        {"mqo/driving-sim/mqo/ambulance.mqo", 0xe34b36fdd6ac467full, 26988},
        {"mqo/driving-sim/mqo/fto.mqo", 0x8d5bec74e5bcfcafull, 314492},
        {"mqo/dunsion/Models/Wall.mqo", 0xd349db4583c8b72cull, 16049},
        {"mqo/dunsion/Models/spare/wall - \xE3\x82\xB3\xE3\x83\x94\xE3\x83\xBC.mqo", 0x1b72fcf13547852cull,
         12166},
        {"mqo/lsbattle/Phoenix/Phoenix.mqo", 0xb416040d96423d18ull, 63202},
        {"mqo/mcheli/models/helicopters/oh-1.mqo", 0x33aad1ae7c6ab346ull, 96347},
        {"mqo/mcheli/models/tanks/kv-2.mqo", 0xf5e2e5cd6ba07a32ull, 170107},
        {"mqo/mqo-jsmacro/scripts/autocsg_sample.mqo", 0x674b4f684e479246ull, 28525},
        {"mqo/mqoparser/sample/error/trialnoise.mqo", 0x2ea63d3fea27fa9dull, 1179},
        {"mqo/mqoparser/sample/medaka/medaka.mqo", 0x5720e0237a6f2bc2ull, 13768},
        {"mqo/mqoparser/sample/test/includexml.mqo", 0x2ea63d3fea27fa9dull, 1179},
        {"mqo/rtm-modelpack/assets/minecraft/models/screendoor/ModelMachine_YRhomegeteM.mqo",
         0x7280ed71244da49bull, 107530},
        {"mqo/rtm-renewed/models/n2100_mc.mqo", 0x6aa0f3b4ec20d247ull, 2963320},
        {"mqo/secondfps/Data/a/char4.mqo", 0x7ff25534ec0168c7ull, 115814},
        {"mqo/secondfps/Data/charamodel/char5/char5_exp_ver3.mqo", 0x6e5fcd27da9a8739ull, 1038207},
        {"mqo/secondfps/Data/charamodel/prechar/char3/char3_exp.mqo", 0x23f2578843411169ull, 521727},
        {"mqo/secondfps/Data/obje/night.mqo", 0x1d6827caa02e2a46ull, 35910},
        {"mqo/secondfps/Data/object/hachi.mqo", 0x75dd18899a65ee6full, 34002},
        {"mqo/secondfps/Data/object/\xE3\x81\x9D\xE3\x81\xAE\xE4\xBB\x96/kaitentai0.mqo",
         0xb693990f20535fc7ull, 2400},
        {"mqo/shaders4metaseq/example1.mqo", 0x734984a92beaee57ull, 704},
        {"mqo/ur-fictional/assets/minecraft/models/ModelTrain_UR_322X00_M.mqo", 0xa6406c92609c6af0ull,
         1887926},
        {"mqo/vastspace/mods/surface/models/A10.mqo", 0xaf953d570b82c45cull, 28526},
        {"mqo/vastspace/mods/vastspace/models/containerhead.mqo", 0x82d6dc7c40b55aadull, 24088},
        {"mqoz/blender-mqo/mqo_files/single_object.mqoz", 0x1a53cf254aa1b7b3ull, 731},
        {"mqoz/ienikaeritai/Data/Item/Item.mqoz", 0xc2769cbfa7cb17acull, 9661},
        {"mqoz/rtm-renewed/models/torii.mqoz", 0xefe19ecfe38494c6ull, 36380},
    };
    expectCorpusBundles(corpus, table, "corpus");
}

// Documents without materials get the default material above; --no-default-material gives the
// bundles they had before it (their faces left out).
TEST(BundleBytes, DocumentsWithoutMaterialsWithoutTheDefaultMaterial) {
    const fs::path corpus = VARNHOLT_CORPUS_DIR;
    if (!fs::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
    const std::vector<Expected> table = {
        {"mqo/blender-mqo/mqo_files/mirrored_multiple_axes.mqo", 0x11277bba4d62950eull, 896},
        {"mqo/blender-mqo/mqo_files/single_object_with_edge.mqo", 0xfad7b1533c46d03aull, 736},
        {"mqo/blender-mqo/mqo_files/vertexattr.mqo", 0x97dfb06c15028e81ull, 640},
        {"mqo/mqoparser/sample/test/includexml.mqo", 0x97dfb06c15028e81ull, 640},
        {"mqo/secondfps/Data/object/\xE3\x81\x9D\xE3\x81\xAE\xE4\xBB\x96/kaitentai0.mqo",
         0x85160a8687556420ull, 2362},
        {"mqoz/blender-mqo/mqo_files/single_object.mqoz", 0x97dfb06c15028e81ull, 640},
    };
    expectCorpusBundles(corpus, table, "no-default-material", {"--no-default-material"});
}

TEST(BundleBytes, GeneratedDocumentsAsRecorded) {
    const std::string tool = std::string(VARNHOLT_TOOLS_DIR) + "/genbig.py";
    if (!fs::exists(tool)) GTEST_SKIP() << "no generator at " << tool;
    const std::vector<Expected> table = {
        {"--faces 120000 --objects 3", 0x63e99add28b1e622ull, 4458025},
        {"--faces 60000 --objects 2 --lf", 0xc8381551ee420726ull, 2229296},
    };
    const fs::path dir = freshDir("generated");
    for (const Expected& e : table) {
        const fs::path input = dir / "generated.mqo";
        testrun::Run make;
        make.argv = {"python3", tool, "--out", input.string()};
        for (size_t at = 0, next; at < e.input.size(); at = next + 1) {
            next = e.input.find(' ', at);
            if (next == std::string::npos) next = e.input.size();
            make.argv.push_back(e.input.substr(at, next - at));
        }
        make.timeoutMs = 300000;
        ASSERT_EQ(testrun::run(make, dir).status, 0) << e.input;
        expectBundle(input, e, dir);
    }
}

} // namespace
