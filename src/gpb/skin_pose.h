// Posing a skinned mesh as the engine's stock shaders do: each vertex moved by up to four joints'
// matrices, weighted, the matrices being the joints' current world transforms times their inverse
// bind poses times the skin's bind shape.
#pragma once

#include <vector>

#include "gpb/bundle.h"

namespace gpb {

// The matrix palette of skin in the current pose: per joint, world of the node its "#id" names
// times that joint's inverse bind pose times the bind shape. A joint naming no node, or without a
// bind pose, gives the identity. world is index-aligned with nodes.
std::vector<Matrix16> skinPalette(const GpbSkin& skin, const std::vector<GpbNode>& nodes,
                                  const std::vector<Matrix16>& world);

// The positions and normals of mesh moved by palette, three floats each per vertex (positions
// then normals side by side: x y z nx ny nz). False, with out empty, when the mesh has no blend
// weights and indices or no positions. A blend index outside the palette counts as weight 0.
bool skinnedPositionsAndNormals(const GpbMesh& mesh, const std::vector<Matrix16>& palette,
                                std::vector<float>& out);

} // namespace gpb
