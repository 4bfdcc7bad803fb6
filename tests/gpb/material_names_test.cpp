#include "gpb/material_names.h"

#include <gtest/gtest.h>

namespace {

TEST(MaterialNames, UsableNamesStayOthersAreRepairedAndUnique) {
    const std::string longName(5000, 'x');
    const std::vector<std::string> names = {
        "metal",  "肌 色", "",        std::string("a\0b", 3),
        "a#b",    "a:b/c", "{x}",     "k=v",
        " pad ",  "metal", "line\nx", "a_b",
        longName, "a_b_2",
    };
    io::Diagnostics diagnostics;
    const std::vector<std::string> got = gpb::usableMaterialNames(names, &diagnostics);
    ASSERT_EQ(got.size(), names.size());
    EXPECT_EQ(got[0], "metal");
    EXPECT_EQ(got[1], "肌 色"); // inner blanks and any script are fine
    EXPECT_EQ(got[2], "material");
    EXPECT_EQ(got[3], "a_b_3"); // "a_b" and "a_b_2" are usable names of their own and stay theirs
    EXPECT_EQ(got[4], "a_b_4");
    EXPECT_EQ(got[5], "a_b_c");
    EXPECT_EQ(got[6], "_x_");
    EXPECT_EQ(got[7], "k_v");
    EXPECT_EQ(got[8], "_pad_");
    EXPECT_EQ(got[9], "metal_2");
    EXPECT_EQ(got[10], "line_x");
    EXPECT_EQ(got[11], "a_b");
    EXPECT_LE(got[12].size(), 2000u); // the engine's .material lines hold 2047 bytes
    EXPECT_EQ(got[13], "a_b_2");
    EXPECT_EQ(diagnostics.entries.size(), 10u);
    for (const io::Diagnostic& d : diagnostics.entries) EXPECT_EQ(d.kind, io::kind::kMaterialRenamed);
    EXPECT_EQ(diagnostics.entries[0].subject, "material");

    // Nothing to change: nothing said.
    io::Diagnostics none;
    EXPECT_EQ(gpb::usableMaterialNames({"a", "b"}, &none), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(none.empty());
}

} // namespace

namespace {

// Thousands of materials repaired to one name: each takes the next free suffix, and the next one
// is remembered rather than searched for from "_2" again (which took seconds at this size).
TEST(MaterialNames, ManyEqualNamesTakeSuccessiveSuffixes) {
    std::vector<std::string> names(20000, "a:b");
    names.push_back("a_b_3"); // usable, so it keeps its name and the repaired ones step over it
    const std::vector<std::string> got = gpb::usableMaterialNames(names, nullptr);
    EXPECT_EQ(got[0], "a_b");
    EXPECT_EQ(got[1], "a_b_2");
    EXPECT_EQ(got[2], "a_b_4");
    EXPECT_EQ(got[19999], "a_b_20001");
    EXPECT_EQ(got[20000], "a_b_3");
}

} // namespace
