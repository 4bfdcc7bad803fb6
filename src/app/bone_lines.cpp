/*
 * Builds line segments from parent joint to child joint and draws them over the picture. The two
 * builders take different sources: a converted model's joint positions are used as they are, while
 * a bundle's world matrices give origins that are first mirrored in z. Both leave out joints
 * without a usable parent, so a root adds no line of its own.
 */
#include "app/bone_lines.h"

#include <algorithm>

namespace app {

namespace {

// A translation of (1, 2, 3) comes out as (1, 2, -3).
view::Vec3 originOf(const gpb::Matrix16& m) {
    // Column by column, right-handed: the translation is the last column; z turns round into
    // the preview's left-handed space.
    return {m[12], m[13], -m[14]};
}

} // namespace

std::vector<view::Line3D> modelBoneLines(const convert::ConvertedModel& model, const view::Mat4& world) {
    std::vector<view::Line3D> lines;
    for (const convert::ConvertedJoint& joint : model.joints) {
        if (joint.parent < 0 || size_t(joint.parent) >= model.joints.size()) continue;
        const convert::Vec3d& a = model.joints[size_t(joint.parent)].position;
        const convert::Vec3d& b = joint.position;
        lines.push_back({view::transformPoint({float(a.x), float(a.y), float(a.z)}, world),
                         view::transformPoint({float(b.x), float(b.y), float(b.z)}, world), kBoneColor});
    }
    return lines;
}

std::vector<view::Line3D> nodeBoneLines(std::span<const gpb::GpbNode> nodes, std::span<const int32_t> parents,
                                        std::span<const gpb::Matrix16> world, const view::Mat4& spin) {
    std::vector<view::Line3D> lines;
    // The three spans run in parallel; the shortest one bounds n and the parent index alike, so
    // neither reads past an end.
    const size_t count = std::min({nodes.size(), parents.size(), world.size()});
    for (size_t n = 0; n < count; ++n) {
        const int32_t p = parents[n];
        if (nodes[n].nodeType != 2 || p < 0 || size_t(p) >= count || nodes[size_t(p)].nodeType != 2) continue;
        lines.push_back({view::transformPoint(originOf(world[size_t(p)]), spin),
                         view::transformPoint(originOf(world[n]), spin), kBoneColor});
    }
    return lines;
}

void drawBoneLines(view::Renderer3D& renderer, std::span<const view::Line3D> lines) {
    if (lines.empty()) return;
    renderer.setLineRasterizer(view::Rasterizer::linesOnTop);
    renderer.drawLines(lines);
    renderer.setLineRasterizer(view::Rasterizer::solidCullNone);
}

} // namespace app
