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
    // The loop variable has to be unsigned. Where char is signed, a byte such as 0xE3 would be
    // sign-extended and flip the upper bits of h too, giving another hash than the recorded one.
    for (unsigned char c : bytes) {
        // The XOR comes before the multiplication, which is what makes this FNV-1a rather than
        // FNV-1. The product wraps modulo 2^64, as unsigned arithmetic defines, and an empty input
        // gives back the start value.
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

// The three tests pass different names, "corpus", "no-default-material" and "generated", so that
// they don't write their out.gpb over one another.
fs::path freshDir(const std::string& name) {
    return testscratch::freshFolder("bytes-" + name);
}

// Converts input with the classic output's options (and `options`) and compares the bundle with
// the one recorded from earlier releases.
void expectBundle(const fs::path& input, const Expected& e, const fs::path& dir,
                  const std::vector<std::string>& options = {}) {
    SCOPED_TRACE(e.input);
    const fs::path out = dir / "out.gpb";
    // The rows of a table share dir and therefore out.gpb. Without this removal, a conversion that
    // exits with 0 but writes nothing would be compared through the bundle of the row before it.
    fs::remove(out);
    testrun::Run run;
    run.argv = {std::string(VARNHOLT_BINARY_DIR) + "/bin/varnholt-cli", "convert", "-o", out.string(),
                "--classic-material"};
    run.argv.insert(run.argv.end(), options.begin(), options.end());
    run.argv.push_back(input.string());
    run.timeoutMs = 300000;
    const testrun::Outcome r = testrun::run(run, dir);
    // A fatal assertion in a helper leaves only that helper: the bundle isn't read after a failed
    // conversion, but the caller's loop still goes on to its next row.
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string bytes = testrun::slurp(out);
    EXPECT_EQ(bytes.size(), e.size);
    // The message repeats the hash in hexadecimal, ready to be copied into the table. Leading
    // zeros are dropped, so a hash like 0x0d9b8bac205b78c0 shows up as d9b8bac205b78c0.
    EXPECT_EQ(fnv1a(bytes), e.hash) << std::hex << fnv1a(bytes);
}

// Every model of the table, below the corpus folder, converted with options.
void expectCorpusBundles(const fs::path& corpus, const std::vector<Expected>& table, const std::string& name,
                         const std::vector<std::string>& options = {}) {
    const fs::path dir = freshDir(name);
    for (const Expected& e : table) {
        if (!fs::exists(corpus / e.input)) {
            // A single missing model fails the test without stopping it, so the remaining rows are
            // still compared. Only a corpus folder that is missing altogether makes the tests
            // skip.
            ADD_FAILURE() << "corpus file missing: " << e.input;
            continue;
        }
        expectBundle(corpus / e.input, e, dir, options);
    }
}

TEST(BundleBytes, EveryCorpusModelAsRecorded) {
    const fs::path corpus = VARNHOLT_CORPUS_DIR;
    if (!fs::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
    // Non-ASCII names are spelled as UTF-8 bytes, so they don't depend on the encoding of this
    // source. A hex escape runs on as long as hex digits follow, which is why it matters that '.'
    // or '/' comes after the last one. Different documents may share a hash:
    // single_object_with_bvertex.mqo, vertexattr.mqo and single_object.mqoz all give the same 1243
    // bytes.
    const std::vector<Expected> table = {
        {"mqo/blender-mqo/mqo_files/mirrored_multiple_axes.mqo", 0xd8466a4931be79fcull, 963},
        {"mqo/blender-mqo/mqo_files/single_material_with_materialex2.mqo", 0x4231f4a67f6f4ab4ull, 1244},
        {"mqo/blender-mqo/mqo_files/single_object_with_bvertex.mqo", 0xffd24f4fd1a7a280ull, 1243},
        {"mqo/blender-mqo/mqo_files/single_object_with_edge.mqo", 0x53f7b1e872ac9c4full, 1339},
        {"mqo/blender-mqo/mqo_files/texture.mqo", 0xdd18df6c5ff58834ull, 1244},
        {"mqo/blender-mqo/mqo_files/vertexattr.mqo", 0xffd24f4fd1a7a280ull, 1243},
        {"mqo/boidsfish/FishModel/Fish.mqo", 0xfdeb3f6f3965812eull, 10492},
        {"mqo/driving-sim/mqo/ambulance.mqo", 0x15b058e1d76db3faull, 32876},
        {"mqo/driving-sim/mqo/fto.mqo", 0xb69fab84051c7f4bull, 360572},
        {"mqo/dunsion/Models/Wall.mqo", 0x9574b1e7b605c186ull, 16049},
        {"mqo/dunsion/Models/spare/wall - \xE3\x82\xB3\xE3\x83\x94\xE3\x83\xBC.mqo", 0xd1f4e5059cba7768ull,
         12934},
        {"mqo/lsbattle/Phoenix/Phoenix.mqo", 0x28ae270af2497e2full, 63202},
        {"mqo/mcheli/models/helicopters/oh-1.mqo", 0xa5d7db4c7a89791bull, 99899},
        {"mqo/mcheli/models/tanks/kv-2.mqo", 0x2766e911891a0f7aull, 174523},
        {"mqo/mqo-jsmacro/scripts/autocsg_sample.mqo", 0x0d9b8bac205b78c0ull, 34582},
        {"mqo/mqoparser/sample/error/trialnoise.mqo", 0xe7b6c2d41e9b9f70ull, 1243},
        {"mqo/mqoparser/sample/medaka/medaka.mqo", 0x10ffc88f3a4e965cull, 20040},
        {"mqo/mqoparser/sample/test/includexml.mqo", 0xe7b6c2d41e9b9f70ull, 1243},
        {"mqo/rtm-modelpack/assets/minecraft/models/screendoor/ModelMachine_YRhomegeteM.mqo",
         0xb8cd43c057472c23ull, 105930},
        {"mqo/rtm-renewed/models/n2100_mc.mqo", 0xe9285c91938752f5ull, 4197628},
        {"mqo/secondfps/Data/a/char4.mqo", 0x1d92c11fd6f8d3b8ull, 122502},
        {"mqo/secondfps/Data/charamodel/char5/char5_exp_ver3.mqo", 0xd43a861b39cfe37full, 1086431},
        {"mqo/secondfps/Data/charamodel/prechar/char3/char3_exp.mqo", 0xee81a18370f7e7b0ull, 516191},
        {"mqo/secondfps/Data/obje/night.mqo", 0xbf23492b28839becull, 29394},
        {"mqo/secondfps/Data/object/hachi.mqo", 0xa60002f79374bbfbull, 33090},
        {"mqo/secondfps/Data/object/\xE3\x81\x9D\xE3\x81\xAE\xE4\xBB\x96/kaitentai0.mqo",
         0xddc375a06ddb6e5bull, 41347},
        {"mqo/shaders4metaseq/example1.mqo", 0x734984a92beaee57ull, 704},
        {"mqo/ur-fictional/assets/minecraft/models/ModelTrain_UR_322X00_M.mqo", 0x5634e4eed68bab6dull,
         2189078},
        {"mqo/vastspace/mods/surface/models/A10.mqo", 0xbe116b7e6024b5daull, 31576},
        {"mqo/vastspace/mods/vastspace/models/containerhead.mqo", 0x14ac833a7cac038bull, 23608},
        {"mqoz/blender-mqo/mqo_files/single_object.mqoz", 0xffd24f4fd1a7a280ull, 1243},
        {"mqoz/ienikaeritai/Data/Item/Item.mqoz", 0xcf87b159cb3d8df6ull, 22973},
        {"mqoz/rtm-renewed/models/torii.mqoz", 0xc516fb693e9eba20ull, 51996},
    };
    expectCorpusBundles(corpus, table, "corpus");
}

// Documents without materials get the default material above; --no-default-material gives the
// bundles they had before it (their faces left out).
TEST(BundleBytes, DocumentsWithoutMaterialsWithoutTheDefaultMaterial) {
    const fs::path corpus = VARNHOLT_CORPUS_DIR;
    if (!fs::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
    // Each input here is also in the table above, with a larger bundle there: vertexattr.mqo takes
    // 1243 bytes with the default material and 1152 without it. A model whose bundle changes in
    // one table may need a new record in both.
    const std::vector<Expected> table = {
        {"mqo/blender-mqo/mqo_files/mirrored_multiple_axes.mqo", 0x11277bba4d62950eull, 896},
        {"mqo/blender-mqo/mqo_files/single_object_with_edge.mqo", 0x36a075fb70e7375aull, 1248},
        {"mqo/blender-mqo/mqo_files/vertexattr.mqo", 0xc154ad5316958b59ull, 1152},
        {"mqo/mqoparser/sample/test/includexml.mqo", 0xc154ad5316958b59ull, 1152},
        {"mqo/secondfps/Data/object/\xE3\x81\x9D\xE3\x81\xAE\xE4\xBB\x96/kaitentai0.mqo",
         0xaf4f0175314e6329ull, 34272},
        {"mqoz/blender-mqo/mqo_files/single_object.mqoz", 0xc154ad5316958b59ull, 1152},
    };
    expectCorpusBundles(corpus, table, "no-default-material", {"--no-default-material"});
}

TEST(BundleBytes, GeneratedDocumentsAsRecorded) {
    const std::string tool = std::string(VARNHOLT_TOOLS_DIR) + "/genbig.py";
    if (!fs::exists(tool)) GTEST_SKIP() << "no generator at " << tool;
    // Here input holds the generator's arguments, separated by exactly one space, while hash and
    // size still describe the converted bundle and not the generated document.
    const std::vector<Expected> table = {
        {"--faces 120000 --objects 3", 0xd96ba7720be619caull, 4458025},
        {"--faces 60000 --objects 2 --lf", 0xadd667c87549bb4eull, 2229296},
    };
    const fs::path dir = freshDir("generated");
    for (const Expected& e : table) {
        // Both rows generate into this one path, so each document has to be converted before the
        // next one is made.
        const fs::path input = dir / "generated.mqo";
        testrun::Run make;
        make.argv = {"python3", tool, "--out", input.string()};
        // Splits the arguments at spaces. For "--faces 120000 --objects 3" the first space is at
        // 7, giving "--faces", and the next word starts at 8. The last word, "3", ends at the
        // string's size, 26, which sets at to 27 and ends the loop.
        for (size_t at = 0, next; at < e.input.size(); at = next + 1) {
            next = e.input.find(' ', at);
            // Without this, next + 1 would wrap from npos to 0 after the last word and the loop
            // would start over without end.
            if (next == std::string::npos) next = e.input.size();
            make.argv.push_back(e.input.substr(at, next - at));
        }
        make.timeoutMs = 300000;
        // This assertion stands in the test body itself, so a generator that fails ends the whole
        // test instead of letting a leftover document be converted.
        ASSERT_EQ(testrun::run(make, dir).status, 0) << e.input;
        expectBundle(input, e, dir);
    }
}

} // namespace
