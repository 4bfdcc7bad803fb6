#pragma once
// Framing: moving the orbit camera so that a model is seen whole, and when to do it. The window
// (an opened model, F), the bundle view and `varnholt-cli render` frame through here.
#include "view/orbit_camera.h"

namespace view {

// The view a model is framed in: the whole view's size in pixels and the part of it the model
// should be seen in (left, top, width and height, y downwards), e.g. what no panel covers. A part
// narrower or lower than a sixth of the view, or none (w or h 0), means the whole view.
struct ViewArea {
    double width = 1, height = 1;
    double x = 0, y = 0, w = 0, h = 0;
};
inline ViewArea wholeView(double aspect) {
    return {aspect, 1.0};
}
// The part framing uses: the free part when it is big enough, otherwise the whole view.
ViewArea usableArea(const ViewArea& area);

// Where the camera goes to show a box: target at the box's centre, distance so that the box's
// bounding sphere fills about 90 % of the narrower side of the view, and clip planes that hold the
// whole model. The angles are not part of a framing: they stay as the user left them.
struct CameraFraming {
    CameraVec3 target;
    double distance = 500.0;
    double nearClip = 0.1;
    double farClip = 100000.0;
};
CameraFraming frameBounds(const Bounds3& bounds, double aspect, double fovY = kOrbitFovY);
// The same within the free part of the view: the box's centre shows at the middle of that part
// (the orbit centre moves off it across the view plane of the camera's angles), and its sphere
// fills about 90 % of that part's narrower side.
CameraFraming frameBounds(const Bounds3& bounds, const OrbitCamera& angles, const ViewArea& area,
                          double fovY = kOrbitFovY);

// Moves the camera to a framing (target and distance; angles and drags untouched).
void applyFraming(OrbitCamera& camera, const CameraFraming& framing);

// Whether a model with these bounds would not be seen from the camera as it is: the box lies
// entirely outside the view, the eye is inside the box, the model does not fit in the view whole,
// or its bounding sphere covers less than minFraction of the view's height (at the default 0.15 a
// model smaller than about 90 pixels of a 600-pixel window: too small to check). An empty box
// never needs framing.
bool needsFraming(const OrbitCamera& camera, const Bounds3& bounds, double aspect, double minFraction = 0.15);
// The same where "in the view" means in the free part of it.
bool needsFraming(const OrbitCamera& camera, const Bounds3& bounds, const ViewArea& area,
                  double minFraction = 0.15);

// When a view frames: `always` puts the camera on the model (F, a rendered picture); `whenUnseen`
// keeps the view the user left unless the model would not be seen from it (needsFraming).
enum class FrameWhen { always, whenUnseen };

// Frames bounds in a view of this aspect (width / height) when `when` says so; the angles stay.
// An empty box is never framed. True when the camera moved.
bool frameModel(OrbitCamera& camera, const Bounds3& bounds, double aspect, FrameWhen when);
// The same in the free part of the view (the window frames what no panel covers).
bool frameModel(OrbitCamera& camera, const Bounds3& bounds, const ViewArea& area, FrameWhen when);

} // namespace view
