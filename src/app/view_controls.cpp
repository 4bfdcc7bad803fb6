/*
 * Turns each frame's input into camera movement and chooses where a model is framed. The camera
 * and the model's box live in Data: modelChanged stores the box, and both it and the F key frame
 * that stored box inside the area framingArea finds free. Call modelChanged after replacing the
 * model, or F frames the old one's box.
 */
#include "app/view_controls.h"

#include "platform/status_strip.h"
#include "platform/text_area.h"
#include "view/framing.h"
#include "view/model_bounds.h"

#include <SDL2/SDL_keycode.h>

#include <algorithm>

namespace app {

using namespace platform;

double windowAspect(const App& app) {
    const int w = clientWidth(app.platform), h = clientHeight(app.platform);
    return w > 0 && h > 0 ? double(w) / double(h) : 1.0;
}

static bool ctrlHeld(const Input& in) {
    return keyHeld(in, SDLK_LCTRL) || keyHeld(in, SDLK_RCTRL);
}

void updateViewControls(App& app, Data& data) {
    const Input& in = app.platform.input;
    view::OrbitInput orbit;
    orbit.cursorX = in.mouseX;
    orbit.cursorY = in.mouseY;
    orbit.wheelSteps = in.wheel;
    orbit.rightHeld = in.rightHeld;
    orbit.middleHeld = in.middleHeld;
    orbit.shiftHeld = keyHeld(in, SDLK_LSHIFT) || keyHeld(in, SDLK_RSHIFT);
    orbit.viewportHeight = clientHeight(app.platform);
    // Over the help, the log or the listing the wheel scrolls their text (ImGui does that).
    if (data.help.window.hovered || data.outcomes.log.hovered || data.listing.window.hovered)
        orbit.wheelSteps = 0;
    view::updateOrbitCamera(data.camera, orbit);

    // Runs after the orbit update, so Home overrides a drag made in the same frame. With Ctrl
    // held, neither key acts here.
    if (!ctrlHeld(in)) {
        if (keyDown(in, SDLK_f)) frameModel(app, data);
        if (keyDown(in, SDLK_HOME)) data.camera = view::defaultOrbitCamera();
    }
}

// The rate is about 0.7047 rad a second, so half a second turns 0.352 rad. The clamp also makes
// negative elapsed time turn nothing.
double turntableStep(double elapsedSeconds) {
    const double perSixtieth = 0.01 + 0.0017453292519943296; // 0.01 + pi / 1800
    return perSixtieth * 60.0 * std::clamp(elapsedSeconds, 0.0, 1.0);
}

view::ViewArea framingArea(App& app, const Data& data) {
    Platform& p = app.platform;
    const float W = float(clientWidth(p)), H = float(clientHeight(p));
    std::vector<Rect> covered;
    for (const PanelHandle& panel : data.guis)
        if (panel && panel->shown) covered.push_back(panelRect(p, *panel));
    const Viewer& v = data.viewer;
    if (v.playerPanel && v.playerPanel->shown) covered.push_back(panelRect(p, *v.playerPanel));
    if (v.outlineShown) covered.push_back({v.outline.x, v.outline.y, v.outline.width, v.outline.height});
    // With placeAgain set, the window's place counts instead of the rectangle it was drawn at.
    for (const LineWindow* w : {&data.outcomes.log, &data.listing.window})
        if (w->shown) covered.push_back(w->placeAgain ? w->place : w->drawn);
    const Rect free = freeRect({0, 0, W, H - statusStripHeight(p)}, covered, 4);
    // The window's size is kept at 1 or more, so a window without a client area gives no zero
    // width or height.
    return {std::max(1.0, double(W)), std::max(1.0, double(H)), free.x, free.y, free.w, free.h};
}

void frameModel(App& app, Data& data) {
    view::frameModel(data.camera, data.modelBox, framingArea(app, data), view::FrameWhen::always);
}

void modelChanged(App& app, Data& data, bool frameIfUnseen, const view::Bounds3* box) {
    // The box is stored even when no framing is asked for, because a later F relies on it.
    data.modelBox = box ? *box : view::modelBounds(shownModels(data));
    if (frameIfUnseen)
        view::frameModel(data.camera, data.modelBox, framingArea(app, data), view::FrameWhen::whenUnseen);
}

} // namespace app
