// Camera, turntable, grid and wireframe through real mouse events and panel clicks.
#include "e2e_support.h"

#include <cmath>

namespace {

const std::string kSample = std::string(VARNHOLT_SOURCE_DIR) + "/samples/robot.mqo";

// Pixels that differ clearly around the model (below the messages, left of the main panel).
int changedPixels(const platform::Image& a, const platform::Image& b) {
    return testpixels::changedPixels(a, b, 200, 150, 600, 450);
}

int redAxisPixels(const platform::Image& img) {
    return testpixels::countPixels(img, 0, 0, 600, img.height,
                                   testpixels::isAxisRed); // left of the main panel
}

class ViewControls : public e2e::AppTest {};

TEST_F(ViewControls, WheelAndRightDragMoveTheCamera) {
    runUntilMainActive();
    view::OrbitCamera& cam = data().camera;
    wheel(3);
    frames(1);
    // Three steps multiply the distance by 1.1 each: 500 * 1.1 * 1.1 * 1.1 = 665.5.
    EXPECT_NEAR(cam.distance, 500.0 * 1.331, 1e-9) << "10 % of the distance per step";
    // Scaling by a factor per step shrinks the distance without reaching zero; subtracting a fixed
    // amount would turn it negative here.
    wheel(-200); // far past zero
    frames(1);
    EXPECT_GT(cam.distance, 0.0);
    EXPECT_LT(cam.distance, 0.001);
    cam.distance = 500.0;

    mouseButton(400, 300, SDL_BUTTON_RIGHT, true);
    frames(1);
    EXPECT_DOUBLE_EQ(cam.pitch, 0.5236) << "the first frame only records the anchor";
    moveMouse(380, 350);
    frames(1);
    // The pointer went from (400, 300) to (380, 350). At 0.01 rad per pixel, 50 down adds 0.5 to
    // the pitch and 20 to the left adds 0.2 to the yaw, so the horizontal sign is reversed.
    EXPECT_NEAR(cam.pitch, 0.5236 + 0.5, 1e-12);
    EXPECT_NEAR(cam.yaw, -1.0471963267948966 + 0.2, 1e-12);
    // 600 pixels below the anchor would add 6.0 to the pitch, far past the limit.
    moveMouse(380, 900);
    frames(1);
    EXPECT_DOUBLE_EQ(cam.pitch, 1.5707963267948966) << "clamped at pi/2";
    mouseButton(380, 900, SDL_BUTTON_RIGHT, false);
    frames(1);
    EXPECT_FALSE(cam.dragAnchor);
    EXPECT_DOUBLE_EQ(cam.anchorPitch, 1.5707963267948966);
}

TEST_F(ViewControls, TurntableGridAndWireframeChangeThePicture) {
    runUntilMainActive();
    drop({kSample});
    settle();
    clickWidget(0, "bt_open2");
    frames(1);
    platform::Image still = shot("view_sample_with_panel2");
    EXPECT_GT(redAxisPixels(still), 50);

    clickWidget(2, "cb_rot");
    // Waits for the angle instead of a fixed number of frames, so the turn is large enough to show
    // in the picture.
    EXPECT_TRUE(runUntil([this] { return data().turnAngle > 0.2; })) << "the turntable turns";
    platform::Image turned = shot("view_turntable_on");
    EXPECT_GT(changedPixels(still, turned), 1000);
    clickWidget(2, "cb_rot");
    // Unchecked: the model is unrotated at once, and the angle is kept for the next turn.
    const double angle = data().turnAngle;
    const convert::Quatf q = data().previews.at(0).nodes.at(0).animRotation;
    EXPECT_EQ(q.y, 0.0f);
    EXPECT_EQ(q.w, 1.0f);
    frames(1);
    EXPECT_DOUBLE_EQ(data().turnAngle, angle);
    platform::Image back = shot("view_turntable_off");
    // A small tolerance instead of equality; the turned picture had to differ by more than 1000
    // pixels.
    EXPECT_LT(changedPixels(still, back), 200);

    clickWidget(2, "cb_axis");
    frames(1);
    platform::Image noGrid = shot("view_grid_off");
    EXPECT_EQ(redAxisPixels(noGrid), 0);
    // The grid is switched back on so that the wireframe picture differs from the first one by the
    // rasterizer alone.
    clickWidget(2, "cb_axis");

    clickWidget(2, "cb_wire");
    frames(1);
    EXPECT_EQ(app->renderer.meshRasterizer(), view::Rasterizer::wireframeCullNone);
    platform::Image wire = shot("view_wireframe");
    EXPECT_GT(changedPixels(still, wire), 1000);

    // The slider counts in hundredths: 100 gives the caption 1.00 and an ambient light of 1.0. The
    // value is only queued here and takes effect in the frames that follow.
    platform::queueSlider(panel(2), "sl_amb", 100.0);
    frames(2);
    EXPECT_EQ(platform::findWidget(panel(2), "tx_amb")->caption, "1.00");
    EXPECT_FLOAT_EQ(app->renderer.ambientLight().r, 1.0f);
}

} // namespace
