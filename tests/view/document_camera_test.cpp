// The modeller's view: the eye, target, up and picture height a document's Scene camera gives in
// the drawing space, and the cameras that are framed instead.
#include "view/document_camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kPi = 3.14159265358979323846;

mqo::MqoScene scene(mqo::Vec3d pos, mqo::Vec3d lookat, double head, double pich, double zoom2) {
    mqo::MqoScene s;
    s.hasCamera = true;
    s.pos = pos;
    s.lookat = lookat;
    s.head = head;
    s.pich = pich;
    s.zoom2 = zoom2;
    return s;
}

void expectNear(const view::CameraVec3& a, const view::CameraVec3& b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-6) << what;
    EXPECT_NEAR(a.y, b.y, 1e-6) << what;
    EXPECT_NEAR(a.z, b.z, 1e-6) << what;
}

TEST(DocumentCamera, PlacesTheEyeAsTheAnglesAndOffsetsSay) {
    struct Row {
        const char* what;
        mqo::MqoScene scene;
        double scale;
        view::CameraVec3 eye, target, up;
    };
    const Row rows[] = {
        // Straight ahead: the eye on the document's +z, which the drawing space flips.
        {"front", scene({0, 0, 1500}, {1, 2, 3}, 0, 0, 5), 1, {1, 2, -1503}, {1, 2, -3}, {0, 1, 0}},
        // pos.x and pos.y move the camera sideways (the picture's content the other way).
        {"shifted", scene({10, -20, 100}, {0, 0, 0}, 0, 0, 5), 1, {-10, 20, -100}, {-10, 20, 0}, {0, 1, 0}},
        // A quarter turn of pich looks straight down, the picture's top towards -z.
        {"from above", scene({0, 0, 100}, {0, 0, 0}, 0, kPi / 2, 5), 1, {0, 100, 0}, {0, 0, 0}, {0, 0, 1}},
        // A quarter turn of head puts the eye on the document's -x.
        {"turned", scene({0, 0, 100}, {0, 0, 0}, kPi / 2, 0, 5), 1, {-100, 0, 0}, {0, 0, 0}, {0, 1, 0}},
        // The conversion's scale applies to positions, not to the up direction.
        {"scaled",
         scene({0, 0, 1500}, {1, 2, 3}, 0, 0, 5),
         0.1,
         {0.1, 0.2, -150.3},
         {0.1, 0.2, -0.3},
         {0, 1, 0}},
    };
    for (const Row& row : rows) {
        const view::DocumentView v = view::documentView(row.scene, row.scale);
        ASSERT_TRUE(v.usable) << row.what;
        expectNear(v.eye, row.eye, row.what);
        expectNear(v.target, row.target, row.what);
        expectNear(v.up, row.up, row.what);
    }
}

TEST(DocumentCamera, ThePictureSpans2000OverZoomAtTheTargetsDepth) {
    mqo::MqoScene s = scene({0, 0, 1500}, {0, 0, 0}, 0, 0, 5);
    view::DocumentView v = view::documentView(s, 1);
    EXPECT_FALSE(v.ortho);
    EXPECT_NEAR(2 * 1500 * std::tan(v.fovYRadians / 2), 400, 1e-9); // about 15.2 degrees
    s.ortho = 1;
    v = view::documentView(s, 0.1);
    EXPECT_TRUE(v.ortho);
    EXPECT_NEAR(v.viewHeight, 40, 1e-9);
}

TEST(DocumentCamera, ACameraThatShowsNothingIsFramedInstead) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    mqo::MqoScene none;
    EXPECT_FALSE(view::documentView(none, 1).usable) << "no Scene chunk";
    const mqo::MqoScene rows[] = {
        scene({0, 0, 1500}, {0, 0, 0}, 0, 0, 0),               // zoom2 0
        scene({0, 0, 1500}, {0, 0, 0}, 0, 0, -2),              // negative zoom
        scene({0, 0, 0}, {0, 0, 0}, 0, 0, 5),                  // the eye on the target
        scene({0, 0, 1500}, {nan, 0, 0}, 0, 0, 5),             // damaged numbers
        scene({7.6e12, 21079, 145518880}, {0, 0, 0}, 1, 0, 0), // as a corpus document keeps it
    };
    for (const mqo::MqoScene& s : rows)
        EXPECT_FALSE(view::documentView(s, 1).usable) << s.pos.z << " " << s.zoom2;
}

} // namespace
