/*
 * Copies a converted model's nodes into a list that can be posed, derives each node's pose from
 * its parent's, and turns a pose into a drawing matrix. buildPreviewModel fills the list,
 * updatePose must run again after a node's rotations change, and nodeDrawMatrix reads whatever
 * pose the last pass left.
 */
#include "convert/preview_model.h"

namespace convert {

void buildPreviewModel(const ConvertedModel& model, PreviewModel& preview) {
    preview.root = static_cast<const PartNode&>(model.root);
    preview.nodes.clear();
    preview.nodes.reserve(model.parts.size());
    for (const ConvertedPart& part : model.parts) preview.nodes.push_back(static_cast<const PartNode&>(part));
    preview.model.reset();
}

void updatePose(PreviewModel& preview) {
    const int32_t count = static_cast<int32_t>(preview.nodes.size());
    for (int32_t i = 0; i < count; ++i) {
        PartNode& node = preview.nodes[i];
        // Parents come before their children, so the parent's pose is already this pass's.
        const PartNode& parent =
            (node.parent >= 0 && node.parent < count) ? preview.nodes[node.parent] : preview.root;
        const Vec3f local{static_cast<float>(node.translation.x), static_cast<float>(node.translation.y),
                          static_cast<float>(node.translation.z)};
        // The node's own rotation does not move its origin; only the parent's does. A parent posed
        // at (0, 5, 0) with a quarter turn about z takes the offset (1, 0, 0) to (0, 1, 0), which
        // puts the node at (0, 6, 0).
        const Vec3f moved = quatRotate(parent.poseRotation, local);
        const Vec3d base = parent.poseTranslation;
        const Quatf parentRotation = parent.poseRotation;
        node.poseTranslation = Vec3d{base.x + moved.x, base.y + moved.y, base.z + moved.z};
        node.poseRotation = quatMultiply(quatMultiply(node.animRotation, node.rotation), parentRotation);
    }
}

Mat4f nodeDrawMatrix(const PartNode& node) {
    const Vec3f unbind{static_cast<float>(-node.bindTranslation.x),
                       static_cast<float>(-node.bindTranslation.y),
                       static_cast<float>(-node.bindTranslation.z)};
    const Vec3f pose{static_cast<float>(node.poseTranslation.x), static_cast<float>(node.poseTranslation.y),
                     static_cast<float>(node.poseTranslation.z)};
    // The bind part takes vertices back to the node's own origin and axes. When the pose equals
    // the bind, the four factors cancel and the vertices stay at rest.
    Mat4f m = mat4Multiply(mat4Translation(unbind), mat4Rotation(quatConjugate(node.bindRotation)));
    m = mat4Multiply(m, mat4Rotation(node.poseRotation));
    return mat4Multiply(m, mat4Translation(pose));
}

} // namespace convert
