#include "app/status_line.h"

#include "app/ui_text.h"

namespace app {

std::string statusTitle(std::span<const convert::ConvertedModel> models) {
    std::string title = kWindowTitle;
    if (models.empty()) return title;
    const convert::ConvertedModel& m = models.front();
    size_t vertices = 0, triangles = 0;
    for (const convert::MeshHandle& mesh : m.meshes) {
        if (!mesh) continue;
        vertices += mesh->vertices.size();
        triangles += mesh->indices.size() / 3;
    }
    const std::string name = m.sourcePath.substr(m.sourcePath.find_last_of('/') + 1);
    title += " - " + name + ": " + std::to_string(m.parts.size()) + " objects, " + std::to_string(vertices) +
             " vertices, " + std::to_string(triangles) + " triangles, " + std::to_string(m.materials.size()) +
             " materials";
    return title;
}

} // namespace app
