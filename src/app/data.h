// The record both scenes share for the whole run: the panels, the open model and its preview,
// the view state and the status messages.
#pragma once

#include "app/background_work.h"
#include "app/bundle_viewer.h"
#include "app/help.h"
#include "app/outcomes.h"
#include "convert/converted_model.h"
#include "convert/preview_model.h"
#include "pipeline/conversion_settings.h"
#include "platform/gui.h"
#include "view/orbit_camera.h"

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace app {

struct Data {
    std::vector<platform::PanelHandle> guis; // 0 main, 1 input, 2 preview, 3 output settings
    // The shown model (null: none). It never changes once shown: a save job shares it, so the
    // model stays whole for the job whatever the window does meanwhile (clear, open, reconvert).
    std::shared_ptr<const convert::ConvertedModel> model;
    std::vector<convert::PreviewModel> previews;
    std::vector<PreviewLod> coarse; // coarse[i] belongs to previews[i]; drawn while the view moves
    double turnAngle = 0.0;
    std::array<bool, 4> panelShown{false, false, false, false};
    // The outcome strip and the log of outcomes and warnings; a bundle's listing.
    Outcomes outcomes;
    Listing listing;
    // pitch, yaw, anchorPitch, anchorYaw, dragAnchor and distance of the preview camera.
    view::OrbitCamera camera;
    // The box the shown model occupies (empty without one): framing and clip planes.
    view::Bounds3 modelBox;
    // The input settings the shown model was converted with.
    pipeline::ModelSettings shownSettings;
    // Folders the open and save dialogs start in ("" until a file was opened or saved).
    std::string lastOpenFolder, lastSaveFolder;
    // An opened bundle, the outline, the animation player (bundle_viewer.h).
    Viewer viewer;
    // F1 help: the xdg-open started for readme.txt, and the help window shown where it fails.
    HelpView help;
    // Open and save in the background; last, so that its threads end before the models go.
    BackgroundWork work;
};

// The shown model as the drawing functions take a list of models: none or one.
inline std::span<const convert::ConvertedModel> shownModels(const Data& data) {
    return data.model ? std::span(data.model.get(), 1) : std::span<const convert::ConvertedModel>();
}

// Panel indices in Data::guis.
enum PanelIndex { kMainPanel = 0, kInputPanel = 1, kPreviewPanel = 2, kOutputPanel = 3 };

} // namespace app
