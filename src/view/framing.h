#pragma once
// Framing: moving the orbit camera so that a model is seen whole, and when to do it. The window
// (an opened model, F), the bundle view and `varnholt-cli render` frame through here.
#include "view/orbit_camera.h"

namespace view {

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

// Moves the camera to a framing (target and distance; angles and drags untouched).
void applyFraming(OrbitCamera& camera, const CameraFraming& framing);

// Whether a model with these bounds would not be seen from the camera as it is: the box lies
// entirely outside the view, the eye is inside the box, the model does not fit in the view whole,
// or its bounding sphere covers less than minFraction of the view's height (at the default 0.15 a
// model smaller than about 90 pixels of a 600-pixel window: too small to check). An empty box
// never needs framing.
bool needsFraming(const OrbitCamera& camera, const Bounds3& bounds, double aspect, double minFraction = 0.15);

// When a view frames: `always` puts the camera on the model (F, a rendered picture); `whenUnseen`
// keeps the view the user left unless the model would not be seen from it (needsFraming).
enum class FrameWhen { always, whenUnseen };

// Frames bounds in a view of this aspect (width / height) when `when` says so; the angles stay.
// An empty box is never framed. True when the camera moved.
bool frameModel(OrbitCamera& camera, const Bounds3& bounds, double aspect, FrameWhen when);

} // namespace view
