#include "app/status_line.h"

#include "app/ui_text.h"
#include "gpb/bundle_reader.h"
#include "io/path_names.h"

#include <set>

namespace app {

std::string statusTitle(std::span<const convert::ConvertedModel> models, const MessageCatalogue& texts) {
    std::string title = tr(texts, kWindowTitle);
    if (models.empty()) return title;
    const convert::ConvertedModel& m = models.front();
    size_t vertices = 0, triangles = 0;
    for (const convert::MeshHandle& mesh : m.meshes) {
        if (!mesh) continue;
        vertices += mesh->vertices.size();
        triangles += mesh->indices.size() / 3;
    }
    const std::string name = io::localFileNameOf(m.sourcePath);
    return trf(texts, kModelTitleFormat,
               {title, name, std::to_string(m.parts.size()), std::to_string(vertices),
                std::to_string(triangles), std::to_string(m.materials.size())});
}

std::string statusTitle(const gpb::GpbBundle& bundle, const std::string& fileName,
                        const MessageCatalogue& texts) {
    size_t vertices = 0, triangles = 0;
    for (const gpb::GpbMesh& mesh : bundle.meshes) {
        vertices += gpb::meshVertexCount(mesh);
        for (const gpb::GpbMeshPart& part : mesh.parts) {
            if (part.primitiveType == gpb::kPrimitiveTriangles)
                triangles += part.indices.size() / 3;
            else if (part.primitiveType == 5 && part.indices.size() >= 3) // a triangle strip
                triangles += part.indices.size() - 2;
        }
    }
    std::set<std::string> materials;
    for (const gpb::GpbNode& node : bundle.nodes)
        materials.insert(node.materialIds.begin(), node.materialIds.end());
    return trf(texts, kBundleTitleFormat,
               {tr(texts, kWindowTitle), fileName, std::to_string(bundle.nodes.size()),
                std::to_string(vertices), std::to_string(triangles), std::to_string(materials.size())});
}

} // namespace app
