/*
 * Keeps the viewer's state and carries it from opening to drawing. showBundle clears what was
 * there and installs a scene with its outline, player and camera framing; updateViewer advances
 * the animation time and poses what is shown; the draw functions then use that pose. An opened
 * bundle (v.scene) takes precedence over the document's own animations (v.modelBundle).
 * updateViewer must run before drawViewerModels, which uses the spin angle and pose it stored.
 */
#include "app/bundle_viewer.h"

#include "app/app.h"
#include "app/document_animation.h"
#include "app/outline_panel.h"
#include "app/ui_text.h"
#include "app/view_controls.h"
#include "io/path_names.h"
#include "platform/clock.h"
#include "view/framing.h"

#include <algorithm>

namespace app {

using namespace platform;

namespace {

const gpb::GpbAnimationSet* shownAnimations(const Viewer& v) {
    if (v.scene) return &v.scene->bundle.animations;
    if (v.modelBundle) return &v.modelBundle->animations;
    return nullptr;
}

// Drops the old panel, names and playback state first, so a set without animations leaves no panel
// behind, and viewerAnimates then returns false.
void rebuildPlayer(App& app, Viewer& v) {
    v.playerPanel.reset();
    v.playerNames.clear();
    v.player = PlayerState{};
    const gpb::GpbAnimationSet* set = shownAnimations(v);
    if (!set || set->list.empty()) return;
    for (const gpb::GpbAnimation& a : set->list) v.playerNames.push_back(a.id);
    v.playerPanel = buildPlayerPanel(app.platform, *app.texts, v.playerNames, v.player,
                                     gpb::animationDurationMs(set->list[0]));
    // Starts the clock here, so the first update does not count time from an earlier player.
    v.lastMicros = nowMicros();
}

void followModel(App& app, Data& data) {
    if (data.viewer.scene) return;
    // Rebuilding resets playback, so it is done only when followDocumentAnimation returns true.
    if (followDocumentAnimation(data)) rebuildPlayer(app, data.viewer);
}

} // namespace

void showBundle(App& app, Data& data, std::unique_ptr<BundleScene> scene) {
    clearViewer(data);
    Viewer& v = data.viewer;
    v.scene = std::move(scene);
    const std::string path = v.scene->path;
    for (const std::string& problem : v.scene->textureProblems)
        printLine(app.platform, io::localFileNameOf(path) + ": " + translateReason(*app.texts, problem));

    v.outline.title = trf(*app.texts, kOutlineTitle, {io::localFileNameOf(path)});
    v.outline.items = buildOutline(*v.scene, *app.texts);
    v.outline.selected = -1;
    v.outline.selectionChanged = false;
    // On the right, between the output settings at the top and the main panel at the bottom.
    const float w = 300.0f, H = float(clientHeight(app.platform));
    float top = 4, bottom = H - 4;
    if (data.guis.size() > kOutputPanel && data.guis[kOutputPanel]->shown)
        top = data.guis[kOutputPanel]->y + panelRect(app.platform, *data.guis[kOutputPanel]).h + 4;
    if (data.guis.size() > kMainPanel && data.guis[kMainPanel]->shown) bottom = data.guis[kMainPanel]->y - 4;
    // Keeps the outline at least 160 high where the window allows, even over the panel above: top
    // 300 and bottom 396 leave 96, so top moves up to 236. It never goes above 4.
    if (bottom - top < 160) top = std::max(4.0f, bottom - 160);
    v.outline.width = w;
    v.outline.height = bottom - top;
    v.outline.x = float(clientWidth(app.platform)) - w - 4;
    v.outline.y = top;
    ++v.outline.generation;
    noteTreeCharacters(app.platform, v.outline);
    v.outlineShown = true;
    rebuildPlayer(app, v);
    // Engine bundles come in any size: frame the camera on the bundle's first object when it would
    // not be seen well. The whole scene's box sets the clip planes and what F frames.
    data.modelBox = bundleSceneBounds(*v.scene);
    view::frameModel(data.camera, bundleSceneBounds(*v.scene, true), framingArea(app, data),
                     view::FrameWhen::whenUnseen);
}

// Resets only viewer state; the document's model in data is left alone.
void clearViewer(Data& data) {
    Viewer& v = data.viewer;
    v.scene.reset();
    v.modelBundle.reset();
    v.modelParents.clear();
    v.modelWorld.clear();
    v.modelKey.clear();
    v.playerPanel.reset();
    v.playerNames.clear();
    v.player = PlayerState{};
    v.outline.items.clear();
    v.outline.selected = -1;
    v.outlineShown = false;
}

void updateViewer(App& app, Data& data, double spinAngle) {
    Viewer& v = data.viewer;
    v.spinAngle = spinAngle;
    followModel(app, data);
    const gpb::GpbAnimationSet* set = shownAnimations(v);
    const gpb::GpbAnimation* animation = nullptr;
    if (v.playerPanel && set && !set->list.empty()) {
        uint64_t now = nowMicros();
        // A long frame (a dialog was open) moves the animation on by a tenth of a second at most.
        double dt = v.lastMicros ? std::min(double(now - v.lastMicros) / 1000.0, 100.0) : 0.0;
        // Stored unshortened, so the part of a long frame that was cut off is not made up later.
        v.lastMicros = now;
        std::vector<double> durations;
        for (const gpb::GpbAnimation& a : set->list) durations.push_back(gpb::animationDurationMs(a));
        updatePlayerPanel(*v.playerPanel, *app.texts, v.player, durations, dt);
        // The list is known not to be empty here, so the upper bound is at least 0 and the clamped
        // index is valid.
        animation = &set->list[size_t(std::clamp(v.player.animation, 0, int(set->list.size()) - 1))];
    }
    if (v.scene) {
        // Without a player panel animation is null, and the scene is posed at rest.
        poseBundleScene(*v.scene, animation, v.player.timeMs);
    } else if (v.modelBundle) {
        poseDocumentAnimation(v, animation, v.player.timeMs, data.model.get());
    }
}

bool viewerPosesModel(const Data& data) {
    return !data.viewer.scene && data.viewer.modelBundle && data.model;
}

bool viewerAnimates(const Data& data) {
    const Viewer& v = data.viewer;
    const gpb::GpbAnimationSet* set = shownAnimations(v);
    return v.playerPanel && set && !set->list.empty() && v.player.playing;
}

void drawViewerModels(App& app, Data& data) {
    Viewer& v = data.viewer;
    if (v.scene) {
        // A selection of -1 matches no node, so nothing is highlighted.
        drawBundleScene(app.renderer, *v.scene, v.spinAngle, v.outline.selected);
    } else if (viewerPosesModel(data)) {
        drawDocumentAnimation(app, data);
    }
}

void drawViewerOverlay(App& app, Data& data) {
    Viewer& v = data.viewer;
    if (v.outlineShown) drawTreeWindow(app.platform, v.outline);
}

} // namespace app
