/*
 * Builds the window title as a summary of what is shown. One overload counts converted models, the
 * other an opened bundle; each adds up its meshes, then appends the counts to the program's name.
 * No state is kept, so a changed model needs a new call.
 */
#include "app/status_line.h"

#include "app/ui_text.h"
#include "gpb/bundle_reader.h"
#include "io/path_names.h"

#include <set>

namespace app {

std::string statusTitle(std::span<const convert::ConvertedModel> models) {
    std::string title = kWindowTitle;
    if (models.empty()) return title;
    // Only the first model is counted; any others in the span leave the title unchanged.
    const convert::ConvertedModel& m = models.front();
    size_t vertices = 0, triangles = 0;
    for (const convert::MeshHandle& mesh : m.meshes) {
        if (!mesh) continue;
        vertices += mesh->vertices.size();
        triangles += mesh->indices.size() / 3;
    }
    const std::string name = io::localFileNameOf(m.sourcePath);
    title += " - " + name + ": " + std::to_string(m.parts.size()) + " objects, " + std::to_string(vertices) +
             " vertices, " + std::to_string(triangles) + " triangles, " + std::to_string(m.materials.size()) +
             " materials";
    return title;
}

std::string statusTitle(const gpb::GpbBundle& bundle, const std::string& fileName) {
    size_t vertices = 0, triangles = 0;
    for (const gpb::GpbMesh& mesh : bundle.meshes) {
        vertices += gpb::meshVertexCount(mesh);
        for (const gpb::GpbMeshPart& part : mesh.parts) {
            // A list uses three indices a triangle, a strip one more for each after the first: 6
            // indices give 2 or 4. The size check keeps the unsigned subtraction from wrapping.
            if (part.primitiveType == gpb::kPrimitiveTriangles)
                triangles += part.indices.size() / 3;
            else if (part.primitiveType == 5 && part.indices.size() >= 3) // a triangle strip
                triangles += part.indices.size() - 2;
        }
    }
    // A set, so a material that several nodes name counts once.
    std::set<std::string> materials;
    for (const gpb::GpbNode& node : bundle.nodes)
        materials.insert(node.materialIds.begin(), node.materialIds.end());
    return std::string(kWindowTitle) + " - " + fileName + ": " + std::to_string(bundle.nodes.size()) +
           " nodes, " + std::to_string(vertices) + " vertices, " + std::to_string(triangles) +
           " triangles, " + std::to_string(materials.size()) + " materials";
}

} // namespace app
