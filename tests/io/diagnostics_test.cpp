/*
 * Fills a diagnostics list and checks how groupByKind folds it by kind and how describeGroup and
 * describePlace word the result.
 */
#include "io/diagnostics.h"

#include <gtest/gtest.h>

namespace {

// A face of -1 means no face, and the descriptions then leave it out.
io::Diagnostic entry(const char* kind, const char* text, const char* object, int64_t face, uint64_t count,
                     io::Severity severity = io::Severity::warning) {
    io::Diagnostic d;
    d.kind = kind;
    d.text = text;
    d.object = object;
    d.face = face;
    d.count = count;
    d.severity = severity;
    return d;
}

TEST(Diagnostics, GroupsByKindWithTheFirstExampleAndTheTotal) {
    io::Diagnostics list;
    EXPECT_FALSE(list.hasWarnings());
    list.add(entry("b", "big mesh", "wing", -1, 1, io::Severity::info));
    EXPECT_FALSE(list.hasWarnings());
    list.add(entry("a", "face left out", "body", 7, 3));
    list.add(entry("b", "big mesh", "tail", -1, 1, io::Severity::info));
    list.add(entry("a", "face left out", "wing", 2, 5));
    list.warning("c", "texture gone");
    EXPECT_TRUE(list.hasWarnings());

    const std::vector<io::DiagnosticGroup> groups = io::groupByKind(list);
    ASSERT_EQ(groups.size(), 3u);
    // Groups keep the order in which their kinds first appeared, here b, a, c.
    EXPECT_EQ(groups[0].first.object, "wing");
    EXPECT_EQ(groups[0].severity, io::Severity::info);
    EXPECT_EQ(io::describeGroup(groups[0]), "big mesh (2 in all; first at object \"wing\")");
    // The counts are added up, 3 + 5 = 8, while the example shown stays the first one, body at
    // face 7.
    EXPECT_EQ(groups[1].count, 8u);
    EXPECT_EQ(io::describeGroup(groups[1]), "face left out (8 in all; first at object \"body\", face 7)");
    // A single occurrence without a place gives the bare text, with no brackets.
    EXPECT_EQ(io::describeGroup(groups[2]), "texture gone");

    io::Diagnostic placed = entry("d", "bad JSON", "", -1, 1);
    placed.material = "metal";
    placed.line = 3;
    placed.column = 14;
    EXPECT_EQ(io::describePlace(placed), "material \"metal\", line 3, column 14");
}

} // namespace
