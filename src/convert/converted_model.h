// The result of converting one Metasequoia document: materials with one texture each, and one part
// per document object with its own triangle mesh (grouped by material) and a transform node.
// Plain values; nothing points into the document. GPU-free: textures and meshes are shared CPU
// resources with a slot the renderer fills on first draw.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "io/diagnostics.h"
#include "mqo/document.h"

namespace convert {

using mqo::ColorRgba;
using mqo::Vec3d;

struct Vec2f {
    float x = 0.0f, y = 0.0f;
};

struct Vec3f {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

// Unit rotation quaternion, vector part first.
struct Quatf {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
};

// 32 bytes: the layout the renderer uploads as is.
struct PartVertex {
    Vec3f position;
    Vec3f normal;
    Vec2f texcoord;
};
static_assert(sizeof(PartVertex) == 32);

struct PartMesh {
    std::vector<PartVertex> vertices;
    std::vector<uint32_t> indices; // three per triangle
};

// The triangles of one part that use one material; they occupy mesh.indices[start, start + size).
struct MaterialGroup {
    int32_t material = 0; // index into the model's materials
    int32_t start = 0;
    std::vector<uint32_t> indices;
};

// Transform node of a part; also a node of a PreviewModel.
// Left-handed space: a document position (x, y, z) becomes (x, y, -z) times the scale.
struct PartNode {
    std::string name;
    int32_t parent = -1;   // index into parts, or -1 (then the model's root is the parent)
    Vec3d translation;     // pivot relative to the parent, converted like a vertex position
    Quatf rotation;        // relative to the parent
    Vec3d bindTranslation; // pivot in model space at rest
    Quatf bindRotation;    // rotation in model space at rest
    Quatf animRotation;    // extra rotation applied when posing
    Vec3d poseTranslation; // pivot in model space in the current pose
    Quatf poseRotation;    // rotation in model space in the current pose
};

// Up to four joints moving one mesh vertex, the largest first; the weights add up to 1 and unused
// places have weight 0.
struct VertexSkin {
    uint16_t joints[4] = {0, 0, 0, 0}; // into ConvertedModel::joints
    float weights[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

// A bone of the document's rig. Joints carry no rotation at rest: each one's axes are the model's.
struct ConvertedJoint {
    std::string name;
    int32_t parent = -1; // index into joints, parents before children; -1: a root
    Vec3d position;      // in model space at rest, converted like a vertex position
};

// A node followed by the part's mesh (positions in model space).
struct ConvertedPart : PartNode {
    PartMesh mesh;
    // One per material the part has triangles of, in the order of the model's materials: a part
    // holds nothing for the materials it does not use, however many the model has.
    std::vector<MaterialGroup> materialGroups;
    std::vector<VertexSkin> skin; // one per mesh vertex when the rig moves the part; else empty
};

struct ConvertedMaterial {
    ColorRgba ambient;  // amb_col.rgb * amb, amb_col.a
    ColorRgba diffuse;  // col.rgb * dif, col.a
    ColorRgba emissive; // col.rgb * emi, col.a
    float power = 0.0f;
    std::string name;
    std::string textureName; // tex exactly as written in the document, "" when none
    // As the document gives them, for shading as the modeller does (convert/material_shading.h).
    int32_t shader = -1;                 // 0 classic, 1 constant, 2 Lambert, 3 Phong, 4 Blinn; -1 not given
    ColorRgba color{1.0, 1.0, 1.0, 1.0}; // col
    double dif = 0.8, amb = 0.6, emi = 0.0, spc = 0.0;
};

// A directional light of the document's scene, in view space as the modeller keeps it (x right,
// y up, z towards the viewer): `direction` points from the model towards the light.
struct SceneLight {
    Vec3d direction{0.408, 0.408, 0.816};
    ColorRgba color{1.0, 1.0, 1.0, 1.0};
};

// The document's light: its directional lights (the modeller's default light when it has none)
// and the scene's ambient colour.
struct SceneLighting {
    std::vector<SceneLight> lights{SceneLight{}};
    ColorRgba ambient{0.25, 0.25, 0.25, 1.0};
};

// Decoded RGBA8 image, or the 32x32 opaque white fallback.
struct TextureImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;         // width*height*4, rows top to bottom
    std::string path;                  // file it was loaded from ("" for the fallback)
    mutable std::shared_ptr<void> gpu; // set by the renderer on first draw; its deleter frees the GL object
};

// The part's CPU mesh as the renderer uploads it.
struct MeshData {
    std::vector<PartVertex> vertices;
    std::vector<uint32_t> indices;
    mutable std::shared_ptr<void> gpu; // same idea as TextureImage::gpu
};

using TextureHandle = std::shared_ptr<const TextureImage>;
using MeshHandle = std::shared_ptr<const MeshData>;

struct ConvertedModel {
    std::vector<ConvertedMaterial> materials;
    std::vector<TextureHandle> textures; // exactly one per material, never null after conversion
    std::vector<MeshHandle> meshes;      // exactly one per part, never null after conversion
    std::vector<ConvertedPart> parts;
    std::vector<ConvertedJoint> joints; // the rig's bones; empty without one
    ConvertedPart root;                 // defaults only; the parent of every part whose parent is -1
    std::string sourcePath;
    SceneLighting lighting;

    // Empties everything (releasing this model's share of the handles) and resets root.
    void clear();
};

// What the conversion does beyond what the document says; pipeline::ModelSettings maps onto it.
// The number comes first, so that a brace list of the option words of earlier releases
// ({"cut02"}) is an error rather than a flag.
struct ConvertOptions {
    int32_t splitMode = 0;         // 0 fan from corner 0, 1 the best fan, any other projection (face_split.h)
    bool addFaceForDouble = false; // double-sided materials get reversed faces too
    bool mirror = true;            // objects with a mirror get their reflected halves (convert/mirror.h)
    bool skin = true;              // the document's rig becomes joints and skins (off: left out)
    // Off here, on in the settings' defaults: the converter alone does what earlier releases did.
    bool smoothByFacet = false;    // normals smoothed only under the object's facet angle (facet_smoothing.h)
    bool splitAroundHoles = false; // faces whose outline touches itself keep their holes open (hole_split.h)
    bool packTextures = false;     // a drive-letter texture name also looked for by its trailing folders
    bool operator==(const ConvertOptions&) const = default;
};

// Given the resolved path of an image file, decode it, or return nullptr (the white fallback is
// used then; so is an image with no pixels).
using TextureLoader = std::function<TextureHandle(const std::string& resolvedPath)>;

// What the decoded textures of one model may hold together. A texture that would take the total
// past it is left out (shown white) and reported; so are the ones after the budget is spent.
inline constexpr uint64_t kTextureBudgetBytes = uint64_t(512) << 20;

// A fresh 32x32 opaque white image with an empty path.
TextureHandle makeWhiteTexture();

// Loader for the command line and tests: decodes nothing. For an existing regular file it returns
// a 32x32 white image whose path is the resolved path; otherwise nullptr.
TextureHandle loadTexturePathOnly(const std::string& resolvedPath);

// Told after each object is converted (done of total, from any thread); returning false stops
// the conversion early.
using ConvertProgress = std::function<bool(size_t done, size_t total)>;

// Converts document into model (cleared first). scale is 10, 1 or 0.1; options: see ConvertOptions.
// loadTexture gets the resolved path of each distinct image a tex name leads to (materials naming
// the same file share one handle); an empty loader means every material gets the white fallback.
// Returns true; false only when progress asked to stop (the model is then incomplete). What was
// left out (faces, textures not found or not decoded) is added to diagnostics when given.
bool convertDocument(ConvertedModel& model, double scale, const mqo::MqoDocument& document,
                     const ConvertOptions& options, const TextureLoader& loadTexture,
                     io::Diagnostics* diagnostics = nullptr, const ConvertProgress& progress = {});

// The same for a caller that needs the document no more: each object's vertices and faces are
// freed as soon as it is converted, so the document and the model are never both whole in memory.
// The document keeps everything else (materials, names, depths) and is left to be destroyed.
bool convertDocument(ConvertedModel& model, double scale, mqo::MqoDocument&& document,
                     const ConvertOptions& options, const TextureLoader& loadTexture,
                     io::Diagnostics* diagnostics = nullptr, const ConvertProgress& progress = {});

} // namespace convert
