/*
 * Poses a skinned mesh on the CPU. skinPalette combines the nodes' current world matrices with the
 * skin's bind data into one matrix per joint, and skinnedPositionsAndNormals blends those matrices
 * by each vertex's weights. A vertex's blend indices point into the palette, so its order must
 * stay that of skin.jointIds.
 */
#include "gpb/skin_pose.h"

#include <cmath>
#include <unordered_map>

#include "gpb/animation_pose.h"

namespace gpb {

namespace {

// Offsets and stride count floats, not bytes; -1 marks an element the mesh lacks.
struct Layout {
    int position = -1, normal = -1, weights = -1, indices = -1;
    uint32_t stride = 0;
};

Layout layoutOf(const GpbMesh& mesh) {
    Layout layout;
    uint32_t offset = 0;
    for (const GpbVertexElement& e : mesh.vertexElements) {
        if (e.usage == kUsagePosition && e.size >= 3 && layout.position < 0) layout.position = int(offset);
        if (e.usage == kUsageNormal && e.size >= 3 && layout.normal < 0) layout.normal = int(offset);
        if (e.usage == kUsageBlendWeights && e.size >= 4 && layout.weights < 0) layout.weights = int(offset);
        if (e.usage == kUsageBlendIndices && e.size >= 4 && layout.indices < 0) layout.indices = int(offset);
        offset += e.size;
    }
    layout.stride = offset;
    return layout;
}

} // namespace

std::vector<Matrix16> skinPalette(const GpbSkin& skin, const std::vector<GpbNode>& nodes,
                                  const std::vector<Matrix16>& world) {
    std::unordered_map<std::string_view, size_t> byId;
    for (size_t i = nodes.size(); i-- > 0;) byId[nodes[i].id] = i; // the first node of an id wins
    std::vector<Matrix16> palette(skin.jointIds.size(), kIdentity16);
    for (size_t j = 0; j < skin.jointIds.size(); ++j) {
        const std::string& ref = skin.jointIds[j];
        auto found = byId.find(std::string_view(ref).substr(ref.empty() || ref[0] != '#' ? 0 : 1));
        // world runs parallel to nodes. A joint without a node, world matrix or full bind pose
        // keeps the identity, so the indices of the others do not shift.
        if (found == byId.end() || found->second >= world.size() || skin.bindPoses.size() < (j + 1) * 16)
            continue;
        Matrix16 inverse;
        for (int k = 0; k < 16; ++k) inverse[size_t(k)] = skin.bindPoses[j * 16 + size_t(k)];
        // While a joint's world matrix equals its bind pose, the first two factors cancel and the
        // bind shape alone remains.
        palette[j] = multiplyTransforms(multiplyTransforms(world[found->second], inverse), skin.bindShape);
    }
    return palette;
}

// Writes six floats per vertex, position then normal; the normal stays zero when the mesh has
// none. On false, out is left empty.
bool skinnedPositionsAndNormals(const GpbMesh& mesh, const std::vector<Matrix16>& palette,
                                std::vector<float>& out) {
    out.clear();
    const Layout layout = layoutOf(mesh);
    const bool split = !mesh.blend.empty(); // as built: eight values, then the blend values apart
    if (layout.position < 0 || layout.weights < 0 || layout.indices < 0) return false;
    const size_t count =
        split ? mesh.vertices.size() : (layout.stride ? mesh.vertexValues.size() / layout.stride : 0);
    if (split && mesh.blend.size() != count) return false;
    out.assign(count * 6, 0.0f);
    for (size_t i = 0; i < count; ++i) {
        const float* v = split ? mesh.vertices[i].data() : mesh.vertexValues.data() + i * layout.stride;
        // Blend values stored apart are read from their own array, since the layout's blend
        // offsets hold only for interleaved values.
        const float* weights = split ? mesh.blend[i].data() : v + layout.weights;
        const float* indices = split ? mesh.blend[i].data() + 4 : v + layout.indices;
        const float* p = v + layout.position;
        const float* n = layout.normal >= 0 ? v + layout.normal : nullptr;
        float* o = out.data() + i * 6;
        for (int k = 0; k < 4; ++k) {
            const float w = weights[k];
            const float index = indices[k];
            // The negated test also refuses NaN, and it must come before the cast, which is
            // undefined for negative or NaN input. A skipped influence adds nothing, and the
            // remaining weights are not rescaled.
            if (w == 0.0f || !(index >= 0.0f) || size_t(index) >= palette.size()) continue;
            const Matrix16& m = palette[size_t(index)];
            for (int r = 0; r < 3; ++r) {
                // With weights of 0.5 on an identity and on a shift of 2 along x, x = 1 becomes
                // 0.5 * 1 + 0.5 * 3 = 2. Normals below leave out the translation, being
                // directions.
                o[r] += w * (m[size_t(r)] * p[0] + m[size_t(4 + r)] * p[1] + m[size_t(8 + r)] * p[2] +
                             m[size_t(12 + r)]);
                if (n)
                    o[3 + r] += w * (m[size_t(r)] * n[0] + m[size_t(4 + r)] * n[1] + m[size_t(8 + r)] * n[2]);
            }
        }
        if (n) {
            // Blending shortens normals that point apart, so the length is restored; a sum of zero
            // is left alone to avoid dividing by it.
            const float len = std::sqrt(o[3] * o[3] + o[4] * o[4] + o[5] * o[5]);
            if (len > 0.0f)
                for (int r = 3; r < 6; ++r) o[r] /= len;
        }
    }
    return true;
}

} // namespace gpb
