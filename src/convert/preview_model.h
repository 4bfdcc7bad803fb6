// The posable copy of a converted model's part nodes, drawn in the preview with the model's meshes.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "convert/converted_model.h"
#include "convert/matrix4.h"
#include "convert/quaternion.h"

namespace convert {

struct PreviewModel {
    PartNode root;                // copy of the model's root; never posed
    std::vector<PartNode> nodes;  // node i belongs to part i and mesh i of the model
    std::optional<int32_t> model; // index of the model in the app's list; absent = not drawn, not posed
};

// Copies the node fields of the model's root and parts (meshes are not copied); model stays absent.
// Poses are the defaults until updatePose runs.
void buildPreviewModel(const ConvertedModel& model, PreviewModel& preview);

// For each node in order, from its parent's pose (or root's):
// poseTranslation = parent.poseTranslation + rotate(parent.poseRotation, translation),
// poseRotation = animRotation * rotation * parent.poseRotation.
void updatePose(PreviewModel& preview);

// Moves the part's vertices from rest to the current pose:
// T(-bindTranslation) * R(conjugate(bindRotation)) * R(poseRotation) * T(poseTranslation).
Mat4f nodeDrawMatrix(const PartNode& node);

} // namespace convert
