// The document's rig made into the model's joints and each part's per-vertex skin.
#pragma once

#include "convert/converted_model.h"
#include "io/diagnostics.h"
#include "mqo/document.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace convert {

// What a vertex of the document is moved by, found by its position in model space (the part's
// mesh vertices are copies of the document's, whatever splitting and mirroring made of them).
struct PositionKey {
    uint32_t x = 0, y = 0, z = 0; // the float bits, -0 as 0
    friend bool operator==(const PositionKey&, const PositionKey&) = default;
};
struct PositionKeyHash {
    size_t operator()(const PositionKey& k) const {
        return size_t(k.x) * 0x9E3779B97F4A7C15ull ^ size_t(k.y) * 0xC2B2AE3D27D4EB4Full ^ size_t(k.z);
    }
};

struct ObjectSkin {
    std::unordered_map<PositionKey, uint32_t, PositionKeyHash> influencesAt; // -> index into influences
    std::vector<VertexSkin> influences;
    int32_t mirrorAxes = 0; // bits 1 X, 2 Y, 4 Z: reflected copies take their original's skin
};

struct SkinSource {
    std::vector<ConvertedJoint> joints;
    std::vector<ObjectSkin> objects; // one per document object; an empty map: not skinned
};

// Read from the document before its objects are converted (and perhaps freed): the joints, and
// for each object the skin of each of its vertices. A weight's vertex is the one whose uid it
// gives (vertexattr's list); without that list, the weighted vertex ids of an object, in rising
// order, are its vertices in order when there are as many as vertices, else an id is the
// vertex's place counted from 1. Of more than four influences the four largest are kept; the
// weights of a vertex are made to add up to 1. Warnings: vertices with more than four
// influences, weights for vertices or objects the document does not have.
SkinSource prepareSkin(const mqo::MqoDocument& document, double scale, io::Diagnostics* diagnostics);

// Gives the model its joints and each skinned part its skin, one entry per mesh vertex; a vertex
// without weights follows the first joint (one warning per part naming how many). A rig that
// moves no vertex of any part is left out.
void applySkin(SkinSource&& source, ConvertedModel& model, io::Diagnostics* diagnostics);

// Where a mesh position is looked up.
PositionKey positionKey(const Vec3f& position);

} // namespace convert
