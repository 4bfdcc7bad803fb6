#include "view/orbit_camera.h"

#include <algorithm>
#include <cmath>

namespace view {

namespace {

constexpr double kMinDistance = kMinOrbitDistance;
constexpr double kMaxDistance = kMaxOrbitDistance;
constexpr double kWheelFactor = 1.1;
// The ground grid reaches 500 units along each axis from the origin.
constexpr double kGridReach = 710.0;

CameraVec3 add(CameraVec3 a, CameraVec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
CameraVec3 sub(CameraVec3 a, CameraVec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
CameraVec3 mul(CameraVec3 a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
CameraVec3 cross(CameraVec3 a, CameraVec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
CameraVec3 normalized(CameraVec3 a, CameraVec3 fallback) {
    const double l = length(a);
    return l > 1e-12 ? mul(a, 1.0 / l) : fallback;
}

// Unit vector from the orbit centre towards the eye.
CameraVec3 outward(const OrbitCamera& c) {
    return {std::cos(c.pitch) * std::cos(c.yaw), std::sin(c.pitch), std::cos(c.pitch) * std::sin(c.yaw)};
}

} // namespace

double length(CameraVec3 a) {
    return std::sqrt(dot(a, a));
}

ViewBasis viewBasis(const OrbitCamera& c) {
    ViewBasis b;
    b.forward = mul(outward(c), -1.0);
    // Looking straight up or down: any horizontal right vector will do.
    b.right = normalized(cross({0, 1, 0}, b.forward), {std::sin(c.yaw), 0, -std::cos(c.yaw)});
    b.up = cross(b.forward, b.right);
    return b;
}

double halfFovX(double fovY, double aspect) {
    return std::atan(std::tan(fovY / 2) * std::max(aspect, 1e-6));
}

void updateOrbitCamera(OrbitCamera& camera, const OrbitInput& input) {
    if (input.wheelSteps != 0) {
        camera.distance = std::max(camera.distance, kMinDistance) * std::pow(kWheelFactor, input.wheelSteps);
        camera.distance = std::clamp(camera.distance, kMinDistance, kMaxDistance);
    }

    const bool panning = input.middleHeld || (input.rightHeld && input.shiftHeld);
    const bool turning = input.rightHeld && !panning;
    if (panning) {
        if (camera.panAnchor) {
            const ViewBasis b = viewBasis(camera);
            const double perPixel = 2.0 * std::max(camera.distance, kMinDistance) * std::tan(kOrbitFovY / 2) /
                                    std::max(input.viewportHeight, 1);
            const double dx = (input.cursorX - camera.panAnchor->x) * perPixel;
            const double dy = (input.cursorY - camera.panAnchor->y) * perPixel;
            // Dragging right carries the scene right: the centre moves left, and so on.
            camera.target = add(camera.panStartTarget, add(mul(b.right, -dx), mul(b.up, dy)));
        } else {
            camera.panAnchor = OrbitCamera::Point{input.cursorX, input.cursorY};
            camera.panStartTarget = camera.target;
        }
    } else {
        camera.panAnchor.reset();
    }

    if (turning) {
        if (camera.dragAnchor) {
            camera.yaw = camera.anchorYaw - (input.cursorX - camera.dragAnchor->x) * 0.01;
            camera.pitch = (input.cursorY - camera.dragAnchor->y) * 0.01 + camera.anchorPitch;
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

void Bounds3::add(const CameraVec3& p) {
    min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
    max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
}

CameraVec3 Bounds3::centre() const {
    if (empty()) return {};
    return {(min.x + max.x) / 2, (min.y + max.y) / 2, (min.z + max.z) / 2};
}

double Bounds3::radius() const {
    if (empty()) return 0.0;
    return length(sub(max, min)) / 2;
}

ClipPlanes clipPlanes(const OrbitCamera& camera, const Bounds3* bounds) {
    ClipPlanes planes;
    if (!bounds || bounds->empty()) return planes;
    const double r = std::max(bounds->radius(), 1e-6);
    const double d = std::max(camera.distance, kMinDistance);
    planes.nearClip = std::max(1e-6, 0.01 * std::min(d, r));
    // The eye lies at most distance from the orbit centre; from there the model's far side and the
    // grid's far corner must both lie inside.
    const double toModel = length(sub(bounds->centre(), camera.target)) + d + r;
    const double toGrid = length(camera.target) + d + kGridReach;
    planes.farClip = std::max(toModel, toGrid) * 1.05;
    return planes;
}

OrbitView orbitView(const OrbitCamera& camera) {
    OrbitView view;
    const double d = camera.distance;
    const CameraVec3 out = outward(camera);
    view.target = camera.target;
    view.eye = add(camera.target, mul(out, d));
    // At distance 0 the eye sits on the orbit centre and the look direction would vanish; keep
    // looking the way the camera looked while it approached.
    if (d < 1e-9) view.target = sub(view.eye, out);
    return view;
}

} // namespace view
