#pragma once
// The modeller's view: the camera a document's Scene chunk keeps, as the drawing space sees it.
//
// With R = Rx(pich) Ry(head) (world to view, radians, the document's right-handed y-up axes) the
// camera looks from lookat + Rt(-pos.x, -pos.y, pos.z) towards lookat + Rt(-pos.x, -pos.y, 0); the
// picture's height spans 2000 / zoom2 units at that depth, in perspective or (ortho 1) parallel;
// bank rolls the picture. The fit was made against the pictures the modeller saves in documents.
#include "mqo/document.h"
#include "view/orbit_camera.h"
#include "view/renderer3d.h"

namespace view {

struct DocumentView {
    bool usable = false;        // false: no camera, or one that shows nothing (zoom2 0, ...)
    CameraVec3 eye, target, up; // in the drawing space: (x, y, -z) times the conversion's scale
    bool ortho = false;
    double fovYRadians = 0.0; // perspective
    double viewHeight = 0.0;  // ortho: the picture's height in drawing units
};

// The scene's camera for a model converted with `scale`.
DocumentView documentView(const mqo::MqoScene& scene, double scale);

// Sets the renderer's camera (after beginFrame) from a usable view; the clip planes enclose the
// model's box when one is given.
void applyDocumentView(const DocumentView& view, Renderer3D& renderer, const Bounds3* modelBox);

} // namespace view
