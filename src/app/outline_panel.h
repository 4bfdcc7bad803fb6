#pragma once
// The outline of an opened bundle, as rows of a tree window: the nodes as a tree (each with its
// mesh and the mesh's parts: index count and material), the materials of the .material file, and
// the animations with their channels, key counts and duration. Node rows carry the node's index
// as their id, so that selecting one highlights that node in the preview.
#include "app/bundle_view.h"
#include "app/message_catalogue.h"
#include "platform/tree_window.h"

#include <string>
#include <vector>

namespace app {

// Nodes nested deeper than this are listed flat under the deepest row shown, so that a file of
// very deep nesting cannot make the drawing recurse without bound.
inline constexpr int kOutlineMaxDepth = 24;

// Labels in the language of texts.
std::vector<platform::TreeItem> buildOutline(const BundleScene& scene, const MessageCatalogue& texts);

} // namespace app
