#include "view/framing.h"

#include <algorithm>
#include <cmath>

namespace view {

CameraFraming frameBounds(const Bounds3& bounds, double aspect, double fovY) {
    CameraFraming f;
    if (bounds.empty()) return f;
    const double r = std::max(bounds.radius(), 1e-3);
    const double half = std::min(fovY / 2, halfFovX(fovY, aspect));
    f.target = bounds.centre();
    f.distance = std::clamp(r / std::sin(half) / 0.9, kMinOrbitDistance, kMaxOrbitDistance);
    OrbitCamera at;
    at.target = f.target;
    at.distance = f.distance;
    const ClipPlanes planes = clipPlanes(at, &bounds);
    f.nearClip = planes.nearClip;
    f.farClip = planes.farClip;
    return f;
}

void applyFraming(OrbitCamera& camera, const CameraFraming& framing) {
    camera.target = framing.target;
    camera.distance = framing.distance;
    camera.panAnchor.reset();
}

bool needsFraming(const OrbitCamera& camera, const Bounds3& bounds, double aspect, double minFraction) {
    if (bounds.empty()) return false;
    const OrbitView view = orbitView(camera);
    const CameraVec3 eye = view.eye;
    const bool eyeInside = eye.x >= bounds.min.x && eye.x <= bounds.max.x && eye.y >= bounds.min.y &&
                           eye.y <= bounds.max.y && eye.z >= bounds.min.z && eye.z <= bounds.max.z;
    if (eyeInside) return true;

    const ViewBasis b = viewBasis(camera);
    const double tanY = std::tan(view.fovYRadians / 2), tanX = std::tan(halfFovX(view.fovYRadians, aspect));
    for (int i = 0; i < 8; ++i) {
        const CameraVec3 corner{(i & 1) ? bounds.max.x : bounds.min.x, (i & 2) ? bounds.max.y : bounds.min.y,
                                (i & 4) ? bounds.max.z : bounds.min.z};
        const CameraVec3 rel = corner - eye;
        const double z = dot(rel, b.forward);
        if (z <= 0.0) return true; // behind the eye: not seen whole
        if (std::abs(dot(rel, b.right)) > z * tanX || std::abs(dot(rel, b.up)) > z * tanY) return true;
    }
    // Too small: the bounding sphere's height on screen.
    const double toCentre = length(bounds.centre() - eye);
    return bounds.radius() / (toCentre * tanY) < minFraction;
}

bool frameModel(OrbitCamera& camera, const Bounds3& bounds, double aspect, FrameWhen when) {
    if (bounds.empty()) return false;
    if (when == FrameWhen::whenUnseen && !needsFraming(camera, bounds, aspect)) return false;
    applyFraming(camera, frameBounds(bounds, aspect));
    return true;
}

} // namespace view
