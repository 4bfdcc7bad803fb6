/*
 * Checks the encoder byte for byte: a GpbBundle, built from a model or filled in by hand, is
 * encoded and compared with the same file spelled out through Bytes. Positions in the entry table
 * point at the objects behind it, so a longer name or another entry moves every later position,
 * and the size checks between the steps show where an expected file goes astray. The last test
 * holds encodeBundle, measureBundle and encodeBundleInto to the same bytes, size and diagnostics.
 */
#include "gpb/bundle_writer.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <unistd.h>

#include "gpb/bundle_builder.h"
#include "test_support.h"

using namespace gpb;
using gpbtest::Bytes;

namespace {

// The texts of the entries, in order.
std::vector<std::string> texts(const io::Diagnostics& diagnostics) {
    std::vector<std::string> out;
    for (const io::Diagnostic& d : diagnostics.entries) out.push_back(d.text);
    return out;
}

// The file of a model without parts: root node only.
Bytes emptyModelFile() {
    Bytes b;
    b.header().u32(2);
    // The node starts at 68: the table ends at 56, and the mesh count, the object count and the
    // scene's own child count take 4 bytes each.
    b.str("__MESH__").u32(2).u32(68);
    b.str("__SCENE__").u32(1).u32(64);
    b.u32(0);                                               // meshes
    b.u32(1);                                               // objects
    b.u32(1);                                               // scene node count
    b.u32(1).identity().str("").u32(0).u8(0).u8(0).str(""); // __MESH__
    b.str("").f32(0).f32(0).f32(0);
    return b;
}

} // namespace

TEST(BundleWriter, ModelWithoutPartsIs166Bytes) {
    convert::ConvertedModel model;
    GpbBundle bundle;
    buildBundle(model, bundle, {});
    std::string bytes = encodeBundle(bundle);
    Bytes expected = emptyModelFile();
    ASSERT_EQ(expected.size(), 166u);
    EXPECT_EQ(bytes, expected.data);
    // A slot is the place of an entry's position field, not of its object: 11 header bytes, 4 for
    // the count, 12 for the name and 4 for the type give 31.
    EXPECT_EQ(bundle.nodes[0].slotPosition, 31u);
    EXPECT_EQ(bundle.scene.slotPosition, 52u);
}

TEST(BundleWriter, OneTriangleModelIs494Bytes) {
    convert::ConvertedModel model = gpbtest::triangleModel();
    model.parts[0].mesh.vertices[1] = gpbtest::vertex(1, 0, 0, 0, 0, 1, 0.25f, 0.25f);
    GpbBundle bundle;
    buildBundle(model, bundle, {.classicMaterials = true}); // the bytes of earlier releases
    std::string bytes = encodeBundle(bundle);

    Bytes b;
    b.header().u32(4);
    b.str("a_Mesh").u32(34).u32(91);
    b.str("__MESH__").u32(2).u32(289);
    b.str("a").u32(2).u32(365);
    b.str("__SCENE__").u32(1).u32(285);
    EXPECT_EQ(b.size(), 87u);
    b.u32(1);
    // Three elements, each a usage and a number of floats: 3 + 3 + 2 = 8 floats or 32 bytes a
    // vertex, so three vertices take the 96 bytes written next.
    b.u32(3).u32(1).u32(3).u32(2).u32(3).u32(8).u32(2);
    b.u32(96);
    // Positions are written with z negated, which turns 0 into -0.0f. The two compare equal as
    // floats but differ in their sign bit, and this test compares bytes.
    const float mz = -0.0f;
    b.f32(0).f32(0).f32(mz).f32(0).f32(0).f32(1).f32(0).f32(1);
    // The texture's v is written as 1 - v, so 0.25 becomes 0.75.
    b.f32(1).f32(0).f32(mz).f32(0).f32(0).f32(1).f32(0.25f).f32(0.75f);
    b.f32(0).f32(1).f32(mz).f32(0).f32(0).f32(1).f32(0).f32(1);
    b.f32(0).f32(0).f32(mz);       // min
    b.f32(1).f32(1).f32(mz);       // max
    b.f32(0.5f).f32(0.5f).f32(mz); // centre
    // The radius reaches from the centre (0.5,0.5) to a corner of the box: the root of 0.25 +
    // 0.25.
    b.f32(float(std::sqrt(0.5)));
    b.u32(1).u32(4).u32(0x1403).u32(6);
    // Mirroring z turns a triangle's winding around, and the reversed order turns it back. Each
    // index takes two bytes, low byte first.
    b.u8(2).u8(0).u8(1).u8(0).u8(0).u8(0); // indices reversed: 2, 1, 0
    EXPECT_EQ(b.size(), 281u);
    b.u32(1).u32(1);
    b.u32(1).identity().str("").u32(1);
    EXPECT_EQ(b.size(), 365u);
    // The child sits inside its parent, between the parent's child count and the parent's closing
    // fields, which follow at 472.
    b.u32(1).identity().str("__MESH__").u32(0).u8(0).u8(0).str("#a_Mesh").u8(0).u32(1).str("m");
    EXPECT_EQ(b.size(), 472u);
    b.u8(0).u8(0).str("");
    b.str("").f32(0).f32(0).f32(0);
    ASSERT_EQ(b.size(), 494u);
    EXPECT_EQ(bytes, b.data);
}

TEST(BundleWriter, AnimationSetFollowsTheScene) {
    convert::ConvertedModel model;
    GpbBundle bundle;
    buildBundle(model, bundle, {});
    GpbChannel channel;
    channel.targetId = "__MESH__";
    GpbKey key;
    key.timeMs = -5;
    key.values = {1, 2, 3, 4, 5, 6, 7};
    channel.keys = {key};
    channel.interpolations = {1, 2};
    bundle.animations.list.push_back({"walk", {channel}});
    std::string bytes = encodeBundle(bundle);

    Bytes b;
    b.header().u32(3);
    b.str("__MESH__").u32(2).u32(94);
    b.str("__SCENE__").u32(1).u32(90);
    // A third entry of 26 bytes moves everything behind the table: the root goes from 68 to 94,
    // and the set starts at 192, which is the old file size 166 plus 26.
    b.str("__Animations__").u32(3).u32(192);
    b.u32(0).u32(2).u32(1);
    b.u32(1).identity().str("").u32(0).u8(0).u8(0).str("");
    b.str("").f32(0).f32(0).f32(0);
    ASSERT_EQ(b.size(), 192u);
    // The negative time is stored unclamped, as the 32-bit pattern of -5.
    b.u32(1).str("walk").u32(1).str("__MESH__").u32(16).u32(1).u32(uint32_t(-5)).u32(7);
    for (float v : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f}) b.f32(v);
    // Both tangent lists are empty but still write their counts. The interpolation count is that
    // of its own list, 2, although there is only one key.
    b.u32(0).u32(0).u32(2).u32(1).u32(2);
    EXPECT_EQ(bytes, b.data);
}

TEST(BundleWriter, LongStringsAreCutAt4092Bytes) {
    GpbBundle bundle;
    bundle.scene.id = std::string(5000, 'x');
    bundle.scene.type = 1;
    std::string bytes = encodeBundle(bundle);
    Bytes b;
    // The length field holds the cut length too, and positions follow from it: 35 bytes of other
    // fields plus 4092.
    b.header().u32(1).str(std::string(4092, 'x')).u32(1).u32(4092 + 35).u32(0).u32(1).u32(0).str("");
    b.f32(0).f32(0).f32(0);
    EXPECT_EQ(bytes, b.data);
}

TEST(BundleWriter, MissingAndCyclicChildrenAreLeftOutAndNotCounted) {
    GpbBundle bundle;
    GpbNode root;
    root.id = "r";
    // One child has no node at all and the other is the node itself. Both are dropped, but only
    // the missing one gets an entry.
    root.childIds = {"ghost", "r"};
    bundle.nodes.push_back(root);
    bundle.scene.childIds = {"r", "nobody"};
    bundle.scene.id = "s";
    bundle.scene.type = 1;
    io::Diagnostics diagnostics;
    std::string bytes = encodeBundle(bundle, &diagnostics);
    // Each entry comes where its node would have been written.
    EXPECT_EQ(texts(diagnostics), (std::vector<std::string>{"Not foundghost", "Not found,nobody"}));
    for (const io::Diagnostic& d : diagnostics.entries) EXPECT_EQ(d.kind, io::kind::kChildNotFound);
    Bytes b;
    b.header().u32(2).str("r").u32(0).u32(53).str("s").u32(1).u32(49);
    b.u32(0).u32(1).u32(1); // meshes, objects, the scene's one child
    b.u32(1).identity().str("").u32(0).u8(0).u8(0).str("");
    b.str("").f32(0).f32(0).f32(0);
    EXPECT_EQ(bytes, b.data);
}

TEST(BundleWriter, WideIndicesForLargeMeshes) {
    GpbBundle bundle;
    GpbMesh mesh;
    mesh.id = "big";
    mesh.type = 34;
    // 70000 and 65536 do not fit 16 bits; cut down they would be 4464 and 0. The bundle skips
    // buildBundle here, so the indices come out in the order given.
    mesh.parts.push_back({4, kIndexFormat32, {70000, 1, 65536}});
    bundle.meshes.push_back(mesh);
    std::string bytes = encodeBundle(bundle);
    Bytes tail;
    tail.u32(1).u32(4).u32(0x1405).u32(12).u32(70000).u32(1).u32(65536);
    EXPECT_NE(bytes.find(tail.data), std::string::npos);
}

// Saving streams the encoding into the file: the file holds exactly encodeBundle's bytes, the
// measured size is theirs, and the entries about missing children come once, from the measuring.
TEST(BundleWriter, StreamedIntoAFileTheBytesAreEncodeBundles) {
    GpbBundle missing;
    GpbNode root;
    root.id = "r";
    root.childIds = {"ghost", "r"};
    missing.nodes.push_back(root);
    missing.scene.childIds = {"r", "nobody"};
    GpbBundle narrow; // 16-bit indices, more than one narrowing buffer's worth
    buildBundle(gpbtest::triangleModel(), narrow, {});
    // 5000 indices take 10000 bytes in 16-bit form. The value 2 is still a vertex of the triangle.
    narrow.meshes[0].parts[0].indices.assign(5000, 2);
    GpbBundle wide;
    buildBundle(gpbtest::triangleModel(), wide, {});
    wide.meshes[0].parts[0].indexFormat = kIndexFormat32;
    // The process id keeps test runs going on at the same time out of each other's folder.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("varnholt_stream_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (GpbBundle* bundle : {&missing, &narrow, &wide}) {
        io::Diagnostics encoded, measured;
        const std::string bytes = encodeBundle(*bundle, &encoded);
        EXPECT_EQ(measureBundle(*bundle, &measured), bytes.size());
        EXPECT_EQ(texts(measured), texts(encoded));
        const std::string path = (dir / "out.gpb").string();
        io::SaveSetResult saved = io::saveFileSet(
            {{path, {}, [bundle](io::FileSink& sink) { return encodeBundleInto(*bundle, sink); }}});
        ASSERT_TRUE(saved.ok) << saved.reason;
        std::ifstream in(path, std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(written, bytes);
    }
    std::filesystem::remove_all(dir);
}
