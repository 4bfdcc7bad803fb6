/*
 * Thins a model by merging vertices that share a grid cell and draws the thinned copy in place of
 * the full one. buildPreviewLod turns the triangle budget into a share to keep, and clusterPart
 * applies that share to one part at a time, giving a mesh and one index range per material group.
 * drawModelsCoarse matches meshes and ranges to the model's parts and groups by position alone, so
 * a copy fits only the model it was built from. Models without a copy are drawn in full by
 * view::drawModels.
 */
#include "app/preview_lod.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace app {

namespace {

// Counts whole index triples; one or two left over at the end of a group are ignored, as they are
// by the loop in clusterPart.
size_t triangleCount(const convert::ConvertedModel& model) {
    size_t n = 0;
    for (const convert::ConvertedPart& part : model.parts)
        for (const convert::MaterialGroup& group : part.materialGroups) n += group.indices.size() / 3;
    return n;
}

// One part: every vertex moves to the first vertex of its grid cell; triangles that collapse
// are dropped.
void clusterPart(const convert::ConvertedPart& part, double keep, convert::MeshData& out,
                 std::vector<std::pair<uint32_t, uint32_t>>& ranges) {
    const std::vector<convert::PartVertex>& vertices = part.mesh.vertices;
    // Done before the early return, so that even a part without vertices has an entry for each
    // material group.
    ranges.assign(part.materialGroups.size(), {0, 0});
    if (vertices.empty()) return;
    convert::Vec3f lo = vertices[0].position, hi = lo;
    for (const convert::PartVertex& v : vertices) {
        lo = {std::min(lo.x, v.position.x), std::min(lo.y, v.position.y), std::min(lo.z, v.position.z)};
        hi = {std::max(hi.x, v.position.x), std::max(hi.y, v.position.y), std::max(hi.z, v.position.z)};
    }
    size_t triangles = 0;
    for (const convert::MaterialGroup& group : part.materialGroups) triangles += group.indices.size() / 3;
    // A surface of g x g cells keeps about 2 g^2 triangles.
    const double cells = std::clamp(std::sqrt(double(triangles) * keep / 2.0), 2.0, 1024.0);
    // The tiny lower bound keeps the division below from dividing by zero when all vertices lie on
    // one point.
    const float extent = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z, 1e-20f});
    // One scale for all three axes makes the cells cubes, with the longest side of the box cut
    // into the full number. 20000 triangles and a keep of 0.1 give sqrt(1000), about 31.6 cells
    // along that side.
    const float scale = float(cells) / extent;
    auto cellOf = [&](const convert::Vec3f& p) {
        // Cell numbers run from 0 to at most 1024, because cells is clamped to that, so base 1025
        // gives each cell its own key: cell (1, 2, 3) becomes (1 * 1025 + 2) * 1025 + 3 = 1052678.
        // The min holds a vertex on the far face inside the range if rounding carries it over.
        auto axis = [&](float v, float l) { return uint64_t(std::min(float(cells), (v - l) * scale)); };
        return (axis(p.x, lo.x) * 1025 + axis(p.y, lo.y)) * 1025 + axis(p.z, lo.z);
    };
    std::unordered_map<uint64_t, uint32_t> cellVertex;
    cellVertex.reserve(size_t(cells * cells * 4));
    std::vector<uint32_t> remap(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
        // The index offered is the size before the push, which is the place the vertex takes if
        // its cell is new. For an occupied cell the earlier vertex's index comes back, and this
        // vertex is dropped with everything it carries.
        auto [it, added] =
            cellVertex.try_emplace(cellOf(vertices[i].position), uint32_t(out.vertices.size()));
        if (added) out.vertices.push_back(vertices[i]);
        remap[i] = it->second;
    }
    for (size_t m = 0; m < part.materialGroups.size(); ++m) {
        const std::vector<uint32_t>& indices = part.materialGroups[m].indices;
        // Groups are appended one after another to the same index list, so each owns a contiguous
        // run. A group whose triangles all collapse gets a count of 0, which drawing skips.
        const uint32_t start = uint32_t(out.indices.size());
        for (size_t t = 0; t + 2 < indices.size(); t += 3) {
            // An index beyond the vertex list would read past the end of remap, so its triangle is
            // left out.
            if (indices[t] >= remap.size() || indices[t + 1] >= remap.size() ||
                indices[t + 2] >= remap.size())
                continue;
            const uint32_t a = remap[indices[t]], b = remap[indices[t + 1]], c = remap[indices[t + 2]];
            if (a == b || b == c || a == c) continue;
            out.indices.insert(out.indices.end(), {a, b, c});
        }
        ranges[m] = {start, uint32_t(out.indices.size()) - start};
    }
}

} // namespace

PreviewLod buildPreviewLod(const convert::ConvertedModel& model, size_t maxTriangles) {
    PreviewLod lod;
    const size_t total = triangleCount(model);
    // Past this line total is above zero, so the division below is defined.
    if (total <= maxTriangles) return lod;
    double keep = double(maxTriangles) / double(total);
    // The grid keeps about as many triangles as the surface covers cells, which the part's box
    // only estimates (a curved band covers more cells than a flat sheet of the same box): one more
    // pass with the share corrected when the first kept too many.
    for (int pass = 0; pass < 2; ++pass) {
        // The second pass starts from nothing; otherwise its meshes would be added behind those of
        // the first.
        lod = {};
        lod.ranges.resize(model.parts.size());
        size_t kept = 0;
        for (size_t i = 0; i < model.parts.size(); ++i) {
            auto mesh = std::make_shared<convert::MeshData>();
            clusterPart(model.parts[i], keep, *mesh, lod.ranges[i]);
            kept += mesh->indices.size() / 3;
            // Appended even when the mesh came out empty, so that meshes[i] stays the copy of
            // parts[i].
            lod.meshes.push_back(std::move(mesh));
        }
        // Up to a quarter over the budget is accepted: for 100000 triangles, 125000 pass. With
        // 200000 kept, the share is halved for the second pass, whose result is returned whatever
        // its count.
        if (kept * 4 <= maxTriangles * 5) break;
        keep *= double(maxTriangles) / double(kept);
    }
    return lod;
}

void drawModelsCoarse(view::Renderer3D& renderer, std::span<const convert::ConvertedModel> models,
                      std::span<const convert::PreviewModel> previews, std::span<const PreviewLod> lods) {
    for (const convert::PreviewModel& preview : previews) {
        if (!preview.model || *preview.model < 0 || size_t(*preview.model) >= models.size()) continue;
        const size_t index = size_t(*preview.model);
        const convert::ConvertedModel& model = models[index];
        // The span of one draws just this preview, so coarse and full models can be mixed in one
        // frame.
        if (index >= lods.size() || lods[index].empty()) {
            view::drawModels(renderer, models, std::span(&preview, 1));
            continue;
        }
        const PreviewLod& lod = lods[index];
        for (size_t i = 0; i < preview.nodes.size() && i < lod.meshes.size() && i < model.parts.size(); ++i) {
            const convert::MeshData& mesh = *lod.meshes[i];
            if (mesh.vertices.empty() || mesh.indices.empty()) continue;
            const view::Mat4 world = view::toRendererMatrix(convert::nodeDrawMatrix(preview.nodes[i]));
            const std::vector<convert::MaterialGroup>& groups = model.parts[i].materialGroups;
            for (size_t g = 0; g < groups.size() && g < lod.ranges[i].size(); ++g) {
                const auto [start, count] = lod.ranges[i][g];
                const size_t j = static_cast<size_t>(groups[g].material);
                if (count == 0 || groups[g].material < 0 || j >= model.materials.size() ||
                    j >= model.textures.size() || !model.textures[j])
                    continue;
                renderer.drawMeshRange(mesh, start, count, world, *model.textures[j],
                                       view::materialDrawColor(model.materials[j]));
            }
        }
    }
}

void drawPreviewCoarse(view::Renderer3D& renderer, const view::OrbitCamera& camera, bool showGrid,
                       std::span<const convert::ConvertedModel> models,
                       std::span<const convert::PreviewModel> previews, std::span<const PreviewLod> lods,
                       const view::Bounds3* modelBox) {
    view::applyCamera(camera, renderer, modelBox);
    if (showGrid) view::drawGrid(renderer);
    drawModelsCoarse(renderer, models, previews, lods);
}

} // namespace app
