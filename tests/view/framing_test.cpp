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

namespace {

// Where a point shows in the area's window, in pixels (y downwards).
std::pair<double, double> pixelOf(const OrbitCamera& cam, view::CameraVec3 p, const view::ViewArea& area) {
    const view::ViewBasis b = view::viewBasis(cam);
    const view::CameraVec3 rel = p - view::orbitView(cam).eye;
    const double z = view::dot(rel, b.forward), tanY = std::tan(view::kOrbitFovY / 2);
    const double tanX = tanY * area.width / area.height;
    const double nx = view::dot(rel, b.right) / (z * tanX), ny = view::dot(rel, b.up) / (z * tanY);
    return {(nx + 1) / 2 * area.width, (1 - ny) / 2 * area.height};
}

TEST(Framing, InTheFreePartTheModelIsSeenWholeAtItsMiddle) {
    const view::Bounds3 robot = box({-60, 0, -30}, {60, 160, 30}),
                        fish = box({-1.75, 0, -0.5}, {1.75, 1, 0.5});
    struct Case {
        const char* what;
        view::ViewArea area;
        bool whole; // too small a part: the whole view is used
    } cases[] = {
        {"left of the panels", {800, 600, 4, 4, 600, 560}, false},
        {"below the preview panel", {800, 600, 170, 180, 436, 380}, false},
        {"a column between listing and outline", {800, 600, 326, 4, 168, 560}, false},
        {"a sliver", {800, 600, 700, 4, 90, 560}, true},
        {"no part", {800, 600, 0, 0, 0, 0}, true},
    };
    for (const Case& c : cases)
        for (const view::Bounds3& b : {robot, fish})
            for (double yaw : {-1.0471963267948966, 2.5}) {
                SCOPED_TRACE(c.what);
                OrbitCamera cam;
                cam.yaw = yaw;
                EXPECT_TRUE(view::frameModel(cam, b, c.area, view::FrameWhen::always));
                EXPECT_DOUBLE_EQ(cam.yaw, yaw);
                const view::ViewArea part = view::usableArea(c.area);
                EXPECT_EQ(part.w == c.area.width, c.whole);
                EXPECT_FALSE(view::needsFraming(cam, b, c.area)) << "seen whole in the part";
                const auto [x, y] = pixelOf(cam, b.centre(), c.area);
                EXPECT_NEAR(x, part.x + part.w / 2, 0.5);
                EXPECT_NEAR(y, part.y + part.h / 2, 0.5);
                // Big in the part: the sphere spans most of its narrower side.
                const auto [tx, ty] = pixelOf(cam, b.centre() + view::viewBasis(cam).up * b.radius(), c.area);
                EXPECT_GT(std::hypot(tx - x, ty - y) * 2, 0.6 * std::min(part.w, part.h));
            }

    // The starting view shows the robot whole in the window but not clear of a panel over its head.
    const view::ViewArea belowPreview{800, 600, 4, 180, 792, 380};
    EXPECT_FALSE(view::needsFraming(OrbitCamera{}, robot, 800.0 / 600.0));
    EXPECT_TRUE(view::needsFraming(OrbitCamera{}, robot, belowPreview));
}

} // namespace
