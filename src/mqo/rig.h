// The bones and skin weights of a document, as its XML companion (.mqx) keeps them. Plain values;
// bones refer to their parent by the bone id the file gives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mqo {

struct MqoBoneWeight {
    int32_t objectUid = 0; // the object's uid
    int32_t vertexId = 0;  // the vertex's uid, as the file gives it (see skin_weights.h for the rule)
    double percent = 0.0;  // 0..100
};

struct MqoBone {
    int32_t id = 0;
    int32_t parent = 0; // the parent's id; 0: a root bone
    std::string name;
    double position[3] = {0.0, 0.0, 0.0}; // the joint, in the document's space
    std::vector<MqoBoneWeight> weights;
};

struct MqoRig {
    std::vector<MqoBone> bones; // in the file's order; empty: no rig
};

} // namespace mqo
