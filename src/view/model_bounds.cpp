#include "view/model_bounds.h"

#include <cmath>

namespace view {

Bounds3 modelBounds(std::span<const convert::ConvertedModel> models) {
    Bounds3 b;
    for (const convert::ConvertedModel& model : models)
        for (const convert::MeshHandle& mesh : model.meshes) {
            if (!mesh) continue;
            for (const convert::PartVertex& v : mesh->vertices) {
                const auto& p = v.position;
                // A damaged document can hold non-finite positions; they would spoil every framing.
                if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) continue;
                b.add({double(p.x), double(p.y), double(p.z)});
            }
        }
    return b;
}

} // namespace view
