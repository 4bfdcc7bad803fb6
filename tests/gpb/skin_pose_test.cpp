#include "gpb/skin_pose.h"

#include <gtest/gtest.h>

#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "gpb/animation_pose.h"
#include "gpb/bundle_builder.h"
#include "gpb/bundle_reader.h"
#include "gpb/bundle_writer.h"

namespace {

// A bar along x on two joints: hip at the origin, arm at x = 2. Vertex 0 at x = 1 follows the hip,
// vertex 1 at x = 3 both joints half and half, vertex 2 at x = 4 the arm alone.
gpb::GpbBundle barBundle() {
    convert::ConvertedModel model;
    model.materials.resize(1);
    model.materials[0].name = "m";
    convert::ConvertedPart part;
    part.name = "bar";
    for (float x : {1.0f, 3.0f, 4.0f})
        part.mesh.vertices.push_back(convert::PartVertex{{x, 0.0f, 0.0f}, {0, 1, 0}, {0, 0}});
    part.mesh.indices = {0, 1, 2};
    part.materialGroups.resize(1);
    part.materialGroups[0].indices = {0, 1, 2};
    part.skin.resize(3);
    part.skin[0].weights[0] = 1.0f;
    part.skin[1].joints[0] = 0;
    part.skin[1].joints[1] = 1;
    part.skin[1].weights[0] = part.skin[1].weights[1] = 0.5f;
    part.skin[2].joints[0] = 1;
    part.skin[2].weights[0] = 1.0f;
    model.parts.push_back(part);
    model.joints = {{"hip", -1, {0, 0, 0}}, {"arm", 0, {2, 0, 0}}};
    gpb::GpbBundle built;
    gpb::buildBundle(model, built, {});
    // Read back from the file's bytes, as the bundle view has it.
    const std::string bytes = gpb::encodeBundle(built);
    gpb::GpbBundle bundle;
    gpb::loadBundle(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), bundle);
    return bundle;
}

TEST(SkinPose, VerticesFollowTheirJointsWeightedAsTheEngineShadesThem) {
    gpb::GpbBundle bundle = barBundle();
    std::vector<gpb::NodePose> poses;
    for (const gpb::GpbNode& node : bundle.nodes) poses.push_back(gpb::decomposeTransform(node.transform));
    std::vector<int32_t> parents(bundle.nodes.size(), -1);
    size_t hip = 0, arm = 0, bar = 0;
    for (size_t i = 0; i < bundle.nodes.size(); ++i) {
        if (bundle.nodes[i].id == "hip") hip = i;
        if (bundle.nodes[i].id == "arm") arm = i;
        if (bundle.nodes[i].id == "bar") bar = i;
    }
    parents[arm] = int32_t(hip);

    // The arm turned a quarter about z (its translation kept), by a channel as the description gives.
    gpb::GpbAnimation turn;
    turn.id = "turn";
    gpb::GpbChannel channel;
    channel.targetId = "arm";
    channel.targetAttribute = 16;
    const double s = std::sqrt(0.5);
    for (int32_t ms : {0, 1000}) {
        gpb::GpbKey key;
        key.timeMs = ms;
        key.values = {0, 0, ms ? s : 0.0, ms ? s : 1.0, 2, 0, 0};
        channel.keys.push_back(key);
    }
    channel.interpolations = {1, 1};
    turn.channels.push_back(channel);

    auto positions = [&](double timeMs) {
        std::vector<gpb::NodePose> posed = poses;
        gpb::applyAnimation(turn, timeMs, bundle.nodes, posed);
        const std::vector<gpb::Matrix16> world = gpb::worldTransforms(posed, parents);
        std::vector<float> out;
        EXPECT_TRUE(gpb::skinnedPositionsAndNormals(
            bundle.meshes[0], gpb::skinPalette(bundle.nodes[bar].skin, bundle.nodes, world), out));
        return out;
    };
    // At rest every vertex is where the mesh has it.
    const std::vector<float> rest = positions(0);
    ASSERT_EQ(rest.size(), 18u);
    for (int v = 0; v < 3; ++v)
        EXPECT_NEAR(rest[size_t(v) * 6], (std::vector<float>{1, 3, 4})[size_t(v)], 1e-5);

    // Turned: the arm's point (1, 0) from its joint goes to (0, 1): x = 4 -> (2, 2); x = 3 half
    // at rest (3, 0) and half turned (2, 1) -> (2.5, 0.5); x = 1 stays. Normals turn with them.
    const std::vector<float> out = positions(1000);
    const float expected[3][6] = {
        {1, 0, 0, 0, 1, 0}, {2.5f, 0.5f, 0, -float(s), float(s), 0}, {2, 2, 0, -1, 0, 0}};
    for (int v = 0; v < 3; ++v)
        for (int k = 0; k < 6; ++k)
            EXPECT_NEAR(out[size_t(v) * 6 + size_t(k)], expected[v][k], 1e-5) << v << " " << k;

    // A mesh without blend elements is not skinned.
    gpb::GpbMesh plain = bundle.meshes[0];
    plain.vertexElements.resize(3);
    std::vector<float> none;
    EXPECT_FALSE(gpb::skinnedPositionsAndNormals(plain, {}, none));
}

} // namespace
