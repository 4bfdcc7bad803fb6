// Framing: where the camera goes to show a box whole, when a model needs it, and the policy the
// window, the bundle view and the CLI's render frame by.
#include "view/framing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using view::OrbitCamera;

view::Bounds3 box(view::CameraVec3 lo, view::CameraVec3 hi) {
    view::Bounds3 b;
    b.add(lo);
    b.add(hi);
    return b;
}

// Every corner of the box inside the camera's view and in front of it.
bool wholeInView(const OrbitCamera& cam, const view::Bounds3& b, double aspect) {
    return !view::needsFraming(cam, b, aspect, 0.0);
}

TEST(Framing, CentresTheBoxAndShowsItWholeWithTheAnglesKept) {
    const view::Bounds3 boxes[] = {
        box({-1, 0, -1}, {1, 2, 1}),             // 2 units (a small script sample)
        box({0, -5, -80}, {328, 60, 40}),        // away from the origin
        box({-1500, 0, -300}, {1500, 400, 300}), // 3000 units long
        box({0.1, 0.1, 0.1}, {0.1, 0.1, 0.1}),   // a single point
    };
    for (const view::Bounds3& b : boxes)
        for (double aspect : {800.0 / 600.0, 0.5}) {
            OrbitCamera cam;
            cam.pitch = 0.2;
            cam.yaw = 2.0;
            const view::CameraFraming f = view::frameBounds(b, aspect);
            view::applyFraming(cam, f);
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

TEST(Framing, IsNeededOnlyWhenTheModelWouldNotBeSeen) {
    const double aspect = 800.0 / 600.0;
    struct Case {
        const char* what;
        view::Bounds3 b;
        bool needed;
    } cases[] = {
        {"robot-sized at the orbit centre", box({-60, 0, -30}, {60, 160, 30}), false},
        {"3.5-unit fish: a few pixels", box({-1.75, 0, -0.5}, {1.75, 1, 0.5}), true},
        {"robot at x0.1: about 20 pixels", box({-6, 0, -3}, {6, 16, 3}), true},
        {"far to the side", box({5000, 0, 0}, {5100, 100, 100}), true},
        {"around the eye", box({-2000, -2000, -2000}, {2000, 2000, 2000}), true},
        {"bigger than the view", box({-900, 0, -100}, {900, 300, 100}), true},
        {"empty", view::Bounds3{}, false},
    };
    for (const Case& c : cases) {
        OrbitCamera cam;
        EXPECT_EQ(view::needsFraming(cam, c.b, aspect), c.needed) << c.what;
        if (c.needed) {
            view::applyFraming(cam, view::frameBounds(c.b, aspect));
            EXPECT_FALSE(view::needsFraming(cam, c.b, aspect)) << c.what << " after framing";
        }
    }
}

TEST(Framing, AlwaysFramesAndWhenUnseenKeepsAViewThatShowsTheModel) {
    const double aspect = 800.0 / 600.0;
    const view::Bounds3 robot = box({-60, 0, -30}, {60, 160, 30}),
                        fish = box({-1.75, 0, -0.5}, {1.75, 1, 0.5});

    OrbitCamera cam;
    EXPECT_FALSE(view::frameModel(cam, robot, aspect, view::FrameWhen::whenUnseen));
    EXPECT_DOUBLE_EQ(cam.distance, OrbitCamera{}.distance) << "seen well: the view stays";
    EXPECT_TRUE(view::frameModel(cam, robot, aspect, view::FrameWhen::always));
    EXPECT_NEAR(cam.target.y, 80.0, 1e-9);

    cam = OrbitCamera{};
    cam.yaw = 1.0;
    EXPECT_TRUE(view::frameModel(cam, fish, aspect, view::FrameWhen::whenUnseen));
    EXPECT_DOUBLE_EQ(cam.yaw, 1.0) << "the angles stay";
    EXPECT_FALSE(view::needsFraming(cam, fish, aspect));

    for (view::FrameWhen when : {view::FrameWhen::always, view::FrameWhen::whenUnseen}) {
        cam = OrbitCamera{};
        EXPECT_FALSE(view::frameModel(cam, view::Bounds3{}, aspect, when)) << "nothing to frame";
        EXPECT_DOUBLE_EQ(cam.distance, OrbitCamera{}.distance);
    }
}

} // namespace
