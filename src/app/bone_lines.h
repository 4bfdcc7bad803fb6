#pragma once
// The preview's bones ("ボーン表示"): each joint as a line from its parent joint, drawn over the
// model so the bones inside a body stay visible, in the pose on show.
#include "convert/converted_model.h"
#include "gpb/bundle.h"
#include "view/renderer3d.h"

#include <span>
#include <vector>

namespace app {

// The colour the bones are drawn in (it stands out against the default materials and the grid).
inline constexpr view::ColorF kBoneColor{1.0f, 0.0f, 1.0f, 1.0f};

// The rig of a converted model at rest: joint positions in model space, each times `world`.
std::vector<view::Line3D> modelBoneLines(const convert::ConvertedModel& model, const view::Mat4& world);

// The joints of a bundle in a pose: for each joint node whose parent (parents[n], an index into
// nodes, -1 for none) is a joint too, the line between their origins in world[n] (bundle space,
// mirrored into the preview's), each times `spin`.
std::vector<view::Line3D> nodeBoneLines(std::span<const gpb::GpbNode> nodes, std::span<const int32_t> parents,
                                        std::span<const gpb::Matrix16> world, const view::Mat4& spin);

// Draws lines on top of what is drawn so far; the line rasterizer is solid again afterwards.
void drawBoneLines(view::Renderer3D& renderer, std::span<const view::Line3D> lines);

} // namespace app
