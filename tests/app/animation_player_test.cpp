/*
 * Covers playback, the outline tree and bundle-to-preview meshes, all on values built in memory.
 * The playback tests first drive advancePlayer alone, then go through a panel: input is queued,
 * beginReports is called, and updatePlayerPanel carries the input into the PlayerState and writes
 * captions and slider limits back. The outline and mesh tests build small bundles by hand and
 * check the structure that comes out.
 */
#include "app/animation_player.h"
#include "app/outline_panel.h"
#include "app/ui_text.h"

#include <gtest/gtest.h>

using app::PlayerState;

TEST(AnimationPlayer, TimeLoopsOrStopsAtTheEnd) {
    struct Case {
        // The braces give animation, time in ms, playing and loop, in that order.
        PlayerState start;
        double duration, dt;
        double time;
        bool playing;
    };
    // For the third row, 900 + 3250 = 4150, and four whole lengths of 1000 come off to leave 150.
    // Without looping, 900 + 250 = 1150 is held at 1000 and playing turns false.
    const Case cases[] = {
        {{0, 100, true, true}, 1000, 50, 150, true},
        {{0, 900, true, true}, 1000, 250, 150, true},    // wraps around
        {{0, 900, true, true}, 1000, 3250, 150, true},   // several times round
        {{0, 900, true, false}, 1000, 250, 1000, false}, // stops on the last pose
        {{0, 400, false, true}, 1000, 250, 400, false},  // paused
        {{0, 400, true, true}, 0, 250, 0, true},         // nothing to play
        {{0, 400, true, true}, 1000, -5, 400, true},     // a clock going back moves nothing
    };
    for (const Case& c : cases) {
        PlayerState s = c.start;
        app::advancePlayer(s, c.duration, c.dt);
        EXPECT_DOUBLE_EQ(s.timeMs, c.time) << c.start.timeMs << " + " << c.dt;
        EXPECT_EQ(s.playing, c.playing);
    }
    EXPECT_EQ(app::playerTimeText(500, 2000), "0.50 / 2.00 s");
}

TEST(AnimationPlayer, PanelChoicesReachTheState) {
    platform::Panel panel;
    platform::addRadioButton(panel, "rb_animation", {"walk", "run"}, 0, true);
    platform::addButton(panel, "bt_play", app::kPauseCaption);
    platform::addCheckBox(panel, "cb_loop", {app::kLoopCaption}, {0}, true);
    platform::addSlider(panel, "sl_time", 0, 2000, 0);
    platform::addText(panel, "tx_time", "", true);
    PlayerState s;
    // Indexed like the radio button's choices: walk lasts 2000 ms, run 500 ms.
    const std::vector<double> durations = {2000, 500};

    platform::queueSlider(panel, "sl_time", 750);
    platform::beginReports(panel);
    app::updatePlayerPanel(panel, app::MessageCatalogue{}, s, durations, 16);
    // Had the 16 ms step been added as well, this would be 766.
    EXPECT_EQ(s.timeMs, 750); // the slider wins over the clock
    EXPECT_EQ(platform::findWidget(panel, "tx_time")->caption, "0.75 / 2.00 s");

    platform::queueSelect(panel, "rb_animation", 1);
    platform::queuePush(panel, "bt_play");
    platform::beginReports(panel);
    app::updatePlayerPanel(panel, app::MessageCatalogue{}, s, durations, 16);
    EXPECT_EQ(s.animation, 1);
    EXPECT_EQ(s.timeMs, 0); // a new animation starts at its beginning
    EXPECT_FALSE(s.playing);
    EXPECT_EQ(platform::findWidget(panel, "bt_play")->caption, app::kPlayCaption);
    // The slider's range follows the chosen animation, from walk's 2000 down to run's 500.
    EXPECT_EQ(platform::findWidget(panel, "sl_time")->maximum, 500);
}

// A bundle of very deep nesting gives an outline of bounded depth that still lists every node.
TEST(Outline, DeepNestingIsListedWithBoundedDepth) {
    app::BundleScene scene;
    const int count = 5000;
    for (int i = 0; i < count; ++i) {
        gpb::GpbNode node;
        node.id = "n" + std::to_string(i);
        scene.bundle.nodes.push_back(node);
        // Node 0 gets parent -1 and each later node hangs under the one before, so the bundle is a
        // single chain 5000 deep.
        scene.load.parents.push_back(i - 1);
        scene.load.meshOfNode.push_back(-1);
    }
    std::vector<platform::TreeItem> rows = app::buildOutline(scene, app::MessageCatalogue{});
    ASSERT_EQ(rows.size(), 3u);
    int listed = 0, deepest = 0;
    // An explicit stack replaces recursion, so a tree that came out too deep fails the check below
    // rather than exhausting the call stack. Only the first top row is walked, so every node must
    // be listed under it.
    std::vector<std::pair<const platform::TreeItem*, int>> stack = {{&rows[0], 0}};
    while (!stack.empty()) {
        auto [item, d] = stack.back();
        stack.pop_back();
        if (item->id >= 0) ++listed;
        deepest = std::max(deepest, d);
        for (const platform::TreeItem& c : item->children) stack.push_back({&c, d + 1});
    }
    EXPECT_EQ(listed, count);
    EXPECT_LE(deepest, app::kOutlineMaxDepth + 2);
}

// Bundle meshes become preview meshes: z mirrored, v turned back, corners reversed, strips as
// triangles, and triangles reaching past the vertices left out.
TEST(BundleViewMesh, PartsBecomeSafeTriangleRanges) {
    gpb::GpbMesh mesh;
    // Eight floats per vertex, 3 + 3 + 2, matching the order of the values pushed below.
    mesh.vertexElements = {{gpb::kUsagePosition, 3}, {gpb::kUsageNormal, 3}, {gpb::kUsageTexcoord0, 2}};
    for (int i = 0; i < 4; ++i) mesh.vertices.push_back({float(i), 0, 1, 0, 0, 1, 0.25f, 0.25f});
    gpb::GpbMeshPart list, strip, points;
    // Corner 9 lies past the four vertices, so the second triangle has to disappear.
    list.indices = {0, 1, 2, 0, 1, 9};
    strip.primitiveType = 5;
    strip.indices = {0, 1, 2, 3};
    points.primitiveType = 0;
    points.indices = {0, 1, 2};
    mesh.parts = {list, strip, points};
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    convert::MeshHandle out = app::renderMeshOf(mesh, ranges);
    // The strip 0 1 2 3 holds triangles 0 1 2 and, with its winding flipped back, 2 1 3. Swapping
    // the last two corners of each gives 0 2 1 and 2 3 1.
    EXPECT_EQ(out->indices, (std::vector<uint32_t>{0, 2, 1, 0, 2, 1, 2, 3, 1}));
    // Pairs are first index and count. The points part keeps an empty range, so ranges still line
    // up with the mesh's parts.
    EXPECT_EQ(ranges, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 3}, {3, 6}, {9, 0}}));
    EXPECT_EQ(out->vertices[1].position.z, -1.0f);
    EXPECT_EQ(out->vertices[1].normal.z, -1.0f);
    EXPECT_EQ(out->vertices[1].texcoord.y, 0.75f);

    // Another layout: position of 2 values and a colour, no normal.
    gpb::GpbMesh other;
    // The four leading values push the position to offset 4, so x and y must be read as 5 and 6.
    other.vertexElements = {{3, 4}, {gpb::kUsagePosition, 2}};
    other.vertexValues = {1, 1, 1, 1, 5, 6};
    gpb::GpbMeshPart none;
    other.parts = {none};
    out = app::renderMeshOf(other, ranges);
    ASSERT_EQ(out->vertices.size(), 1u);
    EXPECT_EQ(out->vertices[0].position.x, 5.0f);
    EXPECT_EQ(out->vertices[0].position.y, 6.0f);
}
