// Posing a bundle's nodes as the engine plays its animations: a node's transform is kept as scale,
// rotation and translation; a channel replaces the parts its attribute names with values taken
// from its keys on a linear curve (the four rotation components of attributes 8, 16 and 17
// interpolated spherically, everything else component by component). An animation lasts as long
// as its longest channel (last key time minus first), and every channel is stretched over that
// whole time, as the engine's clips do. Matrices are the file's: 16 floats, column by column,
// acting on column vectors (translation in elements 12 to 14).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "gpb/animation_attributes.h"
#include "gpb/bundle.h"

namespace gpb {

struct NodePose {
    std::array<double, 3> scale{1.0, 1.0, 1.0};
    std::array<double, 4> rotation{0.0, 0.0, 0.0, 1.0}; // x y z w
    std::array<double, 3> translation{0.0, 0.0, 0.0};
};

// Scale from the lengths of the three axis columns (the last one negated when the matrix mirrors),
// rotation from the axes divided by them, translation from elements 12 to 14.
NodePose decomposeTransform(const Matrix16& m);
// Translation * rotation * scale; a rotation that is not of unit length is normalised first.
Matrix16 composeTransform(const NodePose& pose);
// a * b (b acts first).
Matrix16 multiplyTransforms(const Matrix16& a, const Matrix16& b);

// Milliseconds from the first to the last key of the longest channel; 0 without keys.
double animationDurationMs(const GpbAnimation& animation);

// The values of channel at fraction (0 = first key, 1 = last key, clamped) of its curve: up to ten,
// as the attribute lays them out.
std::array<double, 10> sampleChannel(const GpbChannel& channel, double fraction);

// Whether the engine would play the channel: an attribute it animates other than 0, at least one
// key, and (for channels read from a file, valueCount above 0) enough values for every key.
bool playableChannel(const GpbChannel& channel);

// Sets, in poses (index-aligned with nodes, usually their rest poses), the parts that the playable
// channels of animation give at timeMs (clamped to 0 .. duration). A channel acts on the first
// node whose id is its target; channels naming no node are left out.
void applyAnimation(const GpbAnimation& animation, double timeMs, const std::vector<GpbNode>& nodes,
                    std::vector<NodePose>& poses);

// World matrices: each node's composed pose under its parent's world matrix. parents as
// BundleLoad gives them (an index below the node's own, or -1); any other value counts as -1.
std::vector<Matrix16> worldTransforms(const std::vector<NodePose>& poses,
                                      const std::vector<int32_t>& parents);

} // namespace gpb
