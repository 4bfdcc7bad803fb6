#pragma once
// The preview's orbit camera: angles and distance steered by the mouse wheel and a right-button
// drag, and the eye/target it gives. Free of GL and SDL so the main scene and tests share it.
#include <optional>

namespace app {

// Camera state kept for the whole run (it survives clears and new opens). Angles in radians.
struct OrbitCamera {
    double pitch = 0.5236;
    double yaw = -1.0471963267948966;
    // Angles at the start of the current drag. They start equal to the angles above so that the
    // very first drag continues from the initial view instead of jumping to (0, 0).
    double anchorPitch = 0.5236;
    double anchorYaw = -1.0471963267948966;
    struct Point {
        int x = 0, y = 0;
    };
    std::optional<Point> dragAnchor; // cursor position where the current drag started
    double distance = 500.0;
};

// What the camera reads from the input of one frame.
struct OrbitInput {
    int cursorX = 0, cursorY = 0; // window pixels, y downwards
    int wheelSteps = 0;           // positive moves the camera away (wheel turned towards the user)
    bool rightHeld = false;       // right mouse button held in this frame
};

// Per-frame camera controls; call once per frame before anything else of the frame:
//   wheel: distance += 10 * steps, never below 0;
//   right button held: the first frame records the anchor, later frames set the angles from the
//   cursor's offset to it (0.01 rad per pixel; dragging down raises pitch, clamped to +-pi/2);
//   released: the current angles become the anchor angles and the anchor is cleared.
void updateOrbitCamera(OrbitCamera& camera, const OrbitInput& input);

struct CameraVec3 {
    double x = 0, y = 0, z = 0;
};

// The view the camera gives: eye on the sphere around the orbit centre (0, 10, 0), y up,
// (at distance 0 the eye is the centre and the target moves one unit along the view direction),
// 60 degree vertical field of view, near clip 0.1.
struct OrbitView {
    CameraVec3 eye;
    CameraVec3 target{0.0, 10.0, 0.0};
    CameraVec3 up{0.0, 1.0, 0.0};
    double fovYRadians = 1.0471975511965976; // 60 degrees
    double nearClip = 0.1;
};

OrbitView orbitView(const OrbitCamera& camera);

} // namespace app
