#pragma once
// What the preview shows besides a converted document: an opened bundle (drawn, with its outline
// and its animations), and the animations of the open document's JSON description as the save
// would write them. The main scene calls these hooks; the state lives in Data::viewer.
#include "app/animation_player.h"
#include "app/bundle_view.h"
#include "platform/gui.h"
#include "platform/tree_window.h"

#include <memory>
#include <string>
#include <vector>

namespace app {

struct App;
struct Data;

struct Viewer {
    std::unique_ptr<BundleScene> scene; // an opened bundle
    // The bundle the save would build for the open document, while its animations play.
    std::unique_ptr<gpb::GpbBundle> modelBundle;
    std::vector<int32_t> modelParents;
    std::vector<gpb::Matrix16> modelWorld; // per node of modelBundle, current pose
    // Per part of the document: a skinned part's mesh moved by its joints in the current pose;
    // null for every other part.
    std::vector<convert::MeshHandle> modelPosed;
    std::string modelKey; // which document and setting modelBundle was built for
    PlayerState player;
    platform::PanelHandle playerPanel;
    std::vector<std::string> playerNames; // the animations the panel lists
    platform::TreeWindow outline;
    bool outlineShown = false;
    double spinAngle = 0.0;
    uint64_t lastMicros = 0;
};

// After an opened bundle has been listed: shows scene (see openBundleScene) in the preview with
// its outline and, when it has animations, the player. Where a read stopped early is told by the
// outcome of the open.
void showBundle(App& app, Data& data, std::unique_ptr<BundleScene> scene);

// Forgets the shown bundle, the document's animations, the outline and the player.
void clearViewer(Data& data);

// Per frame, after the open, drop and save steps: follows the animation check box for the open
// document, runs the player, follows the outline's selection and poses what is shown.
// spinAngle: the turntable's rotation about y this frame.
void updateViewer(App& app, Data& data, double spinAngle);

// Whether the open document's parts are posed by the player (the normal preview drawing then
// leaves them to drawViewerModels).
bool viewerPosesModel(const Data& data);
// Whether an animation is playing, so that every frame shows a new pose.
bool viewerAnimates(const Data& data);

// Per frame, after the preview: the bundle or the posed document (drawViewerModels, 3D), and the
// outline window (drawViewerOverlay).
void drawViewerModels(App& app, Data& data);
void drawViewerOverlay(App& app, Data& data);

} // namespace app
