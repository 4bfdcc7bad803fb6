/*
 * Checks the text listing that the reader makes of a .gpb bundle: the table entries first, then
 * the objects in file order, closed by "position/size" except for font files. Intact bundles come
 * from the builder and encoder, while damaged or unusual ones are laid out by hand with Bytes,
 * whose header takes 11 bytes. list() runs the reader over memory and gathers its lines for
 * comparison. The last tests go through readBundleFile instead, for files on disk and the error
 * text.
 */
#include "gpb/bundle_reader.h"

#include <filesystem>
#include <gtest/gtest.h>

#include "gpb/bundle_builder.h"
#include "gpb/bundle_writer.h"
#include "test_support.h"

using namespace gpb;
using gpbtest::Bytes;
using Lines = std::vector<std::string>;

namespace {

Lines list(const std::string& bytes) {
    Lines lines;
    // A string_view owns no text, so the callback copies each line before it returns.
    readBundle({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()},
               [&](std::string_view l) { lines.emplace_back(l); });
    return lines;
}

std::string bundleOf(convert::ConvertedModel model) {
    GpbBundle bundle;
    buildBundle(model, bundle, {});
    return encodeBundle(bundle);
}

} // namespace

TEST(BundleReader, ListsTheWrittenFiles) {
    EXPECT_EQ(list(bundleOf({})), (Lines{"__MESH__,2,68", "__SCENE__,1,64", "scene child,1", "top,68,c,0",
                                         "1,p,,c,0,", "166/166"}));
    // A node gives a "top" line when it opens and its second line when it closes. The model
    // reference stands after the children in the file, so the child's closing line, with #a_Mesh,
    // comes before its parent's.
    EXPECT_EQ(list(bundleOf(gpbtest::triangleModel())),
              (Lines{"a_Mesh,34,91", "__MESH__,2,289", "a,2,365", "__SCENE__,1,285", "(0,0,0)", "(1,1,0)",
                     "(0.5,0.5,0)", "radius,0.707107", "scene child,1", "top,289,c,1", "top,365,c,0",
                     "1,p,__MESH__,c,0,#a_Mesh", "1,p,,c,1,", "494/494"}));
}

TEST(BundleReader, BoxAndAnimationLines) {
    convert::ConvertedModel model = gpbtest::triangleModel();
    // Building mirrors z: -3 is stored as 3, so the box runs from (0,0,0) to (1,2,3) and its
    // centre is (0.5,1,1.5).
    model.parts[0].mesh.vertices = {gpbtest::vertex(0, 0, 0), gpbtest::vertex(1, 2, -3)};
    GpbBundle bundle;
    buildBundle(model, bundle, {});
    GpbChannel channel;
    channel.targetId = "a";
    channel.keys.resize(2);
    bundle.animations.list.push_back({"idle", {channel, channel}});
    Lines lines = list(encodeBundle(bundle));
    ASSERT_GE(lines.size(), 9u);
    EXPECT_EQ(lines[5], "(0,0,0)");
    EXPECT_EQ(lines[6], "(1,2,3)");
    EXPECT_EQ(lines[7], "(0.5,1,1.5)");
    EXPECT_EQ(lines[lines.size() - 2], "anim,idle,ch,2");
}

TEST(BundleReader, SkipsTangentDataAndStopsOnUnknownObjects) {
    Bytes b;
    // The entry's position 49 is 11 header bytes, 4 for the entry count, 18 for the name with its
    // length, 8 for type and position, and 8 for the mesh and object counts.
    b.header().u32(1).str("__Animations__").u32(3).u32(49);
    b.u32(0).u32(2);
    EXPECT_EQ(b.size(), 49u);
    b.u32(1).str("run").u32(1).str("n").u32(16);
    b.u32(1).u32(0);          // one key time
    b.u32(2).u32(0).u32(0);   // two values
    b.u32(1).u32(0xFFFFFFFF); // one tangent in: the interpolation count must not come from here
    b.u32(2).u32(0).u32(0);   // two tangents out
    b.u32(1).u32(1);          // one interpolation code
    size_t end = b.size();
    b.u32(7); // second object at a position no entry names
    // With no entry at its position the object has no type, hence -1. Reading stops at the start
    // of the object, so the closing position is end and not end + 4.
    EXPECT_EQ(list(b.data), (Lines{"__Animations__,3,49", "anim,run,ch,1", "Unknown object,-1",
                                   std::to_string(end) + "/" + std::to_string(b.size())}));

    Bytes odd;
    odd.header().u32(1).str("x").u32(9).u32(36).u32(0).u32(1).u32(5);
    EXPECT_EQ(list(odd.data), (Lines{"x,9,36", "Unknown object,9", "36/40"}));
}

TEST(BundleReader, FontFilesListTheTableAndTheName) {
    Bytes b;
    // Type 128 in the first entry marks a font file: after the table comes the font's name, with
    // no mesh or object counts and no closing position line.
    b.header().u32(2).str("f").u32(128).u32(0).str("g").u32(2).u32(0).str("arial");
    EXPECT_EQ(list(b.data), (Lines{"f,128,0", "g,2,0", "font,arial"}));
}

// Every prefix of a real file lists without reading past its end and closes with "<pos>/<size>".
TEST(BundleReader, TruncatedFilesStopAtTheEndOfTheData) {
    std::string full = bundleOf(gpbtest::triangleModel());
    for (size_t n = 0; n < full.size(); ++n) {
        Lines lines = list(full.substr(0, n));
        ASSERT_FALSE(lines.empty());
        const std::string& last = lines.back();
        // Only the size after the slash is compared, since the position before it depends on where
        // the cut falls.
        EXPECT_EQ(last.substr(last.find('/')), "/" + std::to_string(n)) << n;
    }
    EXPECT_EQ(list(""), (Lines{"0/0"}));
}

TEST(BundleReader, HostileCountsAndLengths) {
    struct Case {
        const char* what;
        Bytes bytes;
        Lines expected;
    };
    std::vector<Case> cases;
    {
        Bytes b;
        b.header().u32(0x7FFFFFFF).str("a").u32(2).u32(0);
        cases.push_back({"entry count far beyond the data", b, {"a,2,0", "28/28"}});
    }
    {
        Bytes b;
        b.header().u32(0x80000000).u32(0).u32(0);
        cases.push_back({"negative counts give no items", b, {"23/23"}});
    }
    {
        Bytes b;
        // The length does not fit the 3 bytes left, so none of them is consumed: the position
        // stays at 19, just behind the length field.
        b.header().u32(1).u32(0xFFFFFF).data += "abc";
        cases.push_back({"string longer than the data", b, {"19/22"}});
    }
    {
        Bytes b;
        // One element of size 0 makes a vertex of no values, so the byte count that follows cannot
        // be turned into a number of vertices.
        b.header().u32(0).u32(1).u32(1).u32(1).u32(0).u32(0xFFFFFFF0);
        cases.push_back({"elements adding up to 0 values", b, {"35/35"}});
    }
    {
        Bytes b;
        b.header().u32(0).u32(1).u32(1).u32(1).u32(3).u32(0xFFFFFFF0);
        cases.push_back({"vertex data beyond the data", b, {"35/35"}});
    }
    {
        Bytes b;
        b.header().u32(0).u32(1).u32(0).u32(0);
        // Ten floats fill the place of the bounds: min, max and centre with three each, and the
        // radius.
        for (int i = 0; i < 10; ++i) b.f32(0);
        b.u32(1).u32(4).u32(0x1403).u32(0xFFFFFFFE);
        cases.push_back(
            {"index data beyond the data", b, {std::to_string(b.size()) + "/" + std::to_string(b.size())}});
    }
    for (Case& c : cases) EXPECT_EQ(list(c.bytes.data), c.expected) << c.what;
}

// Nodes nested far deeper than any call stack allows are walked without recursion.
TEST(BundleReader, DeeplyNestedNodes) {
    const int depth = 200000;
    Bytes b;
    b.header().u32(1).str("s").u32(1).u32(36).u32(0).u32(1).u32(1);
    // Every node announces one child, the last one too, so the data ends where another node should
    // begin.
    for (int i = 0; i < depth; ++i) b.u32(1).identity().str("").u32(1);
    Lines lines = list(b.data);
    // One table entry, the "scene child" line, one line for each node and the closing line make
    // depth + 3.
    ASSERT_EQ(lines.size(), size_t(depth) + 3);
    EXPECT_EQ(lines[2], "top,40,c,1");
    EXPECT_EQ(lines.back(), std::to_string(b.size()) + "/" + std::to_string(b.size()));
}

TEST(BundleReader, CorpusBundlesListToTheirEnd) {
    std::filesystem::path dir = std::filesystem::path(VARNHOLT_CORPUS_DIR) / "gpb";
    if (!std::filesystem::exists(dir)) GTEST_SKIP() << "no corpus at " << dir;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".gpb") continue;
        ++files;
        Lines lines;
        std::string reason;
        ASSERT_TRUE(readBundleFile(
            entry.path(), [&](std::string_view l) { lines.emplace_back(l); }, reason));
        std::string size = std::to_string(std::filesystem::file_size(entry.path()));
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), size + "/" + size) << entry.path();
        for (const std::string& l : lines)
            EXPECT_EQ(l.rfind("Unknown object", 0), std::string::npos) << entry.path();
    }
    EXPECT_EQ(files, 5);
}

TEST(BundleReader, UnreadableFileGivesTheSystemReason) {
    std::string reason;
    EXPECT_FALSE(readBundleFile("/nonexistent/x.gpb", {}, reason));
    EXPECT_EQ(reason, "No such file or directory");
}
