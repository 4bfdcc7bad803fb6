#pragma once
// The preview's orbit camera: angles, distance and orbit centre steered by the mouse (right-drag
// turns, middle-drag or Shift + right-drag pans, the wheel moves closer or away), and the
// eye/target/clip planes it gives (framing a model is in view/framing.h). Free of GL and SDL so the
// window, `varnholt-cli render` and tests share it.
#include <optional>

namespace view {

struct CameraVec3 {
    double x = 0, y = 0, z = 0;
};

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
    std::optional<Point> dragAnchor; // cursor position where the current turning drag started
    double distance = 500.0;
    CameraVec3 target{0.0, 10.0, 0.0}; // the orbit centre, moved by panning and framing
    std::optional<Point> panAnchor;    // cursor position where the current pan started
    CameraVec3 panStartTarget;         // target at the start of the current pan
};

// The view a fresh window starts with (also what Home returns to).
inline OrbitCamera defaultOrbitCamera() {
    return OrbitCamera{};
}

// What the camera reads from the input of one frame.
struct OrbitInput {
    int cursorX = 0, cursorY = 0; // window pixels, y downwards
    int wheelSteps = 0;           // positive moves the camera away (wheel turned towards the user)
    bool rightHeld = false;       // right mouse button held in this frame
    bool middleHeld = false;      // middle mouse button held in this frame
    bool shiftHeld = false;       // a Shift key held: the right button pans instead of turning
    int viewportHeight = 600;     // window height in pixels, for panning at the cursor's speed
};

// Per-frame camera controls; call once per frame before anything else of the frame:
//   wheel: each step moves the camera 10 % of its distance away (or closer), so a 2-unit and a
//   3000-unit model take the same number of steps; the distance stays within [1e-4, 1e7];
//   right button held (no Shift): the first frame records the anchor, later frames set the angles
//   from the cursor's offset to it (0.01 rad per pixel; dragging down raises pitch, clamped to
//   +-pi/2); released: the current angles become the anchor angles and the anchor is cleared;
//   middle button, or right button with Shift: the orbit centre follows the cursor in the view
//   plane, so the point under the cursor stays under it.
void updateOrbitCamera(OrbitCamera& camera, const OrbitInput& input);

// An axis-aligned box in preview space; empty until a point is added.
struct Bounds3 {
    CameraVec3 min{1e300, 1e300, 1e300};
    CameraVec3 max{-1e300, -1e300, -1e300};
    bool empty() const { return min.x > max.x || min.y > max.y || min.z > max.z; }
    void add(const CameraVec3& p);
    CameraVec3 centre() const;
    double radius() const; // half the diagonal
};

// 60 degree vertical field of view.
inline constexpr double kOrbitFovY = 1.0471975511965976;

// The camera's distance to the orbit centre stays within these.
inline constexpr double kMinOrbitDistance = 1e-4;
inline constexpr double kMaxOrbitDistance = 1e7;

// Vector arithmetic on camera points.
inline CameraVec3 operator+(CameraVec3 a, CameraVec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline CameraVec3 operator-(CameraVec3 a, CameraVec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline CameraVec3 operator*(CameraVec3 a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
inline double dot(CameraVec3 a, CameraVec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
double length(CameraVec3 a);

// The view's axes as the renderer's left-handed look-at builds them: forward into the screen,
// right and up on it.
struct ViewBasis {
    CameraVec3 right, up, forward;
};
ViewBasis viewBasis(const OrbitCamera& camera);

// Half the horizontal field of view of a view with this vertical one and aspect (width / height).
double halfFovX(double fovY, double aspect);

// Near and far clip distances for the camera as it is now: near small enough for the model's size
// (never more than 1 % of the distance to the orbit centre nor of the model's radius), far enough
// for the whole model and the ground grid. Without bounds: the fixed 0.1 and 100000.
struct ClipPlanes {
    double nearClip = 0.1;
    double farClip = 100000.0;
};
ClipPlanes clipPlanes(const OrbitCamera& camera, const Bounds3* bounds);

// The view the camera gives: eye on the sphere around the orbit centre (default (0, 10, 0)),
// y up, (at distance 0 the eye is the centre and the target moves one unit along the view
// direction), 60 degree vertical field of view, near clip 0.1 and far 100000 unless the caller
// sets them from clipPlanes.
struct OrbitView {
    CameraVec3 eye;
    CameraVec3 target{0.0, 10.0, 0.0};
    CameraVec3 up{0.0, 1.0, 0.0};
    double fovYRadians = kOrbitFovY;
    double nearClip = 0.1;
    double farClip = 100000.0;
};

OrbitView orbitView(const OrbitCamera& camera);

} // namespace view
