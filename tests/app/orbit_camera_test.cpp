// The orbit camera's controls: wheel distance, right-button drag from the second frame on, pitch
// clamp, and the eye position the angles give.
#include "app/orbit_camera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using app::OrbitCamera;
using app::OrbitInput;
using app::updateOrbitCamera;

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
    const app::OrbitView v = app::orbitView(cam);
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
    const app::OrbitView zero = app::orbitView(cam);
    EXPECT_DOUBLE_EQ(zero.eye.y, 10.0);
    const double dx = zero.target.x - zero.eye.x, dy = zero.target.y - zero.eye.y,
                 dz = zero.target.z - zero.eye.z;
    EXPECT_NEAR(dx * dx + dy * dy + dz * dz, 1.0, 1e-9);
}

app::Bounds3 box(app::CameraVec3 lo, app::CameraVec3 hi) {
    app::Bounds3 b;
    b.add(lo);
    b.add(hi);
    return b;
}

// Every corner of the box inside the camera's view and in front of it.
bool wholeInView(const OrbitCamera& cam, const app::Bounds3& b, double aspect) {
    return !app::needsFraming(cam, b, aspect, 0.0);
}

TEST(OrbitCamera, FramingCentresTheBoxAndShowsItWholeWithTheAnglesKept) {
    const app::Bounds3 boxes[] = {
        box({-1, 0, -1}, {1, 2, 1}),             // 2 units (a small script sample)
        box({0, -5, -80}, {328, 60, 40}),        // away from the origin
        box({-1500, 0, -300}, {1500, 400, 300}), // 3000 units long
        box({0.1, 0.1, 0.1}, {0.1, 0.1, 0.1}),   // a single point
    };
    for (const app::Bounds3& b : boxes)
        for (double aspect : {800.0 / 600.0, 0.5}) {
            OrbitCamera cam;
            cam.pitch = 0.2;
            cam.yaw = 2.0;
            const app::CameraFraming f = app::frameBounds(b, aspect);
            app::applyFraming(cam, f);
            EXPECT_DOUBLE_EQ(cam.pitch, 0.2);
            EXPECT_DOUBLE_EQ(cam.yaw, 2.0);
            EXPECT_NEAR(cam.target.x, (b.min.x + b.max.x) / 2, 1e-9);
            EXPECT_NEAR(cam.target.y, (b.min.y + b.max.y) / 2, 1e-9);
            EXPECT_TRUE(wholeInView(cam, b, aspect)) << b.max.x << " aspect " << aspect;
            // Big enough to see: the sphere fills most of the narrower side.
            const double r = std::max(b.radius(), 1e-3);
            EXPECT_LT(f.distance, 3.0 * r / std::min(1.0, aspect)) << b.max.x;
            // Nothing of the model lies outside the clip planes.
            EXPECT_LT(f.nearClip, f.distance - r + 1e-9);
            EXPECT_GT(f.farClip, f.distance + r);
        }
}

TEST(OrbitCamera, FramingIsNeededOnlyWhenTheModelWouldNotBeSeen) {
    const double aspect = 800.0 / 600.0;
    struct Case {
        const char* what;
        app::Bounds3 b;
        bool needed;
    } cases[] = {
        {"robot-sized at the orbit centre", box({-60, 0, -30}, {60, 160, 30}), false},
        {"3.5-unit fish: a few pixels", box({-1.75, 0, -0.5}, {1.75, 1, 0.5}), true},
        {"robot at x0.1: about 20 pixels", box({-6, 0, -3}, {6, 16, 3}), true},
        {"far to the side", box({5000, 0, 0}, {5100, 100, 100}), true},
        {"around the eye", box({-2000, -2000, -2000}, {2000, 2000, 2000}), true},
        {"bigger than the view", box({-900, 0, -100}, {900, 300, 100}), true},
        {"empty", app::Bounds3{}, false},
    };
    for (const Case& c : cases) {
        OrbitCamera cam;
        EXPECT_EQ(app::needsFraming(cam, c.b, aspect), c.needed) << c.what;
        if (c.needed) {
            app::applyFraming(cam, app::frameBounds(c.b, aspect));
            EXPECT_FALSE(app::needsFraming(cam, c.b, aspect)) << c.what << " after framing";
        }
    }
}

TEST(OrbitCamera, ClipPlanesFollowTheModelSize) {
    struct Case {
        app::Bounds3 b;
        double distance;
    } cases[] = {{box({-1, 0, -1}, {1, 2, 1}), 4.0},
                 {box({-1, 0, -1}, {1, 2, 1}), 500.0},
                 {box({-1500, 0, -300}, {1500, 400, 300}), 4000.0},
                 {box({-0.05, 0, -0.05}, {0.05, 0.1, 0.05}), 0.3}};
    for (const Case& c : cases) {
        OrbitCamera cam;
        cam.target = c.b.centre();
        cam.distance = c.distance;
        const app::ClipPlanes p = app::clipPlanes(cam, &c.b);
        EXPECT_LE(p.nearClip, 0.01 * c.distance + 1e-12);
        EXPECT_LE(p.nearClip, 0.01 * c.b.radius() + 1e-12);
        EXPECT_GT(p.farClip, c.distance + c.b.radius());
        EXPECT_GT(p.farClip, 710.0) << "the grid stays inside";
    }
    const app::ClipPlanes none = app::clipPlanes(OrbitCamera{}, nullptr);
    EXPECT_DOUBLE_EQ(none.nearClip, 0.1);
    EXPECT_DOUBLE_EQ(none.farClip, 100000.0);
}

TEST(OrbitCamera, PanKeepsThePointUnderTheCursorAndLeavesTheAngles) {
    for (bool middle : {true, false}) {
        OrbitCamera cam;
        cam.pitch = 0.0;
        cam.yaw = -1.5707963267948966; // looking along +z
        cam.distance = 100;
        app::OrbitInput in;
        in.middleHeld = middle;
        in.rightHeld = !middle;
        in.shiftHeld = !middle;
        in.cursorX = 400;
        in.cursorY = 300;
        updateOrbitCamera(cam, in);
        in.cursorX = 460; // 60 px right, 30 px down
        in.cursorY = 330;
        updateOrbitCamera(cam, in);
        const double perPixel = 2 * 100 * std::tan(app::kOrbitFovY / 2) / 600;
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
