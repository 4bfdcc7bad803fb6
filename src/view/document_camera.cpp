/*
 * Converts a document's camera into an eye, target and up vector in drawing space, then hands them
 * to the renderer with clip planes fitted to the model. The rotation is undone in the document's
 * axes first; only then are points scaled and z negated. A caller must check usable between the
 * two steps, since applyDocumentView does not.
 */
#include "view/document_camera.h"

#include <algorithm>
#include <cmath>

namespace view {

namespace {

// Rt v for R = Rx(pich) Ry(head): Ry(head)^T (Rx(pich)^T v).
mqo::Vec3d fromView(const mqo::MqoScene& s, mqo::Vec3d v) {
    // The inverse of a rotation is its transpose, so the pitch is undone first and the heading
    // second. A head of 90 degrees takes (0, 0, 1) to (-1, 0, 0).
    const double cp = std::cos(s.pich), sp = std::sin(s.pich);
    const mqo::Vec3d a{v.x, cp * v.y + sp * v.z, -sp * v.y + cp * v.z};
    const double ch = std::cos(s.head), sh = std::sin(s.head);
    return {ch * a.x - sh * a.z, a.y, sh * a.x + ch * a.z};
}

bool finite(const mqo::Vec3d& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

CameraVec3 toDrawing(const mqo::Vec3d& v, double scale) {
    return {v.x * scale, v.y * scale, -v.z * scale};
}

Vec3 toVec3(const CameraVec3& v) {
    return {float(v.x), float(v.y), float(v.z)};
}

} // namespace

DocumentView documentView(const mqo::MqoScene& s, double scale) {
    DocumentView view;
    if (!s.hasCamera || !finite(s.pos) || !finite(s.lookat) || !std::isfinite(s.head) ||
        !std::isfinite(s.pich) || !std::isfinite(s.bank) || !std::isfinite(s.zoom2) ||
        !std::isfinite(scale) || s.zoom2 <= 0.0 || scale <= 0.0 || s.pos.z <= 0.0)
        return view;
    // Eye and target differ only in z before the rotation, so they stay pos.z apart at any angle;
    // this is why pos.z must be positive.
    const mqo::Vec3d eye = fromView(s, {-s.pos.x, -s.pos.y, s.pos.z});
    const mqo::Vec3d target = fromView(s, {-s.pos.x, -s.pos.y, 0.0});
    const mqo::Vec3d up = fromView(s, {std::sin(s.bank), std::cos(s.bank), 0.0});
    const mqo::Vec3d& l = s.lookat;
    view.eye = toDrawing({l.x + eye.x, l.y + eye.y, l.z + eye.z}, scale);
    view.target = toDrawing({l.x + target.x, l.y + target.y, l.z + target.z}, scale);
    // A direction, not a point: it takes the z flip but no scale.
    view.up = toDrawing(up, 1.0);
    view.ortho = s.ortho != 0;
    // Half the picture's height over the distance. A zoom2 of 2 and pos.z of 500 give 1000 / 1000,
    // so 90 degrees. The scale would cancel out here, but not in viewHeight.
    view.fovYRadians = 2.0 * std::atan(1000.0 / (s.zoom2 * s.pos.z));
    view.viewHeight = 2000.0 / s.zoom2 * scale;
    // Too far or too narrow for float drawing: framed instead.
    const double distance = s.pos.z * scale;
    view.usable = std::isfinite(view.viewHeight) && distance < 1e8 && view.viewHeight > distance * 1e-6 &&
                  view.viewHeight < 1e8;
    return view;
}

void applyDocumentView(const DocumentView& view, Renderer3D& renderer, const Bounds3* modelBox) {
    const CameraVec3 d{view.target.x - view.eye.x, view.target.y - view.eye.y, view.target.z - view.eye.z};
    const double length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    double nearZ = length * 0.01, farZ = length * 100.0;
    if (modelBox && !modelBox->empty() && length > 0.0) {
        // The depths of the box's corners along the view, with room on both sides.
        double lo = 1e300, hi = -1e300;
        // The three bits of c pick min or max on each axis.
        for (int c = 0; c < 8; ++c) {
            const CameraVec3 p{c & 1 ? modelBox->max.x : modelBox->min.x,
                               c & 2 ? modelBox->max.y : modelBox->min.y,
                               c & 4 ? modelBox->max.z : modelBox->min.z};
            // Dividing by length turns the dot product into a distance in drawing units, negative
            // behind the eye.
            const double depth =
                ((p.x - view.eye.x) * d.x + (p.y - view.eye.y) * d.y + (p.z - view.eye.z) * d.z) / length;
            lo = std::min(lo, depth);
            hi = std::max(hi, depth);
        }
        // The second term keeps a gap when the box is flat along the view. Depths 80 to 120 at
        // length 100 give a margin of 2 and planes at 78 and 122.
        const double margin = std::max((hi - lo) * 0.05, length * 1e-4);
        // Kept positive even with the whole box behind the eye, because the perspective near plane
        // is derived from it.
        farZ = std::max(hi + margin, length * 1e-3);
        // Perspective needs a near plane in front of the eye; parallel views may reach behind it.
        nearZ = view.ortho ? lo - margin : std::max(lo - margin, farZ * 1e-5);
    }
    if (view.ortho)
        renderer.setOrthoCamera(toVec3(view.eye), toVec3(view.target), toVec3(view.up),
                                float(view.viewHeight), float(nearZ), float(farZ));
    else
        renderer.setCamera(toVec3(view.eye), toVec3(view.target), toVec3(view.up), float(view.fovYRadians),
                           float(nearZ), float(farZ));
}

} // namespace view
