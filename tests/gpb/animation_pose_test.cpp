#include "gpb/animation_pose.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "convert/converted_model.h"
#include "gpb/bundle_builder.h"
#include "mqo/mqo_file.h"

using namespace gpb;

namespace {

constexpr double kPi = 3.14159265358979323846;

// The angle of a unit quaternion's rotation about x, in degrees (the rotation must be about x).
double degreesAboutX(const std::array<double, 4>& q) {
    return 2.0 * std::atan2(q[0], q[3]) * 180.0 / kPi;
}

GpbChannel channel(const std::string& target, uint32_t attribute, std::vector<GpbKey> keys) {
    GpbChannel c;
    c.targetId = target;
    c.targetAttribute = attribute;
    c.keys = std::move(keys);
    return c;
}

std::vector<GpbNode> nodes(std::initializer_list<const char*> ids) {
    std::vector<GpbNode> out;
    for (const char* id : ids) {
        GpbNode n;
        n.id = id;
        out.push_back(n);
    }
    return out;
}

} // namespace

TEST(AnimationPose, TransformsDecomposeAndCompose) {
    const NodePose cases[] = {
        {},
        {{2, 3, 4}, {0, 0, 0, 1}, {1, 2, 3}},
        {{1, 1, 1}, {std::sin(0.6), 0, 0, std::cos(0.6)}, {0, 5, 0}},
        {{0.5, 0.5, 2}, {0.5, 0.5, 0.5, 0.5}, {-1, 0, 7}},
        {{1, 1, 1}, {0, 0, 1, 0}, {0, 0, 0}}, // half turn: the trace is negative
        {{1, 2, 1}, {0, 0.7071068, 0, -0.7071068}, {0, 0, 0}},
    };
    for (const NodePose& pose : cases) {
        NodePose back = decomposeTransform(composeTransform(pose));
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(back.scale[i], pose.scale[i], 1e-5);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(back.translation[i], pose.translation[i], 1e-5);
        // q and -q are the same rotation.
        double dot = 0;
        for (int i = 0; i < 4; ++i) dot += back.rotation[i] * pose.rotation[i];
        EXPECT_NEAR(std::abs(dot), 1.0, 1e-5);
    }
    // A matrix as the file holds it: column by column, translation in 12..14.
    Matrix16 m = kIdentity16;
    m[12] = 4, m[13] = 5, m[14] = 6;
    m[0] = -1; // mirrored in x: the mirror goes to the z scale
    NodePose p = decomposeTransform(m);
    EXPECT_EQ(p.translation, (std::array<double, 3>{4, 5, 6}));
    EXPECT_LT(p.scale[2], 0.0);
    Matrix16 back = composeTransform(p);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(back[i], m[i], 1e-6) << i;
}

TEST(AnimationPose, CurvesAreLinearWithSphericalRotations) {
    // Rotation about x from 0 to 90 degrees, translation from 0 to 10, over 1000 ms.
    const double h = std::sqrt(0.5);
    GpbChannel turn = channel("n", 16, {{0, {0, 0, 0, 1, 0, 0, 0}}, {1000, {h, 0, 0, h, 10, 0, 0}}});
    for (double t : {0.0, 0.25, 0.5, 1.0}) {
        std::array<double, 10> v = sampleChannel(turn, t);
        EXPECT_NEAR(degreesAboutX({v[0], v[1], v[2], v[3]}), 90.0 * t, 1e-6) << t;
        EXPECT_NEAR(v[4], 10.0 * t, 1e-9);
    }
    // The shorter way round: a key stored as -q turns the same way as q.
    GpbChannel negated = channel("n", 8, {{0, {0, 0, 0, 1}}, {1000, {-h, 0, 0, -h}}});
    std::array<double, 10> v = sampleChannel(negated, 0.5);
    EXPECT_NEAR(std::abs(degreesAboutX({v[0], v[1], v[2], v[3]})), 45.0, 1e-6);
    // Attribute 19 is interpolated component by component, as the engine's curve does.
    GpbChannel scaleRotate = channel("n", 19, {{0, {1, 1, 1, 0, 0, 0, 1}}, {1000, {3, 1, 1, h, 0, 0, h}}});
    v = sampleChannel(scaleRotate, 0.5);
    EXPECT_NEAR(v[0], 2.0, 1e-9);
    EXPECT_NEAR(v[3], h / 2, 1e-9);
    // Attribute 17: scale, rotation (spherical), translation; values 8 to 10 come from extra.
    GpbKey a{0, {1, 1, 1, 0, 0, 0, 1}, {0, 0, 0}};
    GpbKey b{1000, {2, 2, 2, h, 0, 0, h}, {4, 6, 8}};
    v = sampleChannel(channel("n", 17, {a, b}), 0.5);
    EXPECT_NEAR(v[0], 1.5, 1e-9);
    EXPECT_NEAR(degreesAboutX({v[3], v[4], v[5], v[6]}), 45.0, 1e-6);
    EXPECT_NEAR(v[9], 4.0, 1e-9);
}

TEST(AnimationPose, ChannelsStretchOverTheAnimationAndActOnTheirTarget) {
    GpbAnimation animation;
    animation.id = "a";
    animation.channels.push_back(channel("long", 9, {{100, {0, 0, 0}}, {1100, {10, 0, 0}}}));
    // Spans half the time but is played over the whole animation, as the engine does.
    animation.channels.push_back(channel("short", 10, {{0, {0}}, {500, {4}}}));
    animation.channels.push_back(channel("nobody", 9, {{0, {1, 1, 1}}}));
    GpbChannel few = channel("long", 1, {{0, {5, 5, 5}}, {1000, {5, 5, 5}}});
    few.valueCount = 3; // read from a file with values for one key of two: not played
    animation.channels.push_back(few);
    EXPECT_EQ(animationDurationMs(animation), 1000.0);

    std::vector<GpbNode> list = nodes({"root", "long", "short"});
    for (double t : {-50.0, 0.0, 500.0, 1000.0, 4000.0}) {
        std::vector<NodePose> poses(list.size());
        applyAnimation(animation, t, list, poses);
        double f = std::clamp(t / 1000.0, 0.0, 1.0);
        EXPECT_NEAR(poses[1].translation[0], 10.0 * f, 1e-9) << t;
        EXPECT_NEAR(poses[2].translation[0], 4.0 * f, 1e-9) << t;
        EXPECT_EQ(poses[1].scale[0], 1.0);
        EXPECT_EQ(poses[0].translation[0], 0.0);
    }
    // World matrices follow the parents.
    std::vector<NodePose> poses(3);
    poses[0].translation = {1, 0, 0};
    poses[1].translation = {0, 2, 0};
    poses[2].translation = {0, 0, 3};
    std::vector<Matrix16> world = worldTransforms(poses, {-1, 0, 1});
    EXPECT_EQ(world[2][12], 1.0f);
    EXPECT_EQ(world[2][13], 2.0f);
    EXPECT_EQ(world[2][14], 3.0f);
    // A parent index that does not come before the node is not followed.
    world = worldTransforms(poses, {0, 2, 7});
    EXPECT_EQ(world[0][12], 1.0f);
    EXPECT_EQ(world[2][12], 0.0f);
}

// The sample robot's "walk", built as the save builds it: the legs swing 25 degrees about x around
// the hip, left forward while right goes back.
TEST(AnimationPose, SampleRobotWalks) {
    const std::string path = std::string(VARNHOLT_SOURCE_DIR) + "/samples/robot.mqo";
    mqo::MqoDocument doc;
    ASSERT_EQ(mqo::loadMqoFile(path, doc).status, mqo::LoadStatus::ok);
    convert::ConvertedModel model;
    convert::convertDocument(model, 1.0, doc, convert::ConvertOptions{.splitMode = 2}, {});
    GpbBundle bundle;
    buildBundle(model, bundle, BuildOptions{.animations = true});
    const GpbAnimation* walk = nullptr;
    for (const GpbAnimation& a : bundle.animations.list)
        if (a.id == "walk") walk = &a;
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(animationDurationMs(*walk), 2000.0);
    size_t left = 0, right = 0;
    for (size_t i = 0; i < bundle.nodes.size(); ++i) {
        if (bundle.nodes[i].id == "leg_L") left = i;
        if (bundle.nodes[i].id == "leg_R") right = i;
    }
    ASSERT_GT(left, 0u);
    ASSERT_GT(right, 0u);
    struct Expect {
        double ms, leftDegrees;
    };
    for (Expect e : {Expect{0, 0}, Expect{250, 12.5}, Expect{500, 25}, Expect{1000, 0}, Expect{1500, -25},
                     Expect{1750, -12.5}, Expect{2000, 0}}) {
        std::vector<NodePose> poses(bundle.nodes.size());
        applyAnimation(*walk, e.ms, bundle.nodes, poses);
        EXPECT_NEAR(degreesAboutX(poses[left].rotation), e.leftDegrees, 0.01) << e.ms;
        EXPECT_NEAR(degreesAboutX(poses[right].rotation), -e.leftDegrees, 0.01) << e.ms;
        // The hip stays in place: the translation keeps the pivot where it was. The pivot is the
        // point the rotation leaves fixed: the hip line y = 60, z = 0.
        if (e.ms == 500) {
            Matrix16 m = composeTransform(poses[left]);
            double y = 60.0, z = 0.0;
            double y2 = m[5] * y + m[9] * z + m[13], z2 = m[6] * y + m[10] * z + m[14];
            EXPECT_NEAR(y2, y, 0.05);
            EXPECT_NEAR(z2, z, 0.05);
        }
    }
}
