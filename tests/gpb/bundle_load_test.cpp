/*
 * Checks loadBundle from three sides: bundles encoded by this program must read back as built,
 * files from other tools must load with their own layouts, and damaged files must stop with an
 * error and its byte offset. The round trips go from buildBundle through encodeBundle to
 * loadBundle and end in expectSameRecords, which allows for the float precision of the file and
 * for empty parts the builder only counts. The hand-written files are put together field by field
 * with Bytes, so their offsets depend on the exact order of the writes. Tests that use the corpus
 * are skipped when its files are absent.
 */
#include "gpb/bundle_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "gpb/bundle_builder.h"
#include "gpb/bundle_writer.h"
#include "mqo/mqo_file.h"
#include "test_support.h"

using namespace gpb;
using gpbtest::Bytes;
namespace fs = std::filesystem;

namespace {

// The span only views the string, so the bytes must outlive this call.
BundleLoad load(const std::string& bytes, GpbBundle& bundle) {
    return loadBundle({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, bundle);
}

// The one pass that lists and loads gives what the listing alone and the records alone give.
void expectOnePassAsTwo(const std::string& bytes, const BundleLoad& alone, const GpbBundle& aloneRecords) {
    std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    std::vector<std::string> listed, together;
    bool listedWhole = false, togetherWhole = false;
    // The flag is compared as well as the lines, so a listing that broke off early cannot pass for
    // a complete one.
    readBundle(
        data, [&](std::string_view l) { listed.emplace_back(l); }, &listedWhole);
    GpbBundle records;
    BundleLoad both = listAndLoadBundle(
        data, [&](std::string_view l) { together.emplace_back(l); }, records, &togetherWhole);
    EXPECT_EQ(together, listed);
    EXPECT_EQ(togetherWhole, listedWhole);
    EXPECT_EQ(both.ok, alone.ok);
    EXPECT_EQ(both.error, alone.error);
    EXPECT_EQ(both.errorOffset, alone.errorOffset);
    EXPECT_EQ(both.parents, alone.parents);
    EXPECT_EQ(both.meshOfNode, alone.meshOfNode);
    EXPECT_EQ(both.notes, alone.notes);
    // The sizes are asserted, not just expected, because the loops below index both sides by the
    // same number.
    ASSERT_EQ(records.meshes.size(), aloneRecords.meshes.size());
    for (size_t i = 0; i < records.meshes.size(); ++i) {
        EXPECT_EQ(records.meshes[i].vertices, aloneRecords.meshes[i].vertices);
        EXPECT_EQ(records.meshes[i].vertexValues, aloneRecords.meshes[i].vertexValues);
        ASSERT_EQ(records.meshes[i].parts.size(), aloneRecords.meshes[i].parts.size());
        for (size_t p = 0; p < records.meshes[i].parts.size(); ++p)
            EXPECT_EQ(records.meshes[i].parts[p].indices, aloneRecords.meshes[i].parts[p].indices);
    }
    ASSERT_EQ(records.nodes.size(), aloneRecords.nodes.size());
    for (size_t i = 0; i < records.nodes.size(); ++i) {
        EXPECT_EQ(records.nodes[i].id, aloneRecords.nodes[i].id);
        EXPECT_EQ(records.nodes[i].transform, aloneRecords.nodes[i].transform);
        EXPECT_EQ(records.nodes[i].materialIds, aloneRecords.nodes[i].materialIds);
        EXPECT_EQ(records.nodes[i].skin.bindPoses, aloneRecords.nodes[i].skin.bindPoses);
    }
    EXPECT_EQ(records.scene.childIds, aloneRecords.scene.childIds);
    EXPECT_EQ(records.animations.list.size(), aloneRecords.animations.list.size());
}

// Rounds to float and widens again, which is what a number goes through on its way into the file
// and back. 0.1 returns as about 0.1000000015, so comparing it with the built double directly
// would fail.
double f(double v) {
    return static_cast<float>(v);
}

// Records read back equal the records written, every number as the float the file holds.
void expectSameRecords(const GpbBundle& built, const GpbBundle& read) {
    ASSERT_EQ(read.meshes.size(), built.meshes.size());
    for (size_t i = 0; i < built.meshes.size(); ++i) {
        const GpbMesh& a = built.meshes[i];
        const GpbMesh& b = read.meshes[i];
        SCOPED_TRACE(a.id);
        EXPECT_EQ(b.id, a.id);
        EXPECT_EQ(b.objectPosition, a.objectPosition);
        ASSERT_EQ(b.vertexElements.size(), a.vertexElements.size());
        for (size_t e = 0; e < a.vertexElements.size(); ++e) {
            EXPECT_EQ(b.vertexElements[e].usage, a.vertexElements[e].usage);
            EXPECT_EQ(b.vertexElements[e].size, a.vertexElements[e].size);
        }
        ASSERT_EQ(b.vertices.size(), a.vertices.size());
        for (size_t v = 0; v < a.vertices.size(); ++v)
            for (int k = 0; k < 8; ++k) ASSERT_EQ(b.vertices[v][k], f(a.vertices[v][k])) << "vertex " << v;
        EXPECT_EQ(b.boundsMin.x, f(a.boundsMin.x));
        EXPECT_EQ(b.boundsMax.y, f(a.boundsMax.y));
        EXPECT_EQ(b.boundsCenter.z, f(a.boundsCenter.z));
        // The tolerance grows with the value, as float precision does: about 0.00001 near 0, but
        // 0.1 for a squared radius of 10000.
        EXPECT_NEAR(b.radiusSquared, a.radiusSquared, 1e-5 * (1 + a.radiusSquared));
        // The file lists the empty parts the builder only counted, each where it belongs.
        std::vector<GpbMeshPart> listed;
        // Rebuilds the full list from the counts. With one empty part before each of two real
        // parts and none after, four parts are expected, in the order empty, real, empty, real.
        GpbMeshPart empty;
        empty.indexFormat = a.emptyPartFormat;
        for (const GpbMeshPart& part : a.parts) {
            listed.insert(listed.end(), part.emptyPartsBefore, empty);
            listed.push_back(part);
        }
        listed.insert(listed.end(), a.emptyPartsAfter, empty);
        ASSERT_EQ(b.parts.size(), listed.size());
        for (size_t p = 0; p < b.parts.size(); ++p) {
            EXPECT_EQ(b.parts[p].primitiveType, listed[p].primitiveType);
            EXPECT_EQ(b.parts[p].indexFormat, listed[p].indexFormat);
            EXPECT_EQ(b.parts[p].indices, listed[p].indices);
        }
    }
    ASSERT_EQ(read.nodes.size(), built.nodes.size());
    for (size_t i = 0; i < built.nodes.size(); ++i) {
        const GpbNode& a = built.nodes[i];
        const GpbNode& b = read.nodes[i];
        SCOPED_TRACE(a.id);
        EXPECT_EQ(b.id, a.id);
        EXPECT_EQ(b.objectPosition, a.objectPosition);
        EXPECT_EQ(b.nodeType, a.nodeType);
        EXPECT_EQ(b.transform, a.transform);
        EXPECT_EQ(b.parentId, a.parentId);
        EXPECT_EQ(b.childIds, a.childIds);
        EXPECT_EQ(b.meshRef, a.meshRef);
        // Each node is asked together with its own bundle, so the lists are compared as
        // materialIdsOf resolves them and not as the two bundles happen to hold them.
        EXPECT_EQ(materialIdsOf(read, b), materialIdsOf(built, a));
    }
    EXPECT_EQ(read.scene.id, built.scene.id);
    EXPECT_EQ(read.scene.childIds, built.scene.childIds);
    ASSERT_EQ(read.animations.list.size(), built.animations.list.size());
    for (size_t i = 0; i < built.animations.list.size(); ++i) {
        const GpbAnimation& a = built.animations.list[i];
        const GpbAnimation& b = read.animations.list[i];
        EXPECT_EQ(b.id, a.id);
        ASSERT_EQ(b.channels.size(), a.channels.size());
        for (size_t c = 0; c < a.channels.size(); ++c) {
            EXPECT_EQ(b.channels[c].targetId, a.channels[c].targetId);
            EXPECT_EQ(b.channels[c].targetAttribute, a.channels[c].targetAttribute);
            EXPECT_EQ(b.channels[c].interpolations, a.channels[c].interpolations);
            ASSERT_EQ(b.channels[c].keys.size(), a.channels[c].keys.size());
            for (size_t k = 0; k < a.channels[c].keys.size(); ++k) {
                EXPECT_EQ(b.channels[c].keys[k].timeMs, a.channels[c].keys[k].timeMs);
                for (int v = 0; v < 7; ++v)
                    EXPECT_EQ(b.channels[c].keys[k].values[v], f(a.channels[c].keys[k].values[v]));
            }
        }
    }
}

// Extensions are compared exactly, with their dot and in the given case.
std::vector<std::string> corpusFiles(const char* sub, std::vector<std::string> extensions) {
    std::vector<std::string> files;
    const fs::path dir = fs::path(VARNHOLT_CORPUS_DIR) / sub;
    // A missing directory gives an empty list, which the callers turn into a skipped test; the
    // iterator below would throw on it.
    if (!fs::is_directory(dir)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        std::string ext = entry.path().extension().string();
        if (entry.is_regular_file() &&
            std::find(extensions.begin(), extensions.end(), ext) != extensions.end())
            files.push_back(entry.path().string());
    }
    // Directory iteration has no fixed order; sorting makes runs repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

TEST(BundleLoad, ReadsBackWhatWasWritten) {
    // Small cases the corpus may not hold: no parts, a part without vertices, 32-bit indices and
    // an animation.
    convert::ConvertedModel empty;
    convert::ConvertedModel model = gpbtest::triangleModel();
    convert::ConvertedPart none;
    none.name = "none";
    model.parts.push_back(none);
    convert::ConvertedModel wide = gpbtest::triangleModel();
    // resize keeps the triangle's own vertices and fills up to 70000. Index 69999 does not fit in
    // two bytes, so this model goes through the 32-bit path.
    wide.parts[0].mesh.vertices.resize(70000, gpbtest::vertex(1, 2, 3, 0, 1, 0, 0.25f, 0.5f));
    wide.parts[0].materialGroups[0].indices = {69999, 1, 0};
    for (convert::ConvertedModel* m : {&empty, &model, &wide}) {
        GpbBundle built;
        buildBundle(*m, built, {});
        // The animation is added to the built bundle by hand, between buildBundle and
        // encodeBundle, so no animation file is needed.
        if (m == &model) {
            GpbChannel channel;
            channel.targetId = "a";
            // The second key is a 60 degree turn about x (sin 30 = 0.5, cos 30 = 0.8660254) with a
            // translation. 0.8660254 has no exact float, so the comparison needs the rounding in
            // f.
            channel.keys = {{0, {0, 0, 0, 1, 0, 0, 0}}, {250, {0.5, 0, 0, 0.8660254, 1, 2, 3}}};
            channel.interpolations = {4, 4};
            built.animations.list.push_back({"turn", {channel}});
        }
        std::string bytes = encodeBundle(built);
        GpbBundle read;
        BundleLoad result = load(bytes, read);
        EXPECT_TRUE(result.ok) << result.error;
        expectSameRecords(built, read);
    }
}

TEST(BundleLoad, EveryCorpusModelReadsBackAsBuilt) {
    std::vector<std::string> files = corpusFiles("mqo", {".mqo"});
    std::vector<std::string> zipped = corpusFiles("mqoz", {".mqoz"});
    files.insert(files.end(), zipped.begin(), zipped.end());
    if (files.empty()) GTEST_SKIP() << "no corpus at " << VARNHOLT_CORPUS_DIR;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        mqo::MqoDocument doc;
        ASSERT_EQ(mqo::loadMqoFile(file, doc).status, mqo::LoadStatus::ok);
        convert::ConvertedModel model;
        convert::convertDocument(model, 1.0, doc, convert::ConvertOptions{.splitMode = 2}, {});
        GpbBundle built;
        buildBundle(model, built, {});
        std::string bytes = encodeBundle(built);
        GpbBundle read;
        BundleLoad result = load(bytes, read);
        ASSERT_TRUE(result.ok) << result.error;
        expectSameRecords(built, read);
        // The builder hangs every part directly under the root, so each node after the first has
        // parent 0.
        for (size_t n = 1; n < read.nodes.size(); ++n) EXPECT_EQ(result.parents[n], 0);
    }
}

TEST(BundleLoad, EngineWrittenBundlesRead) {
    std::vector<std::string> files = corpusFiles("gpb", {".gpb"});
    if (files.empty()) GTEST_SKIP() << "no corpus";
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        GpbBundle bundle;
        BundleLoad result = loadBundleFile(file, bundle);
        EXPECT_TRUE(result.ok) << result.error;
        EXPECT_FALSE(bundle.nodes.empty());
        EXPECT_FALSE(bundle.meshes.empty());
        // Every mesh a node names is found, and every part's indices stay within the mesh.
        for (size_t n = 0; n < bundle.nodes.size(); ++n) {
            // A node that only groups others has no mesh to look up.
            if (bundle.nodes[n].meshRef.empty()) continue;
            // Asserted before use: -1 stands for no mesh and would index outside the list in the
            // next line.
            ASSERT_GE(result.meshOfNode[n], 0) << bundle.nodes[n].meshRef;
            const GpbMesh& mesh = bundle.meshes[result.meshOfNode[n]];
            for (const GpbMeshPart& part : mesh.parts)
                for (uint32_t index : part.indices) ASSERT_LT(index, meshVertexCount(mesh));
        }
        // A parent comes before its children and a root has -1. worldTransforms depends on this
        // order, since it does not follow a parent index that is not smaller than the node's own.
        for (size_t n = 0; n < bundle.nodes.size(); ++n) ASSERT_LT(result.parents[n], int32_t(n));
    }
    fs::path dir = fs::path(VARNHOLT_CORPUS_DIR) / "gpb";
    GpbBundle box;
    ASSERT_TRUE(loadBundleFile((dir / "box.gpb").string(), box).ok);
    EXPECT_EQ(box.meshes[0].id, "box_Mesh");
    // Eight values are position, normal and texture coordinate (3 + 3 + 2), the one layout that
    // fills vertices; others leave it empty and keep their floats in vertexValues.
    EXPECT_EQ(meshValuesPerVertex(box.meshes[0]), 8u);

    GpbBundle wall;
    ASSERT_TRUE(loadBundleFile((dir / "lightBrickWall.gpb").string(), wall).ok);
    EXPECT_TRUE(wall.meshes[0].vertices.empty()); // tangents and binormals: another layout
    EXPECT_GT(meshVertexCount(wall.meshes[0]), 0u);

    GpbBundle ship;
    ASSERT_TRUE(loadBundleFile((dir / "spaceship.gpb").string(), ship).ok);
    ASSERT_FALSE(ship.animations.list.empty());
    bool tenPerKey = false;
    for (const GpbChannel& c : ship.animations.list[0].channels) {
        if (c.targetAttribute != 17) continue;
        tenPerKey = true;
        // A key holds 3 scale, 4 rotation and 3 translation values. The first seven are in values,
        // so the count has to be checked here to see that the last three were read too.
        EXPECT_EQ(c.valueCount, c.keys.size() * 10);
        // Scale, then a unit rotation quaternion, then translation.
        const std::array<double, 7>& v = c.keys[0].values;
        EXPECT_NEAR(v[3] * v[3] + v[4] * v[4] + v[5] * v[5] + v[6] * v[6], 1.0, 1e-3);
    }
    EXPECT_TRUE(tenPerKey);
}

TEST(BundleLoad, ReadsOtherToolsLayouts) {
    // 8-bit indices, a colour element, a node with a camera, a light and a skin under a parent.
    Bytes b;
    // The table of four entries follows the 11-byte header and its own 4-byte count, so it starts
    // at byte 15. Each entry is a name, a type and an offset.
    b.header().u32(4);
    size_t table = b.size();
    b.str("m").u32(34).u32(0).str("root").u32(2).u32(0).str("j").u32(2).u32(0).str("s").u32(1).u32(0);
    ASSERT_EQ(table, 15u);
    // Writes the offset little-endian into a table entry once the object's place is known. The
    // positions follow from the name lengths: "m" takes 4 + 1 bytes from 15, its type 4 more, so
    // its offset is at 24. Changing a name above moves all positions after it.
    auto patch = [&](size_t entry, size_t offset) { // where each entry's offset field is
        static const size_t at[4] = {24, 40, 53, 66};
        for (int i = 0; i < 4; ++i) b.data[at[entry] + i] = char(uint32_t(offset) >> (8 * i));
    };
    b.u32(1);
    patch(0, b.size());
    // Two elements of 3 and 4 floats make 7 floats a vertex, and two vertices make 56 bytes.
    b.u32(2).u32(1).u32(3).u32(3).u32(4).u32(2 * 7 * 4);
    for (int i = 0; i < 14; ++i) b.f32(float(i));
    // The bounds: minimum, maximum and centre with three floats each, and the radius.
    for (int i = 0; i < 10; ++i) b.f32(0);
    // One part whose index format 0x1401 means one byte per index; the 3 is the length in bytes,
    // which here is also the number of indices.
    b.u32(1).u32(4).u32(0x1401).u32(3).u8(0).u8(1).u8(1);
    b.u32(1);
    size_t scene = b.size();
    patch(3, scene);
    b.u32(1);
    patch(1, b.size());
    b.u32(1).identity().str("").u32(1);
    patch(2, b.size());
    // A child is written in full right after its parent's child count, ahead of the parent's own
    // camera, light and mesh fields. So everything down to the material belongs to "j", and the
    // root's three empty fields come last.
    b.u32(2).identity().str("root").u32(0);
    b.u8(1).f32(1).f32(0.1f).f32(100).f32(45);                // perspective camera
    b.u8(3).f32(1).f32(1).f32(1).f32(10).f32(0.2f).f32(0.4f); // spot light
    // The skin flag, skin and materials follow only because the mesh reference is not empty; the
    // root's empty reference ends its record at once. The 16 before the loop counts floats, one
    // matrix for the one joint.
    b.str("#m").u8(1).identity().u32(1).str("#j").u32(16);
    for (int i = 0; i < 16; ++i) b.f32(i % 5 == 0 ? 2.0f : 0.0f);
    b.u32(1).str("mat");
    b.u8(0).u8(0).str("");
    b.str("").f32(0.1f).f32(0.2f).f32(0.3f);

    GpbBundle bundle;
    BundleLoad result = load(b.data, bundle);
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_EQ(bundle.meshes.size(), 1u);
    // 2 vertices of 7 values; the layout is not the eight-value one, so the floats are kept flat.
    EXPECT_EQ(bundle.meshes[0].vertexValues.size(), 14u);
    EXPECT_EQ(meshVertexCount(bundle.meshes[0]), 2u);
    EXPECT_EQ(bundle.meshes[0].parts[0].indices, (std::vector<uint32_t>{0, 1, 1}));
    ASSERT_EQ(bundle.nodes.size(), 2u);
    EXPECT_EQ(bundle.nodes[0].id, "root");
    EXPECT_EQ(bundle.nodes[0].childIds, (std::vector<std::string>{"j"}));
    EXPECT_EQ(bundle.nodes[1].nodeType, 2u);
    EXPECT_EQ(bundle.nodes[1].camera, 1);
    EXPECT_EQ(bundle.nodes[1].light, 3);
    EXPECT_EQ(bundle.nodes[1].skin.jointIds, (std::vector<std::string>{"#j"}));
    EXPECT_EQ(bundle.nodes[1].skin.bindPoses[0], 2.0f);
    EXPECT_EQ(bundle.nodes[1].materialIds, (std::vector<std::string>{"mat"}));
    EXPECT_EQ(result.parents, (std::vector<int32_t>{-1, 0}));
    // The reference "#m" finds the mesh with id "m", so node 1 points at mesh 0 while the root has
    // none.
    EXPECT_EQ(result.meshOfNode, (std::vector<int32_t>{-1, 0}));
    EXPECT_EQ(bundle.scene.childIds, (std::vector<std::string>{"root"}));
    EXPECT_FLOAT_EQ(float(bundle.scene.ambientColor[2]), 0.3f);
    // The listing skips 2-byte indices, so its walk and the records' part ways at the three 8-bit
    // indices: each still comes out as when read alone.
    expectOnePassAsTwo(b.data, result, bundle);
}

// Damaged and hostile files end with an error naming the byte where reading stopped, within a
// bounded time and memory, keeping what was read before.
TEST(BundleLoad, HostileFilesStopWithTheirOffset) {
    GpbBundle built;
    buildBundle(gpbtest::triangleModel(), built, {});
    const std::string good = encodeBundle(built); // 494 bytes: mesh at 91, nodes at 289 and 365

    // Overwrites four bytes of a copy, little-endian. The length stays the same, so the offsets of
    // all other fields still hold.
    auto with = [&](size_t at, uint32_t v) {
        std::string s = good;
        for (int i = 0; i < 4; ++i) s[at + i] = char(v >> (8 * i));
        return s;
    };
    // The scene object is at byte 36 in these: header 11, a table of one 13-byte entry, the mesh
    // count and the object count.
    Bytes deep; // a million children claimed by a file of a few hundred bytes
    deep.header().u32(1).str("s").u32(1).u32(36).u32(0).u32(1).u32(1).u32(1).identity().str("").u32(1000000);
    deep.data.append(100, '\0');
    Bytes unnamed; // one object, no table entry for it
    // The header takes 11 bytes and the three counts 12, so the object without an entry starts at
    // byte 23, the offset expected below.
    unnamed.header().u32(0).u32(0).u32(1).u32(0).u32(0);
    Bytes nested; // 20000 nodes each nested in the one before: no recursion may overflow
    nested.header().u32(1).str("s").u32(1).u32(36).u32(0).u32(1).u32(1);
    // The heads of all nodes come first, each claiming one child except the last, which claims
    // none. Their tails follow from the innermost node outwards, so the reader must remember 20000
    // open nodes at once.
    for (int i = 0; i < 20000; ++i) nested.u32(1).identity().str("p").u32(i + 1 < 20000 ? 1 : 0);
    for (int i = 0; i < 20000; ++i) nested.u8(0).u8(0).str("");
    nested.str("").f32(0).f32(0).f32(0);
    Bytes keys; // an animation claiming 2^30 keys
    // Times alone would need 4 GiB at four bytes a key, while 40 bytes are left, so the count has
    // to be refused before memory is set aside for it.
    keys.header().u32(1).str("a").u32(3).u32(36).u32(0).u32(1).u32(1).str("x").u32(1).str("n").u32(16).u32(
        1u << 30);
    keys.data.append(40, '\0');

    struct Case {
        const char* name;
        std::string bytes;
        bool ok;
        // For a failing case, 0 means that the offset is not compared; the message must still name
        // the offset reported.
        size_t offset;
        const char* words;
    };
    // The sums walk through the mesh at 91: 4 bytes of element count, 24 for three elements, 4 of
    // vertex length, 96 of vertices and 40 of bounds lead to the part count at 259. A refused
    // count is reported at its own first byte, but a wrong vertex length at the data after it,
    // 123. The case without values sets all three element sizes to 0, which would leave a vertex
    // of no bytes to divide the length by.
    const Case cases[] = {
        {"complete", good, true, 0, ""},
        {"empty file", "", false, 0, "identifier"},
        {"not a bundle", std::string(40, 'x'), false, 0, "identifier"},
        {"version 1.1", good.substr(0, 10) + '\x01' + good.substr(11), false, 9, "version"},
        {"cut in the table", good.substr(0, 30), false, 11, "reference count"},
        {"cut in the vertex data", good.substr(0, 150), false, 123, "vertex data"},
        {"cut in a node", good.substr(0, 460), false, 451, "mesh reference"},
        {"huge element count", with(91, 0x7FFFFFFF), false, 91, "vertex element count"},
        {"huge vertex length", with(91 + 4 + 24, 0xFFFFFF00), false, 123, "vertex data"},
        {"elements of no value",
         with(91 + 8, 0).replace(91 + 16, 4, std::string(4, '\0')).replace(91 + 24, 4, std::string(4, '\0')),
         false, 119, "no value"},
        {"huge part count", with(91 + 4 + 24 + 4 + 96 + 40, 0x7FFFFFFF), false, 259, "part count"},
        {"odd index format", with(91 + 4 + 24 + 4 + 96 + 40 + 8, 0x1234), false, 267, "0x1234"},
        {"huge child count", with(289 + 4 + 64 + 4, 0x7FFFFFFF), false, 361, "child count"},
        {"a million nested nodes claimed", deep.data, false, 0, "child count"},
        {"unnamed object", unnamed.data, false, 23, "no reference entry"},
        {"huge key count", keys.data, false, 0, "key count"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto start = std::chrono::steady_clock::now();
        GpbBundle bundle;
        BundleLoad result = load(c.bytes, bundle);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_EQ(result.ok, c.ok) << result.error;
        // Failing files go through this too, so both ways of reading must stop at the same byte
        // with the same records and lines.
        expectOnePassAsTwo(c.bytes, result, bundle);
        if (c.ok) continue;
        if (c.offset != 0) {
            EXPECT_EQ(result.errorOffset, c.offset) << result.error;
        }
        EXPECT_NE(result.error.find(c.words), std::string::npos) << result.error;
        EXPECT_NE(result.error.find("byte " + std::to_string(result.errorOffset)), std::string::npos)
            << result.error;
        // Both lists keep one entry per node even after an error, so a caller can index them for
        // the nodes that were read.
        EXPECT_EQ(result.parents.size(), bundle.nodes.size());
        EXPECT_EQ(result.meshOfNode.size(), bundle.nodes.size());
        size_t held = 0;
        // A vertex of eight doubles takes 64 bytes against 32 in the file, and a loose value 4
        // against 4, so honest data at most doubles.
        for (const GpbMesh& m : bundle.meshes) held += m.vertices.size() * 64 + m.vertexValues.size() * 4;
        // For the complete file this allows 4 * 494 + 64 = 2040 bytes against 192 for its three
        // vertices. Memory set aside for a false count and filled would go far beyond it.
        EXPECT_LE(held, 4 * c.bytes.size() + 64);
    }

    GpbBundle bundle;
    BundleLoad result = load(nested.data, bundle);
    EXPECT_TRUE(result.ok) << result.error;
    ASSERT_EQ(bundle.nodes.size(), 20000u);
    // In a single chain node 19999 hangs under node 19998, which shows that the depth was followed
    // to the end.
    EXPECT_EQ(result.parents.back(), 19998);
}
