/*
 * Feeds small hand-made converted models to buildBundle and checks the GpbBundle that comes out:
 * turned vertices, bounds, unique ids, index formats and animations. The root "__MESH__" stands at
 * nodes[0] and the model's parts follow in order from nodes[1], while meshes gets an entry only
 * for a part with vertices, so the two indices can drift apart. Tests about the file's layout pass
 * the bundle on to encodeBundle and look for the expected bytes, or list them with readBundle. The
 * tests share no data in memory; the animation test alone keeps a file on disk.
 */
#include "gpb/bundle_builder.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "gpb/bundle_reader.h"
#include "gpb/bundle_writer.h"
#include "test_support.h"

using namespace gpb;
using gpbtest::vertex;

namespace {

// One vertex is enough for the builder to give the part a mesh; without it the part becomes a node
// with an empty meshRef.
convert::ConvertedPart namedPart(const std::string& name, bool withVertices = true) {
    convert::ConvertedPart p;
    p.name = name;
    if (withVertices) p.mesh.vertices = {vertex(0, 0, 0)};
    return p;
}

std::vector<std::string> nodeIds(const GpbBundle& b) {
    std::vector<std::string> ids;
    for (const GpbNode& n : b.nodes) ids.push_back(n.id);
    return ids;
}

} // namespace

TEST(BundleBuilder, VerticesBoundsAndTriangles) {
    convert::ConvertedModel model = gpbtest::triangleModel();
    convert::ConvertedPart& part = model.parts[0];
    // The first vertex shows each change at once: z 3 becomes -3, normal z 1 becomes -1 and v 0.25
    // becomes 1 - 0.25 = 0.75.
    part.mesh.vertices = {vertex(1, 2, 3, 0, 0, 1, 0.25f, 0.25f), vertex(-1, 0, 0), vertex(0, 4, 0)};
    // The builder reverses a group's whole index list, which turns the winding along with the
    // negated z. This list reads the same backwards; reversal inside each triangle alone would
    // give 2, 1, 0, 0, 1, 2 and fail below.
    part.materialGroups[0].indices = {0, 1, 2, 2, 1, 0};
    convert::ConvertedMaterial second;
    second.name = "n";
    second.textureName = "t.png";
    second.power = 7.5f;
    model.materials.push_back(second); // the part has no group for it

    GpbBundle bundle;
    EXPECT_TRUE(buildBundle(model, bundle, {}));
    ASSERT_EQ(bundle.meshes.size(), 1u);
    const GpbMesh& mesh = bundle.meshes[0];
    // z turned back for the normal as for the position; the classic output kept the normal's z.
    EXPECT_EQ(mesh.vertices[0], (GpbVertex{1, 2, -3, 0, 0, -1, 0.25, 0.75}));
    GpbBundle classic;
    EXPECT_TRUE(buildBundle(model, classic, {.classicMaterials = true}));
    EXPECT_TRUE(classic.classicMaterials);
    EXPECT_EQ(classic.meshes[0].vertices[0], (GpbVertex{1, 2, -3, 0, 0, 1, 0.25, 0.75}));
    // -0 and 0 compare equal, so only the sign bit can show the negation.
    EXPECT_TRUE(std::signbit(mesh.vertices[1][2])); // z 0 becomes -0
    EXPECT_EQ(mesh.boundsMin.x, -1);
    EXPECT_EQ(mesh.boundsMin.z, -3);
    EXPECT_EQ(mesh.boundsMax.y, 4);
    EXPECT_EQ(mesh.boundsMax.z, 0);
    EXPECT_DOUBLE_EQ(mesh.boundsCenter.y, 2);
    // The second material's part is empty and the last: it is left to the count of empty parts.
    ASSERT_EQ(mesh.parts.size(), 1u);
    EXPECT_EQ(mesh.parts[0].indices, (std::vector<uint32_t>{0, 1, 2, 2, 1, 0}));
    EXPECT_EQ(mesh.parts[0].indexFormat, 0x1403u);
    EXPECT_EQ(mesh.emptyPartsAfter, 1u);
    EXPECT_EQ(mesh.emptyPartFormat, 0x1403u);
    // The node names both materials although only one has triangles: with the empty parts counted
    // in, a part's place in the mesh matches its material's place in this list.
    EXPECT_EQ(materialIdsOf(bundle, bundle.nodes[1]), (std::vector<std::string>{"m", "n"}));
    EXPECT_EQ(bundle.nodes[1].meshRef, "#a_Mesh");
    EXPECT_EQ(bundle.nodes[0].childIds, (std::vector<std::string>{"a"}));
    ASSERT_EQ(bundle.materials.size(), 2u);
    EXPECT_EQ(bundle.materials[1].specularExponent, 7.5);
    EXPECT_EQ(bundle.materials[1].textureName, "t.png");
    EXPECT_EQ(bundle.scene.childIds, (std::vector<std::string>{"__MESH__"}));
}

TEST(BundleBuilder, BoxStartsAtPlusMinus9999999) {
    convert::ConvertedModel model = gpbtest::triangleModel();
    // All three coordinates are 2e7 once z is negated, beyond the start value of the minimum, so
    // the minimum stays at 9999999 while the maximum rises to the vertex.
    model.parts[0].mesh.vertices = {vertex(2e7f, 2e7f, -2e7f)};
    GpbBundle bundle;
    buildBundle(model, bundle, {});
    EXPECT_EQ(bundle.meshes[0].boundsMin.x, 9999999.0);
    EXPECT_EQ(bundle.meshes[0].boundsMax.x, double(2e7f));
}

TEST(BundleBuilder, UniqueNodeAndMeshIds) {
    struct Case {
        std::vector<std::string> names;
        std::vector<std::string> ids;
    };
    // A node id is taken only if both it and its "_Mesh" id are free, and the suffix counts up
    // from 2 until they are. So "a" after "a_Mesh" would be refused for its mesh id and becomes
    // "a_2". The longest id is 4086 bytes, because "#" + id + "_Mesh" must fit in 4092; a suffix
    // takes its two bytes out of that. In the last case the two-byte character would end at byte
    // 4087, so it is dropped whole rather than split.
    std::vector<Case> cases = {
        {{"body", "arm"}, {"body", "arm"}},
        {{"a", "a", "a"}, {"a", "a_2", "a_3"}},
        {{"", ""}, {"object", "object_2"}},
        {{"__MESH__", "__SCENE__", "__Animations__"}, {"__MESH___2", "__SCENE___2", "__Animations___2"}},
        {{"a", "a_Mesh"}, {"a", "a_Mesh_2"}},
        {{"a_2", "a", "a"}, {"a_2", "a", "a_3"}},
        {{"x_Mesh", "x"}, {"x_Mesh", "x_2"}},
        // The file cuts strings after 4092 bytes and at a NUL: ids stay whole and distinct there.
        {{std::string("a\0b", 3), "a"}, {"a", "a_2"}},
        {{std::string(5000, 'x'), std::string(5000, 'x')},
         {std::string(4086, 'x'), std::string(4084, 'x') + "_2"}},
        {{std::string(4085, 'x') + "\xC3\xA9"}, {std::string(4085, 'x')}},
    };
    for (const Case& c : cases) {
        convert::ConvertedModel model;
        for (const std::string& n : c.names) model.parts.push_back(namedPart(n));
        GpbBundle bundle;
        buildBundle(model, bundle, {});
        std::vector<std::string> expected = {"__MESH__"};
        expected.insert(expected.end(), c.ids.begin(), c.ids.end());
        EXPECT_EQ(nodeIds(bundle), expected) << c.names[0].substr(0, 8);
        for (size_t i = 0; i < c.ids.size(); ++i) {
            EXPECT_EQ(bundle.meshes[i].id, c.ids[i] + "_Mesh");
            EXPECT_EQ(bundle.nodes[i + 1].meshRef, "#" + c.ids[i] + "_Mesh");
        }
    }
}

// Without the renaming a part named "__MESH__" would be its own child and the file endless.
TEST(BundleBuilder, PartNamedLikeTheRootWritesAFiniteFile) {
    convert::ConvertedModel model;
    model.parts.push_back(namedPart("__MESH__"));
    GpbBundle bundle;
    buildBundle(model, bundle, {});
    std::string bytes = encodeBundle(bundle);
    std::vector<std::string> lines;
    readBundle({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()},
               [&](std::string_view l) { lines.emplace_back(l); });
    // The third field is the parent, the real root, and the 0 is the child count, so the listing
    // ends here instead of descending again.
    EXPECT_EQ(lines[lines.size() - 3], "1,p,__MESH__,c,0,#__MESH___2_Mesh");
}

TEST(BundleBuilder, PartsWithoutVerticesCarryNoModel) {
    convert::ConvertedModel model = gpbtest::triangleModel();
    // Inserting in front moves the triangle to parts[1] and nodes[2], while its mesh remains
    // meshes[0].
    model.parts.insert(model.parts.begin(), namedPart("group", false));
    GpbBundle bundle;
    buildBundle(model, bundle, {});
    ASSERT_EQ(bundle.meshes.size(), 1u);
    EXPECT_EQ(bundle.meshes[0].id, "a_Mesh");
    EXPECT_EQ(bundle.nodes[1].id, "group");
    EXPECT_EQ(bundle.nodes[1].meshRef, "");
    EXPECT_TRUE(materialIdsOf(bundle, bundle.nodes[1]).empty());
    EXPECT_EQ(bundle.nodes[0].childIds, (std::vector<std::string>{"group", "a"}));

    // A part with vertices but no triangles keeps its mesh with empty parts.
    model.parts[1].materialGroups.clear();
    GpbBundle second;
    buildBundle(model, second, {});
    ASSERT_EQ(second.meshes.size(), 1u);
    EXPECT_TRUE(second.meshes[0].parts.empty());
    EXPECT_EQ(second.meshes[0].emptyPartsAfter, 1u);
}

TEST(BundleBuilder, MoreThan65536VerticesUse32BitIndices) {
    for (size_t count : {size_t(65536), size_t(65537)}) {
        convert::ConvertedModel model = gpbtest::triangleModel();
        auto& part = model.parts[0];
        part.mesh.vertices.assign(count, vertex(0, 0, 0));
        uint32_t last = uint32_t(count - 1);
        // The highest index is 65535 for 65536 vertices, the last that fits in two bytes, and
        // 65536 for one vertex more. The bytes sought are the format, the length in bytes (3 * 2 =
        // 6 or 3 * 4 = 12) and the indices in reversed order.
        part.materialGroups[0].indices = {0, 1, last};
        GpbBundle bundle;
        buildBundle(model, bundle, {});
        const GpbMeshPart& p = bundle.meshes[0].parts[0];
        std::string bytes = encodeBundle(bundle);
        gpbtest::Bytes tail;
        if (count > 65536) {
            EXPECT_EQ(p.indexFormat, 0x1405u);
            tail.u32(0x1405).u32(12).u32(last).u32(1).u32(0);
        } else {
            EXPECT_EQ(p.indexFormat, 0x1403u);
            tail.u32(0x1403).u32(6).u8(0xFF).u8(0xFF).u8(1).u8(0).u8(0).u8(0);
        }
        EXPECT_NE(bytes.find(tail.data), std::string::npos) << count;
    }
}

// A part holds groups only for the materials it uses; the file still lists one part per material,
// the unused ones empty and in their places.
TEST(BundleBuilder, UnusedMaterialsBecomeEmptyPartsInPlace) {
    convert::ConvertedModel model = gpbtest::triangleModel();
    model.materials.resize(4, model.materials[0]);
    for (int i = 0; i < 4; ++i) model.materials[i].name = "m" + std::to_string(i);
    convert::ConvertedPart& part = model.parts[0];
    // Each group starts with its material's index and then the place of its first index in
    // mesh.indices. Materials 0 and 2 have no group, so each leaves one empty part before the
    // group that follows it.
    part.materialGroups = {{1, 0, {0, 1, 2}}, {3, 3, {2, 1, 0}}};
    part.mesh.indices = {0, 1, 2, 2, 1, 0};
    GpbBundle bundle;
    buildBundle(model, bundle, {});
    const GpbMesh& mesh = bundle.meshes[0];
    ASSERT_EQ(mesh.parts.size(), 2u);
    EXPECT_EQ(mesh.parts[0].emptyPartsBefore, 1u);
    EXPECT_EQ(mesh.parts[1].emptyPartsBefore, 1u);
    EXPECT_EQ(mesh.emptyPartsAfter, 0u);
    gpbtest::Bytes listed;
    // The part count comes first, then for each part its primitive type, index format, byte length
    // and indices. An empty part still takes its three header fields.
    listed.u32(4);
    listed.u32(kPrimitiveTriangles).u32(0x1403).u32(0);
    listed.u32(kPrimitiveTriangles).u32(0x1403).u32(6).u8(2).u8(0).u8(1).u8(0).u8(0).u8(0);
    listed.u32(kPrimitiveTriangles).u32(0x1403).u32(0);
    listed.u32(kPrimitiveTriangles).u32(0x1403).u32(6).u8(0).u8(0).u8(1).u8(0).u8(2).u8(0);
    EXPECT_NE(encodeBundle(bundle).find(listed.data), std::string::npos);
}

TEST(BundleBuilder, AnimationsOnlyWhenAskedAndWithAFile) {
    std::filesystem::path dir = std::filesystem::path(VARNHOLT_BINARY_DIR) / "test-tmp" / "builder-anim";
    std::filesystem::create_directories(dir);
    convert::ConvertedModel model = gpbtest::triangleModel();
    model.sourcePath = (dir / "robot.mqo").string();
    auto animations = [&](const BuildOptions& options) {
        GpbBundle bundle;
        buildBundle(model, bundle, options);
        return bundle.animations.list.size();
    };
    // The directory outlives the test run, so a file left by an earlier run would make the first
    // count 1.
    std::filesystem::remove(dir / "robot.json");
    EXPECT_EQ(animations({.animations = true}), 0u);
    // The builder finds the file by the model's path with the extension changed to json. The
    // temporary stream closes at the end of this statement, so the text is on disk before the next
    // build reads it.
    std::ofstream(dir / "robot.json")
        << R"({"animations":[{"name":"spin","chs":[{"target":"a","keys":[{"ms":0,"v":[0,0,0,1,0,0,0]}],"ips":[1]}]}]})";
    EXPECT_EQ(animations({.animations = true}), 1u);
    EXPECT_EQ(animations({}), 0u);
}
