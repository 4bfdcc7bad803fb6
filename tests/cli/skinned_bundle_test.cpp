// Rigged documents as the command line writes them: the corpus rig against the modeller's own
// FBX export of it, and the sample character loaded and played by the engine itself.
#include "../support/run_program.h"
#include "../support/scratch_folder.h"

#include "gpb/bundle_reader.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Opened in binary so that a buffer's bytes arrive unchanged. A file that cannot be opened gives
// an empty string rather than an error.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The run's scratch folder is the folder of the output, so that folder has to exist beforehand.
// Extra options go after the output path, and the exit status is left for the caller to check.
testrun::Outcome convert(const fs::path& input, const fs::path& output, std::vector<std::string> extra = {}) {
    testrun::Run run;
    run.argv = {std::string(VARNHOLT_BINARY_DIR) + "/bin/varnholt-cli", "convert", input.string(), "-o",
                output.string()};
    run.argv.insert(run.argv.end(), extra.begin(), extra.end());
    return testrun::run(run, output.parent_path());
}

// A vertex's joints by name with their weights (the ones above 0).
using Influences = std::map<std::string, double>;

// Turns a position into a text key so that vertices from two exporters can be paired despite small
// float differences: 1.004 and 1.0 both become "1.00". Both sides must build their keys here, and
// vertices that round to the same place share one key.
std::string placeKey(double x, double y, double z) {
    char text[96];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f", x + 0.0, y + 0.0, z + 0.0); // + 0.0: no "-0.00"
    return text;
}

// The glTF assimp makes of the FBX: per vertex place, its influences; per joint, its bind position.
struct Reference {
    // Keyed by placeKey, so vertices repeated at one place collapse into one entry and the last
    // one read stays.
    std::map<std::string, Influences> vertices;
    std::map<std::string, std::array<double, 3>> joints;
};

// Reads the first buffer, the first skin and the first primitive of the first mesh, which is all
// the comparison uses. Text that is not JSON surfaces as an exception from the parse, not as a
// false return.
bool readGltf(const fs::path& gltf, Reference& ref) {
    const nlohmann::json g = nlohmann::json::parse(readAll(gltf));
    const std::string bin = readAll(gltf.parent_path() / g["buffers"][0]["uri"].get<std::string>());
    // Fetches one element of an accessor as doubles, whatever its stored component type. Integers
    // come back as raw values, which is what joint indices need.
    auto floats = [&](int accessor, int width, int index) {
        const auto& a = g["accessors"][accessor];
        const auto& view = g["bufferViews"][a["bufferView"].get<int>()];
        // glTF component types: 5126 is a 4-byte float and 5123 an unsigned 16-bit integer;
        // anything else is read as single bytes.
        const size_t component = a["componentType"] == 5126 ? 4 : a["componentType"] == 5123 ? 2 : 1;
        // Without a byteStride the elements are tightly packed: four one-byte joint indices give a
        // stride of 4, so element 3 starts 12 bytes past the two offsets.
        const size_t stride = view.value("byteStride", size_t(width) * component);
        const size_t at =
            view.value("byteOffset", size_t(0)) + a.value("byteOffset", size_t(0)) + stride * index;
        std::vector<double> out(width);
        for (int k = 0; k < width; ++k) {
            const char* p = bin.data() + at + k * component;
            if (component == 4) {
                float f;
                // Copied rather than cast, since the position in the string need not be aligned
                // for the type.
                std::memcpy(&f, p, 4);
                out[k] = f;
            } else if (component == 2) {
                uint16_t u;
                std::memcpy(&u, p, 2);
                out[k] = u;
            } else {
                out[k] = static_cast<unsigned char>(*p);
            }
        }
        return out;
    };
    const auto& skin = g["skins"][0];
    std::vector<std::string> names;
    // Kept in the skin's own order: inverse bind matrices and the vertices' JOINTS_0 values both
    // index this list, not the file's nodes.
    for (int node : skin["joints"]) names.push_back(g["nodes"][node]["name"]);
    for (size_t j = 0; j < names.size(); ++j) {
        // The inverse bind matrix of a joint without scale: its bind position is -R^T t.
        const std::vector<double> m = floats(skin["inverseBindMatrices"], 16, int(j));
        // The matrix is stored by columns, with the translation in elements 12 to 14, so each
        // coordinate is minus the dot product of column c with it. With no rotation and a
        // translation of (0, -5, 0), the joint sits at (0, 5, 0).
        std::array<double, 3> p{};
        for (int c = 0; c < 3; ++c)
            p[c] = -(m[c * 4 + 0] * m[12] + m[c * 4 + 1] * m[13] + m[c * 4 + 2] * m[14]);
        ref.joints[names[j]] = p;
    }
    const auto& attributes = g["meshes"][0]["primitives"][0]["attributes"];
    const int count = g["accessors"][attributes["POSITION"].get<int>()]["count"];
    for (int v = 0; v < count; ++v) {
        const auto p = floats(attributes["POSITION"], 3, v);
        const auto joints = floats(attributes["JOINTS_0"], 4, v);
        const auto weights = floats(attributes["WEIGHTS_0"], 4, v);
        // Slots of weight 0 are skipped because they would add joints that do not influence the
        // vertex and upset the later count; a joint named in two slots gets the sum.
        Influences influences;
        for (int k = 0; k < 4; ++k)
            if (weights[k] > 0) influences[names[size_t(joints[k])]] += weights[k];
        ref.vertices[placeKey(p[0], p[1], p[2])] = influences;
    }
    return true;
}

TEST(SkinnedBundle, TheCorpusRigAgreesWithTheModellersFbx) {
    const fs::path rig = fs::path(VARNHOLT_CORPUS_DIR) / "mqx/anatawa12-simple-bone";
    if (!fs::exists(rig / "test.mqo")) GTEST_SKIP() << "no corpus";
    if (!fs::exists("/usr/bin/assimp")) GTEST_SKIP() << "assimp (assimp-utils) is not installed";
    const fs::path dir = testscratch::freshFolderForThisTest("skinned-bundle");

    testrun::Run exportGltf;
    exportGltf.argv = {"/usr/bin/assimp", "export", (rig / "test-ascii.fbx").string(),
                       (dir / "fbx.gltf").string(), "-fgltf2"};
    ASSERT_EQ(testrun::run(exportGltf, dir).status, 0);
    Reference ref;
    ASSERT_TRUE(readGltf(dir / "fbx.gltf", ref));

    // At scale 1 the bundle's axes and units are the document's, and so the FBX's.
    const testrun::Outcome converted = convert(rig / "test.mqo", dir / "rig.gpb", {"--scale", "1"});
    ASSERT_EQ(converted.status, 0) << converted.err;
    gpb::GpbBundle bundle;
    ASSERT_TRUE(gpb::loadBundleFile((dir / "rig.gpb").string(), bundle).ok);
    if (bundle.meshes.empty()) GTEST_SKIP() << "the document's binary vertices are not read yet";
    const gpb::GpbNode* body = gpb::findNode(bundle, "obj");
    ASSERT_TRUE(body);
    ASSERT_EQ(body->hasSkin, 1);

    // Joints: every bone of the FBX at its bind position, found as the sum of the joint
    // translations from the root.
    std::map<std::string, std::array<double, 3>> world;
    // Relies on parents coming before their children in the node list, which the assertion on the
    // parent checks. Only translations are added, so the sum is the bind position as long as the
    // joints carry no rotation or scale: a root at (0, 1, 0) with a child at (0, 2, 0) puts the
    // child at (0, 3, 0).
    for (const gpb::GpbNode& node : bundle.nodes) {
        if (node.nodeType != 2) continue;
        std::array<double, 3> p = {node.transform[12], node.transform[13], node.transform[14]};
        if (!node.parentId.empty()) {
            ASSERT_TRUE(world.count(node.parentId)) << node.id;
            for (int c = 0; c < 3; ++c) p[c] += world[node.parentId][c];
        }
        world[node.id] = p;
    }
    // Equal counts, together with every reference name being found below, mean that neither side
    // has an extra joint.
    ASSERT_EQ(world.size(), ref.joints.size());
    for (const auto& [name, p] : ref.joints) {
        ASSERT_TRUE(world.count(name)) << name;
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(world[name][c], p[c], 1e-3) << name;
    }

    // Vertices matched by place: the same joints with the same weights.
    const gpb::GpbMesh& mesh = bundle.meshes[0];
    ASSERT_EQ(mesh.vertexElements.size(), 5u);
    // Floats per vertex: the position is at 0 to 2, the weights at 8 to 11 and the joint indices
    // at 12 to 15. The five between are not compared.
    const size_t stride = 16;
    ASSERT_EQ(mesh.vertexValues.size() % stride, 0u);
    size_t matched = 0;
    for (size_t at = 0; at < mesh.vertexValues.size(); at += stride) {
        const float* v = mesh.vertexValues.data() + at;
        const std::string key = placeKey(v[0], v[1], v[2]);
        ASSERT_TRUE(ref.vertices.count(key)) << key;
        Influences ours;
        // The index, stored as a float, selects from the skin's joint list; the first character of
        // that entry is dropped to leave the bare joint name the glTF uses.
        for (int k = 0; k < 4; ++k)
            if (v[8 + k] > 0) ours[body->skin.jointIds[size_t(v[12 + k])].substr(1)] += v[8 + k];
        const Influences& theirs = ref.vertices[key];
        // Compared before the weights because looking up a missing joint in the map would quietly
        // insert it with weight 0.
        ASSERT_EQ(ours.size(), theirs.size()) << key;
        for (const auto& [joint, weight] : theirs)
            EXPECT_NEAR(ours[joint], weight, 1e-4) << key << " " << joint;
        ++matched;
    }
    // Keeps the test from passing on a mesh without vertices, where the loop would check nothing.
    EXPECT_GT(matched, 0u);
}

TEST(SkinnedBundle, TheSampleCharacterConvertsWithoutWarningsAndTheEnginePlaysIt) {
    const fs::path dir = testscratch::freshFolderForThisTest("skinned-bundle");
    const testrun::Outcome converted = convert(fs::path(VARNHOLT_SOURCE_DIR) / "samples/character.mqo",
                                               dir / "character.gpb", {"--animations"});
    ASSERT_EQ(converted.status, 0) << converted.err;
    EXPECT_EQ(converted.err, "");
    gpb::GpbBundle bundle;
    ASSERT_TRUE(gpb::loadBundleFile((dir / "character.gpb").string(), bundle).ok);
    const gpb::GpbNode* body = gpb::findNode(bundle, "body");
    ASSERT_TRUE(body);
    EXPECT_EQ(body->skin.jointIds.size(), 11u);
    ASSERT_EQ(bundle.animations.list.size(), 2u);
    EXPECT_EQ(bundle.animations.list[0].channels[0].targetId, "upperarm_L");

    // --no-skin: the same figure, rigid.
    const testrun::Outcome rigid = convert(fs::path(VARNHOLT_SOURCE_DIR) / "samples/character.mqo",
                                           dir / "rigid.gpb", {"--animations", "--no-skin"});
    ASSERT_EQ(rigid.status, 0) << rigid.err;
    gpb::GpbBundle plain;
    ASSERT_TRUE(gpb::loadBundleFile((dir / "rigid.gpb").string(), plain).ok);
    EXPECT_EQ(gpb::findNode(plain, "body")->hasSkin, 0);
    // The joint nodes have to go as well, not just the skin on the body.
    EXPECT_EQ(gpb::findNode(plain, "hips"), nullptr);
    EXPECT_EQ(readAll(dir / "rigid.material").find("SKINNING"), std::string::npos);

    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    // ENGINE_BUILD names the loader's folder directly and wins; next comes gameplay-engine under
    // XDG_CACHE_HOME, then under .cache in HOME. With only HOME=/h set, the loader is looked for
    // at /h/.cache/gameplay-engine/engine-load.
    const fs::path loader = fs::path(std::getenv("ENGINE_BUILD") ? std::getenv("ENGINE_BUILD")
                                     : cache                     ? fs::path(cache) / "gameplay-engine"
                                             : fs::path(home ? home : "/") / ".cache/gameplay-engine") /
                            "engine-load";
    const fs::path runSh = fs::path(VARNHOLT_SOURCE_DIR) / "../shared/engine/run.sh";
    // By this point the conversion checks above have already run, so a machine without the engine
    // skips only the playback part.
    if (!fs::exists(loader) || !fs::exists(runSh)) GTEST_SKIP() << "the engine's loader is not built";
    testrun::Run engine;
    engine.argv = {runSh.string(), (dir / "character.gpb").string()};
    engine.timeoutMs = 300000;
    const testrun::Outcome loaded = testrun::run(engine, dir);
    EXPECT_EQ(loaded.status, 0) << loaded.out << loaded.err;
    // The same 11 joints counted in the bundle above, now as the engine reports them after
    // loading.
    EXPECT_NE(loaded.out.find("skin joints=11"), std::string::npos) << loaded.out;
    EXPECT_NE(loaded.out.find("animation 'wave'"), std::string::npos) << loaded.out;
    EXPECT_NE(loaded.out.find("animation 'walk'"), std::string::npos) << loaded.out;
    EXPECT_NE(loaded.out.find("engine-load: OK"), std::string::npos) << loaded.out;
}

} // namespace
