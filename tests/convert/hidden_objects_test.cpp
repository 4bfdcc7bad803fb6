// Hidden objects are left out; a hidden parent of a shown object stays as an empty node.
#include "convert/hidden_objects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The hierarchy follows from list order and depth: an object's parent is the nearest earlier one
// with a smaller depth. In the cases below, visible is 0 for hidden and 15 for shown.
struct ObjectCase {
    const char* name;
    int32_t depth;
    int32_t visible;
};

mqo::MqoDocument documentOf(const std::vector<ObjectCase>& cases) {
    mqo::MqoDocument doc;
    for (const ObjectCase& s : cases) {
        mqo::MqoObject o;
        o.name = s.name;
        o.depth = s.depth;
        o.visible = s.visible;
        // Every object starts with one triangle, so an object found without geometry afterwards
        // must have been emptied by the call under test.
        o.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        mqo::MqoFace f;
        for (int32_t i : {0, 1, 2}) f.indices.push_back(i);
        o.faces = {f};
        doc.objects.push_back(o);
    }
    return doc;
}

} // namespace

TEST(HiddenObjects, LeftOutUnlessTheyHoldAShownChild) {
    struct Case {
        const char* what;
        std::vector<ObjectCase> objects;
        std::vector<std::string> kept;  // in order
        std::vector<std::string> empty; // kept as nodes without geometry
        // Counts hidden objects whether removed or kept as empty nodes. In the grandchild case a
        // and b are emptied and d is removed, which gives 3.
        size_t leftOut;
    } cases[] = {
        {"nothing hidden", {{"a", 0, 15}, {"b", 1, 15}}, {"a", "b"}, {}, 0},
        {"hidden operands under a shown result",
         {{"result", 0, 15}, {"op1", 1, 0}, {"op1a", 2, 0}, {"op2", 1, 0}},
         {"result"},
         {},
         3},
        {"hidden body with a shown pod",
         {{"body", 0, 0}, {"pod", 1, 15}, {"wing", 0, 15}},
         {"body", "pod", "wing"},
         {"body"},
         1},
        {"shown grandchild keeps both hidden ancestors",
         {{"a", 0, 0}, {"b", 1, 0}, {"c", 2, 15}, {"d", 1, 0}},
         {"a", "b", "c"},
         {"a", "b"},
         3},
        {"a later sibling's child does not keep an earlier hidden sibling",
         {{"a", 0, 0}, {"b", 0, 0}, {"c", 1, 15}},
         {"b", "c"},
         {"b"},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mqo::MqoDocument doc = documentOf(c.objects);
        io::Diagnostics diagnostics;
        // Edits the document in place, so each case builds its own.
        EXPECT_EQ(convert::leaveOutHiddenObjects(doc, &diagnostics), c.leftOut);
        std::vector<std::string> kept, empty;
        for (const mqo::MqoObject& o : doc.objects) {
            kept.push_back(o.name);
            // Both lists must be empty: a node that lost its faces but kept its vertices would not
            // count.
            if (o.faces.empty() && o.vertices.empty()) empty.push_back(o.name);
        }
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(empty, c.empty);
        // One entry covers the whole document, with the number of objects in its count, and
        // nothing is reported when nothing was hidden. The check is fatal because entries[0] is
        // read next; a failure also ends the remaining cases.
        ASSERT_EQ(diagnostics.entries.size(), c.leftOut ? 1u : 0u);
        if (c.leftOut) {
            EXPECT_EQ(diagnostics.entries[0].kind, io::kind::kHiddenObjectsLeftOut);
            EXPECT_EQ(diagnostics.entries[0].severity, io::Severity::info);
            EXPECT_EQ(diagnostics.entries[0].count, c.leftOut);
        }
    }
}
