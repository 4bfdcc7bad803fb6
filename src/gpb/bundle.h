// The in-memory content of one gameplay bundle (.gpb 1.2) as we write it. Records refer to each
// other by id strings only (exact, case-sensitive comparison); strings are UTF-8.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/material_shading.h"
#include "mqo/document.h"

namespace gpb {

using mqo::ColorRgba;
using mqo::Vec3d;

// Receives the lines of a bundle's listing (one call per line, no line end). Problems found while
// building and writing go into an io::Diagnostics list instead. May be empty.
using PrintLine = std::function<void(std::string_view)>;

enum GpbObjectType : uint32_t {
    kTypeScene = 1,
    kTypeNode = 2,
    kTypeAnimationSet = 3,
    kTypeMesh = 34,
    kTypeFont = 128,
};

enum : uint32_t {
    kUsagePosition = 1,
    kUsageNormal = 2,
    kUsageBlendWeights = 6,
    kUsageBlendIndices = 7,
    kUsageTexcoord0 = 8,
    kPrimitiveTriangles = 4,
    kIndexFormat8 = 0x1401,
    kIndexFormat16 = 0x1403,
    kIndexFormat32 = 0x1405,
};

// Header shared by every object of the reference table. The positions are filled by the writer
// and mean nothing outside one run of it.
struct GpbObject {
    std::string id;
    uint32_t type = 0;
    uint32_t objectPosition = 0;
    uint32_t slotPosition = 0;
};

using Matrix16 = std::array<float, 16>;
constexpr Matrix16 kIdentity16 = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The skin of a node whose mesh is bound to joints, as bundles from other tools carry it.
struct GpbSkin {
    Matrix16 bindShape = kIdentity16;
    std::vector<std::string> jointIds; // as written: "#" + node id
    std::vector<float> bindPoses;      // 16 per joint
};

struct GpbNode : GpbObject {
    uint32_t nodeType = 1; // 1 = node, 2 = joint
    Matrix16 transform = kIdentity16;
    std::string parentId;
    std::vector<std::string> childIds;
    uint8_t camera = 0;
    uint8_t light = 0;
    std::string meshRef; // "" = no model, else "#" + mesh id
    uint8_t hasSkin = 0;
    std::vector<std::string> materialIds; // one per mesh part; written only with a meshRef
    // The node's material list is the bundle's meshMaterialIds, not materialIds (which stays
    // empty): a built bundle names every material on every mesh node, and one shared list keeps
    // objects x materials names out of memory. Read materialIdsOf, not materialIds.
    bool sharesMaterialIds = false;
    GpbSkin skin; // written with hasSkin
};

struct GpbVertexElement {
    uint32_t usage = 0;
    uint32_t size = 0; // number of float32 values
};

struct GpbMeshPart {
    uint32_t primitiveType = kPrimitiveTriangles;
    uint32_t indexFormat = kIndexFormat16; // kIndexFormat32 for meshes beyond 65,536 vertices
    std::vector<uint32_t> indices;
    // Empty triangle lists of the mesh's emptyPartFormat the file lists just before this part: the
    // builder keeps records only for parts with indices. A part read from a file has none.
    uint32_t emptyPartsBefore = 0;
};

// position x y z, normal x y z, u v: float32, the precision the file stores, so a big model's
// records take half the memory double would.
using GpbVertex = std::array<float, 8>;
static_assert(sizeof(GpbVertex) == 32);

struct GpbMesh : GpbObject {
    std::vector<GpbVertexElement> vertexElements;
    std::vector<GpbVertex> vertices;
    // Vertices of any other layout, as read from a file: the element sizes added up per vertex,
    // vertex after vertex. Empty when `vertices` holds them (position 3, normal 3, texcoord 2).
    std::vector<float> vertexValues;
    // A skinned mesh's blend weights (four) then blend indices (four) per vertex, written after
    // each vertex's eight values; empty for a mesh without a skin.
    std::vector<std::array<float, 8>> blend;
    Vec3d boundsMin;
    Vec3d boundsMax;
    Vec3d boundsCenter;
    double radiusSquared = 0.0; // the writer writes its square root
    std::vector<GpbMeshPart> parts;
    // Parts the file lists after `parts`, all empty triangle lists with emptyPartFormat. The
    // builder leaves the empty parts after the last one with indices to these, and the ones between
    // to each part's emptyPartsBefore (a bundle of many materials and many objects would hold
    // millions of them); a mesh read from a file has none.
    uint32_t emptyPartsAfter = 0;
    uint32_t emptyPartFormat = kIndexFormat16;
};

struct GpbMaterial {
    std::string name;
    ColorRgba diffuse;
    double specularExponent = 0.0;
    ColorRgba ambient;
    std::string textureName; // "" = untextured
    // The sampler path the .material names, exactly; "" = the file name part of textureName. Set
    // when the texture was checked to be usable from where the .material is written.
    std::string texturePath;
    // How the lit .material draws it (the modeller's shader type, colour and the document's light).
    convert::MaterialShading shading;
};

struct GpbScene : GpbObject {
    std::vector<std::string> childIds;
    std::string activeCameraId;
    std::array<double, 3> ambientColor{0.0, 0.0, 0.0};
};

struct GpbKey {
    int32_t timeMs = 0;
    std::array<double, 7> values{};
    // Values 8 to 10 of a key that holds ten (scale, rotation and translation, attribute 17),
    // read from bundles of other tools; the writer writes seven per key.
    std::array<double, 3> extra{};
};

struct GpbChannel {
    std::string targetId;
    uint32_t targetAttribute = 16;
    std::vector<GpbKey> keys;
    std::vector<uint32_t> interpolations;
    // Values the file holds for the channel; the reader sets it, the writer writes 7 per key.
    uint32_t valueCount = 0;
};

struct GpbAnimation {
    std::string id;
    std::vector<GpbChannel> channels;
};

struct GpbAnimationSet : GpbObject {
    std::vector<GpbAnimation> list;
};

struct GpbBundle {
    std::vector<GpbMaterial> materials;
    std::vector<GpbMesh> meshes;
    std::vector<GpbNode> nodes;               // "__MESH__" first, then one per part
    std::vector<std::string> meshMaterialIds; // the list of every node with sharesMaterialIds
    GpbScene scene;
    GpbAnimationSet animations; // written only when it holds an animation
    // The .material has the classic blocks of earlier releases instead of lit ones.
    bool classicMaterials = false;
    // The joints of the skinned nodes' skins; then the .material also holds each material's
    // skinning variant, which those nodes name (see skinnedMaterialNames). 0: no skinned node.
    uint32_t skinJoints = 0;
};

// The first node whose id equals id exactly, or nullptr.
const GpbNode* findNode(const GpbBundle& bundle, std::string_view id);
GpbNode* findNode(GpbBundle& bundle, std::string_view id);

// The material ids of node (one per mesh part), whether it holds them or shares the bundle's.
const std::vector<std::string>& materialIdsOf(const GpbBundle& bundle, const GpbNode& node);

} // namespace gpb
