#include "view/framing.h"

#include <algorithm>
#include <cmath>

namespace view {

namespace {

// The area's part in normalised device coordinates: x and y from -1 to 1, y upwards.
struct NdcRect {
    double x0 = -1, x1 = 1, y0 = -1, y1 = 1;
};

NdcRect ndcOf(const ViewArea& area) {
    const ViewArea a = usableArea(area);
    if (a.w <= 0 || a.h <= 0) return {};
    return {a.x / a.width * 2 - 1, (a.x + a.w) / a.width * 2 - 1, 1 - (a.y + a.h) / a.height * 2,
            1 - a.y / a.height * 2};
}

double aspectOf(const ViewArea& area) {
    return area.height > 0 ? area.width / area.height : 1.0;
}

} // namespace

ViewArea usableArea(const ViewArea& area) {
    ViewArea a = area;
    // A bundle's listing and outline beside the panels leave a column of about a fifth of the view.
    const bool big = area.w * 6 >= area.width && area.h * 6 >= area.height;
    if (!big) a.x = 0, a.y = 0, a.w = area.width, a.h = area.height;
    return a;
}

CameraFraming frameBounds(const Bounds3& bounds, double aspect, double fovY) {
    return frameBounds(bounds, OrbitCamera{}, wholeView(aspect), fovY);
}

CameraFraming frameBounds(const Bounds3& bounds, const OrbitCamera& angles, const ViewArea& area,
                          double fovY) {
    CameraFraming f;
    if (bounds.empty()) return f;
    const double r = std::max(bounds.radius(), 1e-3);
    const NdcRect part = ndcOf(area);
    const double tanY = std::tan(fovY / 2), tanX = std::tan(halfFovX(fovY, aspectOf(area)));
    // Half the angles the free part spans, seen from the eye.
    const double half =
        std::min(std::atan(tanY * (part.y1 - part.y0) / 2), std::atan(tanX * (part.x1 - part.x0) / 2));
    f.distance = std::clamp(r / std::sin(half) / 0.9, kMinOrbitDistance, kMaxOrbitDistance);
    // The box's centre at the part's middle: at the orbit centre's depth a point right of it by
    // a shows at a / (distance * tanX) across the view.
    const ViewBasis b = viewBasis(angles);
    const double mx = (part.x0 + part.x1) / 2, my = (part.y0 + part.y1) / 2;
    f.target = bounds.centre() - b.right * (mx * f.distance * tanX) - b.up * (my * f.distance * tanY);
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
    return needsFraming(camera, bounds, wholeView(aspect), minFraction);
}

bool needsFraming(const OrbitCamera& camera, const Bounds3& bounds, const ViewArea& area,
                  double minFraction) {
    if (bounds.empty()) return false;
    const double aspect = aspectOf(area);
    const NdcRect part = ndcOf(area);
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
        const double sx = dot(rel, b.right) / (z * tanX), sy = dot(rel, b.up) / (z * tanY);
        if (sx < part.x0 || sx > part.x1 || sy < part.y0 || sy > part.y1) return true;
    }
    // Too small: the bounding sphere's height on screen.
    const double toCentre = length(bounds.centre() - eye);
    return bounds.radius() / (toCentre * tanY) < minFraction;
}

bool frameModel(OrbitCamera& camera, const Bounds3& bounds, double aspect, FrameWhen when) {
    return frameModel(camera, bounds, wholeView(aspect), when);
}

bool frameModel(OrbitCamera& camera, const Bounds3& bounds, const ViewArea& area, FrameWhen when) {
    if (bounds.empty()) return false;
    if (when == FrameWhen::whenUnseen && !needsFraming(camera, bounds, area)) return false;
    applyFraming(camera, frameBounds(bounds, camera, area));
    return true;
}

} // namespace view
