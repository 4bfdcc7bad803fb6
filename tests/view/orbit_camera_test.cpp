// The orbit camera's controls: wheel distance, right-button drag from the second frame on, pitch
// clamp, and the eye position the angles give.
#include "view/orbit_camera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using view::OrbitCamera;
using view::OrbitInput;
using view::updateOrbitCamera;

TEST(OrbitCamera, WheelStepsInProportionToTheDistance) {
    struct Case {
        double start;
        int steps;
        double expected;
    } cases[] = {{500, 1, 550},       {500, -3, 500 / 1.331}, {2, 1, 2.2},  {3000, -1, 3000 / 1.1},
                 {0, 2, 1e-4 * 1.21}, {1e-4, -5, 1e-4},       {9e6, 3, 1e7}};
    for (const Case& c : cases) {
        OrbitCamera cam;
        cam.distance = c.start;
        updateOrbitCamera(cam, {0, 0, c.steps, false});
        EXPECT_NEAR(cam.distance, c.expected, c.expected * 1e-9) << c.start << " " << c.steps;
    }
    // A zoom in and back out returns to the same distance, at any size.
    for (double start : {2.0, 500.0, 3000.0}) {
        OrbitCamera cam;
        cam.distance = start;
        updateOrbitCamera(cam, {0, 0, -4, false});
        updateOrbitCamera(cam, {0, 0, 4, false});
        EXPECT_NEAR(cam.distance, start, start * 1e-9);
    }
}

TEST(OrbitCamera, DragMovesFromTheSecondFrameRelativeToTheAnchor) {
    OrbitCamera cam;
    const double pitch0 = cam.pitch, yaw0 = cam.yaw;
    // First held frame: only the anchor is recorded.
    updateOrbitCamera(cam, {100, 100, 0, true});
    EXPECT_DOUBLE_EQ(cam.pitch, pitch0);
    EXPECT_DOUBLE_EQ(cam.yaw, yaw0);
    ASSERT_TRUE(cam.dragAnchor);
    // Second frame: 20 px right, 10 px down -> yaw decreases by 0.2, pitch rises by 0.1.
    updateOrbitCamera(cam, {120, 110, 0, true});
    EXPECT_NEAR(cam.yaw, yaw0 - 0.2, 1e-12);
    EXPECT_NEAR(cam.pitch, pitch0 + 0.1, 1e-12);
    // Moves are relative to the anchor, not accumulated per frame.
    updateOrbitCamera(cam, {120, 110, 0, true});
    EXPECT_NEAR(cam.yaw, yaw0 - 0.2, 1e-12);
    // Release: the angles become the new anchor angles; the next drag continues from there.
    updateOrbitCamera(cam, {120, 110, 0, false});
    EXPECT_FALSE(cam.dragAnchor);
    EXPECT_DOUBLE_EQ(cam.anchorYaw, cam.yaw);
    updateOrbitCamera(cam, {0, 0, 0, true});
    updateOrbitCamera(cam, {-10, 0, 0, true});
    EXPECT_NEAR(cam.yaw, yaw0 - 0.2 + 0.1, 1e-12);
}

TEST(OrbitCamera, PitchIsClampedAndTheClampedValueIsKept) {
    OrbitCamera cam;
    updateOrbitCamera(cam, {0, 0, 0, true});
    updateOrbitCamera(cam, {0, 100000, 0, true}); // far downwards
    EXPECT_DOUBLE_EQ(cam.pitch, 1.5707963267948966);
    updateOrbitCamera(cam, {0, 100000, 0, false});
    EXPECT_DOUBLE_EQ(cam.anchorPitch, 1.5707963267948966);
    updateOrbitCamera(cam, {0, 0, 0, true});
    updateOrbitCamera(cam, {0, -100000, 0, true}); // far upwards
    EXPECT_DOUBLE_EQ(cam.pitch, -1.5707963267948966);
}

TEST(OrbitCamera, EyeFromAnglesAndDistance) {
    OrbitCamera cam; // pitch 0.5236, yaw -1.0471963267948966 (about -60 degrees), distance 500
    const double yaw = -1.0471963267948966;
    const view::OrbitView v = view::orbitView(cam);
    EXPECT_NEAR(v.eye.x, 500 * std::cos(0.5236) * std::cos(yaw), 1e-9);
    EXPECT_NEAR(v.eye.y, 500 * std::sin(0.5236) + 10, 1e-9);
    EXPECT_NEAR(v.eye.z, 500 * std::cos(0.5236) * std::sin(yaw), 1e-9);
    EXPECT_LT(v.eye.z, 0.0); // the default view looks at the model's front (document +z is -z here)
    EXPECT_DOUBLE_EQ(v.target.y, 10.0);
    EXPECT_NEAR(v.fovYRadians, 3.14159265358979 / 3, 1e-9);
    EXPECT_DOUBLE_EQ(v.nearClip, 0.1);
    EXPECT_DOUBLE_EQ(v.target.x, 0.0);
    // At distance 0 the eye is the orbit centre and the view still has a direction.
    cam.distance = 0;
    const view::OrbitView zero = view::orbitView(cam);
    EXPECT_DOUBLE_EQ(zero.eye.y, 10.0);
    const double dx = zero.target.x - zero.eye.x, dy = zero.target.y - zero.eye.y,
                 dz = zero.target.z - zero.eye.z;
    EXPECT_NEAR(dx * dx + dy * dy + dz * dz, 1.0, 1e-9);
}

view::Bounds3 box(view::CameraVec3 lo, view::CameraVec3 hi) {
    view::Bounds3 b;
    b.add(lo);
    b.add(hi);
    return b;
}

TEST(OrbitCamera, ClipPlanesFollowTheModelSize) {
    struct Case {
        view::Bounds3 b;
        double distance;
    } cases[] = {{box({-1, 0, -1}, {1, 2, 1}), 4.0},
                 {box({-1, 0, -1}, {1, 2, 1}), 500.0},
                 {box({-1500, 0, -300}, {1500, 400, 300}), 4000.0},
                 {box({-0.05, 0, -0.05}, {0.05, 0.1, 0.05}), 0.3}};
    for (const Case& c : cases) {
        OrbitCamera cam;
        cam.target = c.b.centre();
        cam.distance = c.distance;
        const view::ClipPlanes p = view::clipPlanes(cam, &c.b);
        EXPECT_LE(p.nearClip, 0.01 * c.distance + 1e-12);
        EXPECT_LE(p.nearClip, 0.01 * c.b.radius() + 1e-12);
        EXPECT_GT(p.farClip, c.distance + c.b.radius());
        EXPECT_GT(p.farClip, 710.0) << "the grid stays inside";
    }
    const view::ClipPlanes none = view::clipPlanes(OrbitCamera{}, nullptr);
    EXPECT_DOUBLE_EQ(none.nearClip, 0.1);
    EXPECT_DOUBLE_EQ(none.farClip, 100000.0);
}

TEST(OrbitCamera, PanKeepsThePointUnderTheCursorAndLeavesTheAngles) {
    for (bool middle : {true, false}) {
        OrbitCamera cam;
        cam.pitch = 0.0;
        cam.yaw = -1.5707963267948966; // looking along +z
        cam.distance = 100;
        view::OrbitInput in;
        in.middleHeld = middle;
        in.rightHeld = !middle;
        in.shiftHeld = !middle;
        in.cursorX = 400;
        in.cursorY = 300;
        updateOrbitCamera(cam, in);
        in.cursorX = 460; // 60 px right, 30 px down
        in.cursorY = 330;
        updateOrbitCamera(cam, in);
        const double perPixel = 2 * 100 * std::tan(view::kOrbitFovY / 2) / 600;
        EXPECT_NEAR(cam.target.x, -60 * perPixel, 1e-9) << middle;
        EXPECT_NEAR(cam.target.y, 10 + 30 * perPixel, 1e-9) << middle;
        EXPECT_NEAR(cam.target.z, 0, 1e-9);
        EXPECT_DOUBLE_EQ(cam.pitch, 0.0);
        EXPECT_DOUBLE_EQ(cam.yaw, -1.5707963267948966);
        EXPECT_FALSE(cam.dragAnchor) << "a pan is not a turn";
        in.middleHeld = in.rightHeld = false;
        updateOrbitCamera(cam, in);
        EXPECT_FALSE(cam.panAnchor);
    }
}

} // namespace
