// The rig's part of a bundle: joint transforms, each skinned mesh's blend elements, the skin of a
// node and the materials its parts use.
#pragma once

#include "convert/converted_model.h"
#include "gpb/bundle.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gpb {

// The joints the engine's stock shaders can take: a vertex shader is sure of 128 uniform vectors
// (OpenGL ES 2.0), a joint takes three, and the matrices, the camera and a few lights take up to
// sixteen.
constexpr uint32_t kMaxShaderJoints = (128 - 16) / 3;

// The transform of joint j relative to its parent joint (or to the scene for a root), in the
// bundle's axes: a translation only, as joints carry no rotation at rest.
Matrix16 jointTransform(const std::vector<convert::ConvertedJoint>& joints, size_t j);

// The skin of a mesh node bound to every joint: identity bind shape, and per joint the inverse of
// its rest transform in the bundle's space.
GpbSkin meshSkin(const std::vector<convert::ConvertedJoint>& joints,
                 const std::vector<std::string>& jointIds);

// Adds the blend weight and blend index elements to a mesh built from a part with a skin.
void addBlendElements(const std::vector<convert::VertexSkin>& skin, GpbMesh& mesh);

// The names of the skinning variants of materials: name + "_skinned", or with "_2", "_3", ... the
// first name none of names and none before it takes.
std::vector<std::string> skinnedMaterialNames(const std::vector<std::string>& names);

} // namespace gpb
