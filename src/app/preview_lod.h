// A coarse copy of a big model for the frames in which the view moves: vertices merged on a grid
// (vertex clustering), so a turning million-triangle model stays fluid under software OpenGL. The
// still picture always shows the full model.
#pragma once

#include "convert/converted_model.h"
#include "convert/preview_model.h"
#include "view/preview_drawing.h"

#include <span>
#include <utility>
#include <vector>

namespace app {

struct PreviewLod {
    std::vector<convert::MeshHandle> meshes; // one per part of the model (null: nothing to draw)
    // Per part, per material group of the part (see ConvertedPart::materialGroups): the start and
    // count of its triangles' indices in the part's coarse mesh.
    std::vector<std::vector<std::pair<uint32_t, uint32_t>>> ranges;
    bool empty() const { return meshes.empty(); }
};

// The coarse copy with roughly maxTriangles triangles in all, or an empty one when the model has
// no more than that already.
PreviewLod buildPreviewLod(const convert::ConvertedModel& model, size_t maxTriangles);

// drawModels with each model's coarse copy where it has one (lods[i] belongs to models[i]).
void drawModelsCoarse(view::Renderer3D& renderer, std::span<const convert::ConvertedModel> models,
                      std::span<const convert::PreviewModel> previews, std::span<const PreviewLod> lods);

// drawPreview for a frame in which the view moves: the coarse copies where there are any.
void drawPreviewCoarse(view::Renderer3D& renderer, const view::OrbitCamera& camera, bool showGrid,
                       std::span<const convert::ConvertedModel> models,
                       std::span<const convert::PreviewModel> previews, std::span<const PreviewLod> lods,
                       const view::Bounds3* modelBox);

} // namespace app
