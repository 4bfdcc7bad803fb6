// The orbit camera's controls: wheel distance, right-button drag from the second frame on, pitch
// clamp, and the eye position the angles give.
#include "app/orbit_camera.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using app::OrbitCamera;
using app::OrbitInput;
using app::updateOrbitCamera;

TEST(OrbitCamera, WheelMovesByTenPerStepAndStopsAtZero) {
    struct Case {
        double start;
        int steps;
        double expected;
    } cases[] = {{500, 1, 510}, {500, -3, 470}, {30, -4, 0}, {0, -1, 0}, {5, -1, 0}, {0, 2, 20}};
    for (const Case& c : cases) {
        OrbitCamera cam;
        cam.distance = c.start;
        updateOrbitCamera(cam, {0, 0, c.steps, false});
        EXPECT_DOUBLE_EQ(cam.distance, c.expected) << c.start << " " << c.steps;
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
    const app::OrbitView v = app::orbitView(cam);
    EXPECT_NEAR(v.eye.x, 500 * std::cos(0.5236) * std::cos(yaw), 1e-9);
    EXPECT_NEAR(v.eye.y, 500 * std::sin(0.5236) + 10, 1e-9);
    EXPECT_NEAR(v.eye.z, 500 * std::cos(0.5236) * std::sin(yaw), 1e-9);
    EXPECT_LT(v.eye.z, 0.0); // the default view looks at the model's front (document +z is -z here)
    EXPECT_DOUBLE_EQ(v.target.y, 10.0);
    EXPECT_NEAR(v.fovYRadians, 3.14159265358979 / 3, 1e-9);
    EXPECT_DOUBLE_EQ(v.nearClip, 0.1);
    // At distance 0 the eye is the orbit centre and the view still has a direction.
    cam.distance = 0;
    const app::OrbitView zero = app::orbitView(cam);
    EXPECT_DOUBLE_EQ(zero.eye.y, 10.0);
    const double dx = zero.target.x - zero.eye.x, dy = zero.target.y - zero.eye.y,
                 dz = zero.target.z - zero.eye.z;
    EXPECT_NEAR(dx * dx + dy * dy + dz * dz, 1.0, 1e-9);
}

} // namespace
