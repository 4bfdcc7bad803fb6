#pragma once
// An opened .gpb shown in the preview as the engine would show it: every node that has a mesh is
// drawn with its world transform, each mesh part with the material its node names, taken from the
// .material beside the bundle (diffuse colour, or diffuse texture found as the engine finds it),
// and a neutral grey where there is none. The bundle's right-handed space is mirrored in z into
// the preview's left-handed one, as the conversion does for documents.
#include "convert/converted_model.h"
#include "gpb/animation_pose.h"
#include "gpb/bundle_reader.h"
#include "gpb/material_read.h"
#include "view/orbit_camera.h"
#include "view/renderer3d.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace app {

struct ShownMaterial {
    view::ColorF color{0.7f, 0.7f, 0.7f, 1.0f};
    // As the engine's unlit stock shaders draw the block: the texture alone when it has one,
    // otherwise u_diffuseColor with its alpha (the preview's engine view).
    view::ColorF engineColor{0.7f, 0.7f, 0.7f, 1.0f};
    // The lights the block's pass compiles with (none for an unlit pass), for the engine view.
    view::EngineLight engineLight;
    convert::TextureHandle texture; // white when the material has no texture (or it was not found)
};

struct BundleScene {
    std::string path, materialPath;
    bool materialFileFound = false;
    std::string materialFileProblem; // why the .material beside it was not read, "" when there is none
    gpb::GpbBundle bundle;
    gpb::BundleLoad load;
    std::vector<gpb::ReadMaterial> materials; // of the .material file, in file order
    std::vector<std::string> textureProblems; // one line per texture that was not found
    std::vector<convert::MeshHandle> meshes;  // per bundle mesh, in the preview's space
    // Per bundle mesh, per mesh part: (start, count) in the mesh's triangle index list.
    std::vector<std::vector<std::pair<uint32_t, uint32_t>>> partRanges;
    std::vector<std::vector<ShownMaterial>> nodeMaterials; // per node, per mesh part
    std::vector<gpb::NodePose> restPoses;                  // per node, from its transform
    std::vector<gpb::Matrix16> world;                      // per node, current pose
    // Per node: a skinned node's mesh moved by its joints in the current pose; null for every
    // other node (its mesh is drawn as it is).
    std::vector<convert::MeshHandle> posed;
    convert::TextureHandle white; // for the highlight
};

// The render mesh of a bundle mesh: positions and normals mirrored in z, texture v turned back,
// triangle corners in reverse order (the mirror turns the winding round),
// every part that draws triangles (lists and strips) as a range of one triangle list. Triangles
// with an index beyond the vertices are left out (the GPU would read outside the buffer).
convert::MeshHandle renderMeshOf(const gpb::GpbMesh& mesh,
                                 std::vector<std::pair<uint32_t, uint32_t>>& ranges);

// Reads the bundle at path once: its listing lines go to listing, its records and everything
// needed to draw them into the scene returned. loadTexture decodes a resolved path (nullptr:
// white). nullptr, with reason set, only when the file cannot be read; otherwise what could not be
// read stays out, and scene.load says why.
std::unique_ptr<BundleScene> openBundleScene(const std::string& path,
                                             const convert::TextureLoader& loadTexture,
                                             std::vector<std::string>& listing, std::string& reason);

// Recomputes the world matrices from the rest poses, with animation (if any) at timeMs, and moves
// each skinned node's mesh by its joints as the engine's skinning shaders do.
void poseBundleScene(BundleScene& scene, const gpb::GpbAnimation* animation, double timeMs);

// A file matrix (column by column, right-handed) as a preview matrix (row vectors, left-handed).
view::Mat4 previewMatrix(const gpb::Matrix16& m);
// The turntable's rotation about y by angle radians.
view::Mat4 spinMatrix(double angle);

// Draws every node with a mesh; the node highlighted (index, or -1) is tinted yellow and gets a
// wireframe overlay. With the renderer shading flat (the engine view), each part has its
// material's engineColor.
void drawBundleScene(view::Renderer3D& renderer, const BundleScene& scene, double spinAngle, int highlighted);

// Draws a converted model's parts with the given world matrices (one per part) instead of their
// rest poses, materials and textures as the normal preview draws them (engineDrawColor in the
// engine view).
// posedMeshes, when given, holds per part a mesh to draw instead of the part's own (null: its own).
void drawModelPosed(view::Renderer3D& renderer, const convert::ConvertedModel& model,
                    const std::vector<view::Mat4>& partMatrices,
                    const std::vector<convert::MeshHandle>* posedMeshes = nullptr);

// The box everything drawn occupies in the current pose, in preview space (for framing and clip
// planes); with subject, only what the first top-level node with something to draw holds (a
// game scene's first object is usually what it is about: the ship rather than the whole level).
view::Bounds3 bundleSceneBounds(const BundleScene& scene, bool subject = false);

} // namespace app
