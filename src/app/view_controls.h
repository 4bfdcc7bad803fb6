#pragma once
// The preview's view controls beyond the panels: the mouse on the camera (unless the wheel scrolls
// the text area), F to frame the model, Home for the starting view, and the framing of a model
// that would not be seen from the view last used.
#include "app/app.h"
#include "view/framing.h"

namespace app {

// Per-frame: wheel, drags and the keys F and Home.
void updateViewControls(App& app, Data& data);

// After the shown model changed: takes its box (`box`, when the caller has it already, or
// computed); when frameIfUnseen and the model would not be seen from the current view (outside
// it, around the eye, cut by its edges or a few pixels small), frames it, keeping the angles.
void modelChanged(App& app, Data& data, bool frameIfUnseen, const view::Bounds3* box = nullptr);

// Frames the shown model now (nothing without one).
void frameModel(App& app, Data& data);

// The turntable's turn for elapsed seconds: 0.0117453292519943296 rad per 1/60 s (about 40 degrees
// a second) whatever the frame rate; a pause longer than a second (a modal dialog) turns as one
// second.
double turntableStep(double elapsedSeconds);

// The window and the part of it that no shown panel, window or the status strip covers: where a
// model is framed.
view::ViewArea framingArea(App& app, const Data& data);

// Width / height of the window, 1 when unknown.
double windowAspect(const App& app);

} // namespace app
