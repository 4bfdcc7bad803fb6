/*
 * Turns a frame's mouse input into orbit angles and distance, and those into an eye and a target.
 * While a drag lasts, the angles are computed afresh from the anchor rather than summed frame by
 * frame, so moving the cursor back restores the view.
 */
#include "app/orbit_camera.h"

#include <algorithm>
#include <cmath>

namespace app {

void updateOrbitCamera(OrbitCamera& camera, const OrbitInput& input) {
    if (input.wheelSteps != 0) {
        camera.distance += 10.0 * input.wheelSteps;
        if (camera.distance < 0.0) camera.distance = 0.0;
    }
    if (input.rightHeld) {
        if (camera.dragAnchor) {
            camera.yaw = camera.anchorYaw - (input.cursorX - camera.dragAnchor->x) * 0.01;
            camera.pitch = (input.cursorY - camera.dragAnchor->y) * 0.01 + camera.anchorPitch;
            // From anchorPitch 0.5236, 200 pixels down gives 2.5236, held at pi/2; pitch falls
            // again only once the offset is back under about 105 pixels.
            camera.pitch = std::clamp(camera.pitch, -1.5707963267948966, 1.5707963267948966);
        } else {
            camera.dragAnchor = OrbitCamera::Point{input.cursorX, input.cursorY};
        }
    } else if (camera.dragAnchor) {
        camera.anchorPitch = camera.pitch;
        camera.anchorYaw = camera.yaw;
        camera.dragAnchor.reset();
    }
}

OrbitView orbitView(const OrbitCamera& camera) {
    OrbitView view;
    const double d = camera.distance, p = camera.pitch, y = camera.yaw;
    const CameraVec3 out{std::cos(p) * std::cos(y), std::sin(p), std::cos(p) * std::sin(y)};
    view.eye = {d * std::cos(p) * std::cos(y), d * std::sin(p) + 10.0, d * std::cos(p) * std::sin(y)};
    // At distance 0 the eye sits on the orbit centre and the look direction would vanish; keep
    // looking the way the camera looked while it approached.
    if (d < 1e-9) view.target = {view.eye.x - out.x, view.eye.y - out.y, view.eye.z - out.z};
    return view;
}

} // namespace app
