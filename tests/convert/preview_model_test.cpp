/*
 * Checks how a hand-built chain of parts is posed for the preview. buildPreviewModel turns the
 * parts into nodes, a test may then set each node's animRotation, and updatePose carries the
 * rotations from parent to child. Only after that does nodeDrawMatrix give the matrix that takes a
 * vertex from its bind place to its posed one.
 */
#include "convert/preview_model.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using convert::ConvertedModel;
using convert::PreviewModel;

ConvertedModel chain() {
    // Three parts: 0 at (0, 0, 2) turned about y, 1 a child of 0, 2 a child of 1.
    ConvertedModel model;
    model.parts.resize(3);
    model.parts[0].translation = {0, 0, 2};
    model.parts[0].rotation = convert::quatRotationY(0.7f);
    model.parts[1].parent = 0;
    model.parts[1].translation = {1, 0, 0};
    model.parts[1].rotation = convert::quatRollPitchYaw(0.2f, 0.1f, -0.4f);
    model.parts[2].parent = 1;
    model.parts[2].translation = {0, 1, 1};
    // Bind pass as conversion runs it.
    for (size_t i = 0; i < model.parts.size(); ++i) {
        auto& part = model.parts[i];
        // A part without a parent hangs from model.root. A parent's bind values must be final
        // before its children read them, which the index order ensures.
        const convert::PartNode& p = part.parent >= 0 ? model.parts[part.parent] : model.root;
        const convert::Vec3f t{float(part.translation.x), float(part.translation.y),
                               float(part.translation.z)};
        const convert::Vec3f r = convert::quatRotate(p.bindRotation, t);
        part.bindTranslation = {p.bindTranslation.x + r.x, p.bindTranslation.y + r.y,
                                p.bindTranslation.z + r.z};
        // Rotations do not commute: the part's own comes first, its parent's second, and swapping
        // them would bind part 1 differently.
        part.bindRotation = convert::quatMultiply(part.rotation, p.bindRotation);
    }
    return model;
}

TEST(PreviewModel, RestPoseEqualsBindPose) {
    PreviewModel preview;
    buildPreviewModel(chain(), preview);
    ASSERT_EQ(preview.nodes.size(), 3u);
    EXPECT_FALSE(preview.model.has_value());
    // Building leaves the pose at zero and identity; updatePose fills it in.
    EXPECT_EQ(preview.nodes[2].poseTranslation.y, 0.0); // not posed yet
    EXPECT_EQ(preview.nodes[2].poseRotation.w, 1.0f);
    updatePose(preview);
    for (const convert::PartNode& node : preview.nodes) {
        // Compared exactly, so a pose pass that rounds differently from the bind pass in chain()
        // fails here.
        EXPECT_EQ(node.poseTranslation.x, node.bindTranslation.x);
        EXPECT_EQ(node.poseTranslation.y, node.bindTranslation.y);
        EXPECT_EQ(node.poseTranslation.z, node.bindTranslation.z);
        EXPECT_EQ(node.poseRotation.x, node.bindRotation.x);
        EXPECT_EQ(node.poseRotation.w, node.bindRotation.w);
        // With the pose equal to the bind, undoing one and applying the other cancels out, leaving
        // the identity up to rounding.
        const convert::Mat4f m = nodeDrawMatrix(node);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) EXPECT_NEAR(m.m[r][c], r == c ? 1.0f : 0.0f, 1e-5f);
    }
    PreviewModel empty;
    buildPreviewModel(ConvertedModel{}, empty);
    updatePose(empty);
    EXPECT_TRUE(empty.nodes.empty());
}

TEST(PreviewModel, ChildTurnsByTwiceTheAngle) {
    ConvertedModel model;
    model.parts.resize(2);
    model.parts[0].translation = {0, 0, 0};
    model.parts[1].parent = 0;
    model.parts[1].translation = {1, 0, 0};
    // No bind pass runs in this test, so the bind pivot is written by hand; it equals the
    // translation because the parent sits unturned at the origin.
    model.parts[1].bindTranslation = {1, 0, 0};
    PreviewModel preview;
    buildPreviewModel(model, preview);
    const float a = 0.3f;
    // Both nodes turn by a, and the child also inherits its parent's turn, hence 2a.
    for (auto& node : preview.nodes) node.animRotation = convert::quatRotationY(a);
    updatePose(preview);
    const convert::Quatf twice = convert::quatRotationY(2 * a);
    EXPECT_NEAR(preview.nodes[1].poseRotation.y, twice.y, 1e-6f);
    EXPECT_NEAR(preview.nodes[1].poseRotation.w, twice.w, 1e-6f);
    // The pivot swings about the parent's pivot by the angle once: (cos a, 0, -sin a).
    EXPECT_NEAR(preview.nodes[1].poseTranslation.x, std::cos(a), 1e-6);
    EXPECT_NEAR(preview.nodes[1].poseTranslation.z, -std::sin(a), 1e-6);
    // A vertex one unit beyond the child's rest pivot follows at twice the angle around the pivot.
    const convert::Vec3f moved = convert::mat4TransformPoint(nodeDrawMatrix(preview.nodes[1]), {2, 0, 0});
    // The pivot's place plus a unit offset turned by 2a: for a = 0.3, x is about 0.955 + 0.825 =
    // 1.781 and z about -0.296 - 0.565 = -0.860.
    EXPECT_NEAR(moved.x, std::cos(a) + std::cos(2 * a), 1e-5f);
    EXPECT_NEAR(moved.z, -std::sin(a) - std::sin(2 * a), 1e-5f);
}

// A transposed matrix would turn v the opposite way, so this pins mat4Rotation to the direction
// quatRotate uses.
TEST(PreviewModel, RowVectorRotationMatchesQuaternion) {
    const convert::Quatf q = convert::quatRollPitchYaw(0.3f, -1.1f, 2.0f);
    const convert::Vec3f v{0.5f, -2.0f, 3.0f};
    const convert::Vec3f a = convert::quatRotate(q, v);
    const convert::Vec3f b = convert::mat4TransformPoint(convert::mat4Rotation(q), v);
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

} // namespace
