/*
 * Converts the rig of a converted model into bundle form. Positions pass through bundlePosition,
 * so joint transforms and inverse bind poses agree on the flipped z axis. Joints are pure
 * translations here, which reduces composing and inverting them to subtraction and negation.
 */
#include "gpb/skin_builder.h"

#include <unordered_set>

namespace gpb {

namespace {

// A bundle position from a model-space one (z back to the document's direction).
void bundlePosition(const convert::ConvertedJoint& joint, double out[3]) {
    out[0] = joint.position.x;
    out[1] = joint.position.y;
    out[2] = -joint.position.z;
}

// Column-major: the offset sits in elements 12 to 14.
Matrix16 translation(double x, double y, double z) {
    Matrix16 m = kIdentity16;
    m[12] = static_cast<float>(x);
    m[13] = static_cast<float>(y);
    m[14] = static_cast<float>(z);
    return m;
}

} // namespace

Matrix16 jointTransform(const std::vector<convert::ConvertedJoint>& joints, size_t j) {
    double p[3], q[3] = {0.0, 0.0, 0.0};
    bundlePosition(joints[j], p);
    // For a root q stays at the origin, leaving its own position. A joint at model z 2 under a
    // parent at z 5 gets -2 - (-5) = 3.
    if (joints[j].parent >= 0) bundlePosition(joints[size_t(joints[j].parent)], q);
    return translation(p[0] - q[0], p[1] - q[1], p[2] - q[2]);
}

// jointIds needs an entry for each joint, in the same order, since matrix j belongs to id j.
GpbSkin meshSkin(const std::vector<convert::ConvertedJoint>& joints,
                 const std::vector<std::string>& jointIds) {
    GpbSkin skin;
    skin.bindShape = kIdentity16;
    skin.bindPoses.reserve(joints.size() * 16);
    for (size_t j = 0; j < joints.size(); ++j) {
        skin.jointIds.push_back("#" + jointIds[j]);
        double p[3];
        bundlePosition(joints[j], p);
        const Matrix16 inverse = translation(-p[0], -p[1], -p[2]);
        skin.bindPoses.insert(skin.bindPoses.end(), inverse.begin(), inverse.end());
    }
    return skin;
}

void addBlendElements(const std::vector<convert::VertexSkin>& skin, GpbMesh& mesh) {
    mesh.blend.resize(skin.size());
    for (size_t i = 0; i < skin.size(); ++i)
        for (int k = 0; k < 4; ++k) {
            // Weights fill slots 0 to 3 and joint indices, as floats, slots 4 to 7, matching the
            // order of the two elements appended below.
            mesh.blend[i][size_t(k)] = skin[i].weights[k];
            mesh.blend[i][size_t(4 + k)] = static_cast<float>(skin[i].joints[k]);
        }
    mesh.vertexElements.push_back({kUsageBlendWeights, 4});
    mesh.vertexElements.push_back({kUsageBlendIndices, 4});
}

std::vector<std::string> skinnedMaterialNames(const std::vector<std::string>& names) {
    // Seeded with all the names, later ones included: for "a" and "a_skinned" the results are
    // "a_skinned_2" and "a_skinned_skinned".
    std::unordered_set<std::string> taken(names.begin(), names.end());
    std::vector<std::string> out;
    out.reserve(names.size());
    for (const std::string& name : names) {
        std::string candidate = name + "_skinned";
        for (unsigned n = 2; taken.count(candidate); ++n) candidate = name + "_skinned_" + std::to_string(n);
        taken.insert(candidate);
        out.push_back(std::move(candidate));
    }
    return out;
}

} // namespace gpb
