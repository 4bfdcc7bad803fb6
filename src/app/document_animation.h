#pragma once
// The open document's animations previewed as the save would write them: while the animation
// check box is enabled and checked, the bundle the save would build is kept in Data::viewer, the
// player poses its nodes, and the document's parts are drawn in those poses.
#include "app/bundle_viewer.h"
#include "gpb/bundle.h"

namespace app {

// Builds or drops viewer.modelBundle when the document or the check box changed since the last
// call; true when it did (the player then lists other animations).
bool followDocumentAnimation(Data& data);

// Poses the kept bundle's nodes with animation at timeMs (nullptr: the rest pose), and with model
// (the document's, which the bundle was built from) its skinned parts' meshes by their joints.
void poseDocumentAnimation(Viewer& v, const gpb::GpbAnimation* animation, double timeMs,
                           const convert::ConvertedModel* model = nullptr);

// Draws the document's parts in the kept poses, turned by the turntable's spin.
void drawDocumentAnimation(App& app, const Data& data);

} // namespace app
