#include "app/main_scene.h"

#include "app/background_color.h"
#include "app/bone_lines.h"
#include "app/bundle_view.h"
#include "app/dialog_texts.h"
#include "app/file_operations.h"
#include "app/help.h"
#include "app/model_loading.h"
#include "app/outcome_strip.h"
#include "app/status_line.h"
#include "app/ui_text.h"
#include "app/view_controls.h"
#include "view/preview_drawing.h"

#include <SDL2/SDL_keycode.h>

#include <cmath>

namespace app {

using namespace platform;

void MainScene::onEnter() {
    for (size_t i = 0; i < data->guis.size() && i < data->panelShown.size(); ++i)
        showPanel(*data->guis[i], data->panelShown[i]);
}

static void togglePanel(Data& d, size_t index) {
    d.panelShown[index] = !d.panelShown[index];
    showPanel(*d.guis[index], d.panelShown[index]);
}

void MainScene::onUpdate() {
    Data& d = *data;
    Platform& p = app_.platform;
    const Input& in = p.input;
    Panel& main = *d.guis[kMainPanel];
    Panel& view = *d.guis[kPreviewPanel];
    Panel& output = *d.guis[kOutputPanel];

    // Work in the background: a finished job is applied before anything reads the model.
    updateWork(app_, d);
    updateOutcomeStrip(app_, d);

    // 1. Camera: wheel (or text area scrolling), drags, F and Home.
    updateViewControls(app_, d);

    // 2. Turntable: the same turn per second at any frame rate.
    const bool turning = itemChecked(view, "cb_rot");
    const uint64_t now = nowMicros();
    const double elapsed = lastUpdateMicros_ ? double(now - lastUpdateMicros_) / 1e6 : 1.0 / 60.0;
    lastUpdateMicros_ = now;
    // The time the loop waited idle before the turntable was switched on does not count.
    if (turning && wasTurning_) d.turnAngle += turntableStep(elapsed);
    wasTurning_ = turning;

    // 3. Frame rate and frame counter.
    setText(main, "tx_fps", std::to_string(p.frameRate.fps));
    setText(main, "tx_counter", std::to_string(p.frameRate.frameCount));

    // 4. Ambient slider.
    if (widgetChanged(view, "sl_amb"))
        setText(view, "tx_amb", view::applyAmbientSlider(findWidget(view, "sl_amb")->value, app_.renderer));

    // 5. F1: toggle the animation check box and open the help file (or show it in the window).
    if (keyDown(in, SDLK_F1)) {
        setEnabled(output, "cb_anim", !isEnabled(output, "cb_anim"));
        openHelp(app_, d.help);
    }
    updateHelp(app_, d.help);

    // 6. Panel toggles; 7. F9 for the main panel.
    if (buttonPushed(main, "bt_open1")) togglePanel(d, kInputPanel);
    if (buttonPushed(main, "bt_open2")) togglePanel(d, kPreviewPanel);
    if (buttonPushed(main, "bt_open3")) togglePanel(d, kOutputPanel);
    if (keyDown(in, SDLK_F9)) togglePanel(d, kMainPanel);

    // 8. Wireframe and background colour.
    if (widgetChanged(view, "cb_wire")) view::applyWireframe(itemChecked(view, "cb_wire"), app_.renderer);
    if (widgetChanged(view, "cb_engine"))
        view::applyEngineView(itemChecked(view, "cb_engine"), app_.renderer);
    if (buttonPushed(view, "bt_bgc") && app_.dialogs.chooseColor) {
        auto c = app_.dialogs.chooseColor(backgroundColor8(app_.renderer));
        forgetReleasedKeys(app_.platform.input);
        if (c) applyBackground(*c, app_.renderer);
    }

    // 9. Clear.
    if (!workBusy(d) && (buttonPushed(main, "bt_clear") || keyDown(in, SDLK_DELETE))) clearAll(app_, d);

    // Input settings changed while a model is shown: convert it again (the view stays).
    if (!workBusy(d)) reconvertOnSettingsChange(app_, d);

    // 10. Open dialog (also Ctrl+O).
    const bool ctrl = keyHeld(in, SDLK_LCTRL) || keyHeld(in, SDLK_RCTRL);
    if ((buttonPushed(main, "bt_open") || (ctrl && keyDown(in, SDLK_o) && isEnabled(main, "bt_open"))) &&
        app_.dialogs.openFile) {
        auto path = app_.dialogs.openFile(openDialogTitle(*app_.texts), modelOpenFilters(*app_.texts),
                                          {d.lastOpenFolder, ""});
        forgetReleasedKeys(app_.platform.input);
        if (path) requestOpen(app_, d, *path);
    }

    // 11. Dropped files, in order; files named on the command line count as dropped first.
    std::vector<std::string> dropped;
    if (!startupFilesOpened_) {
        dropped = app_.startupFiles;
        startupFilesOpened_ = true;
    }
    dropped.insert(dropped.end(), in.droppedFiles.begin(), in.droppedFiles.end());
    for (const std::string& path : dropped) requestOpen(app_, d, path); // queued while work runs

    // 12. Save (also Ctrl+S while saving is possible).
    if (buttonPushed(main, "bt_make") || (ctrl && keyDown(in, SDLK_s) && isEnabled(main, "bt_make")))
        requestSave(app_, d);

    // 13. Pose every preview: the turntable rotation about y on every node.
    const float a = turning ? float(d.turnAngle) : 0.0f;
    const convert::Quatf spin{0.0f, std::sin(a / 2), 0.0f, std::cos(a / 2)};
    for (convert::PreviewModel& preview : d.previews) {
        if (!preview.model) continue;
        for (convert::PartNode& node : preview.nodes) node.animRotation = spin;
        convert::updatePose(preview);
    }
    updateViewer(app_, d, a); // an opened bundle, the document's animations

    // 14. The window title names what is shown.
    std::string title = d.viewer.scene ? statusTitle(d.viewer.scene->bundle, d.listing.fileName, *app_.texts)
                                       : statusTitle(shownModels(d), *app_.texts);
    if (title != shownTitle_) {
        setWindowTitle(p, title);
        shownTitle_ = std::move(title);
    }

    // 15. What moves by itself asks for the next frame; otherwise the loop waits for input.
    if (turning || workBusy(d) || viewerAnimates(d)) requestFrame(p);
    if (const uint64_t at = nextStripChange(d.outcomes, now)) requestFrameAt(p, at); // a success fading
    if (d.help.opening) requestFrameAt(p, now + 100000); // until xdg-open has ended
}

// The bones over what is drawn when "ボーン表示" is checked: an opened bundle's or the kept
// document bundle's joints in the pose on show, else the document's rig at rest, turned with its
// first skinned part.
static void drawBones(App& app, const Data& d) {
    if (!itemChecked(*d.guis[kPreviewPanel], "cb_bone")) return;
    const Viewer& v = d.viewer;
    std::vector<view::Line3D> lines;
    if (v.scene) {
        lines = nodeBoneLines(v.scene->bundle.nodes, v.scene->load.parents, v.scene->world,
                              spinMatrix(v.spinAngle));
    } else if (viewerPosesModel(d)) {
        lines = nodeBoneLines(v.modelBundle->nodes, v.modelParents, v.modelWorld, spinMatrix(v.spinAngle));
    } else if (d.model && !d.model->joints.empty()) {
        const convert::ConvertedModel& model = *d.model;
        for (const convert::PreviewModel& preview : d.previews) {
            if (!preview.model || *preview.model != 0) continue;
            for (size_t i = 0; i < model.parts.size() && i < preview.nodes.size(); ++i)
                if (!model.parts[i].skin.empty()) {
                    lines = modelBoneLines(model,
                                           view::toRendererMatrix(convert::nodeDrawMatrix(preview.nodes[i])));
                    break;
                }
        }
    }
    drawBoneLines(app.renderer, lines);
}

void MainScene::onDraw() {
    Data& d = *data;
    const Panel& view = *d.guis[kPreviewPanel];
    const std::span<const convert::PreviewModel> previews =
        viewerPosesModel(d) ? std::span<const convert::PreviewModel>() : std::span(d.previews);
    const bool grid = itemChecked(view, "cb_axis");
    auto drawFull = [&] {
        view::drawPreview(app_.renderer, d.camera, grid, shownModels(d), previews, &d.modelBox);
        drawViewerModels(app_, d);
        drawBones(app_, d);
    };
    auto drawCoarse = [&] {
        drawPreviewCoarse(app_.renderer, d.camera, grid, shownModels(d), previews, d.coarse, &d.modelBox);
        drawViewerModels(app_, d);
        drawBones(app_, d);
    };
    // While the view moves a big model is drawn from its coarse copy. The still picture is the
    // full model, drawn over a few frames when it is big and kept while nothing changes.
    const bool moving = itemChecked(view, "cb_rot") || d.camera.dragAnchor || d.camera.panAnchor ||
                        app_.platform.input.wheel != 0;
    if (moving)
        drawCoarse();
    else if (!showStillPicture(app_.renderer, app_.still, drawFull, drawCoarse))
        requestFrame(app_.platform);
    drawViewerOverlay(app_, d);
    drawOutcomeStrip(app_, d);
    drawHelp(app_, d.help);
    drawWork(app_, d);
}

} // namespace app
