#include "gpb/bundle_builder.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "gpb/animation_description.h"
#include "gpb/material_names.h"
#include "gpb/skin_builder.h"
#include "io/huge_pages.h"

namespace gpb {

namespace {

const char* const kRootId = "__MESH__";
const char* const kSceneId = "__SCENE__";
const char* const kAnimationsId = "__Animations__";
constexpr size_t kMaxShortIndexVertices = 65536;
// The writer cuts strings after 4092 bytes; the mesh reference "#" + id + "_Mesh" must stay whole
// so that it still names the mesh.
constexpr size_t kMaxNodeIdBytes = 4092 - 6;

double length(const Vec3d& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// The first n bytes of text, cut back to a whole UTF-8 character.
std::string leadingBytes(const std::string& text, size_t n) {
    if (text.size() <= n) return text;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return text.substr(0, n);
}

// The first free id for a part, see the header. The writer ends strings at a NUL, so the name
// does too; a very long name is shortened so that the file keeps every id whole.
// nextSuffix remembers per name the suffix to try first: ids are only ever added to taken, so
// every smaller suffix is still taken, and thousands of parts with one name cost no more than
// thousands of different names.
std::string uniqueNodeId(const std::string& name, const std::unordered_set<std::string>& taken,
                         std::unordered_map<std::string, unsigned>& nextSuffix) {
    std::string base = name.substr(0, name.find('\0'));
    if (base.empty()) base = "object";
    auto free = [&](const std::string& id) { return !taken.count(id) && !taken.count(id + "_Mesh"); };
    std::string id = leadingBytes(base, kMaxNodeIdBytes);
    if (free(id)) return id;
    unsigned& next = nextSuffix.try_emplace(base, 2u).first->second;
    for (unsigned& n = next;; ++n) {
        std::string suffix(1, '_'); // appended, not "_" + ...: GCC 12 warns falsely on that form
        suffix += std::to_string(n);
        id = leadingBytes(base, kMaxNodeIdBytes - suffix.size()) + suffix;
        if (free(id)) return id;
    }
}

// classicNormals: the normals' z as earlier releases wrote it, not turned back with the positions'
// (which mirrors them: the lit output needs them right, the classic one is kept as it was).
void buildMesh(const convert::ConvertedPart& part, size_t materialCount, bool classicNormals, GpbMesh& mesh) {
    mesh.type = kTypeMesh;
    mesh.boundsMin = {9999999.0, 9999999.0, 9999999.0};
    mesh.boundsMax = {-9999999.0, -9999999.0, -9999999.0};
    io::reserveLarge(mesh.vertices, part.mesh.vertices.size());
    for (const convert::PartVertex& pv : part.mesh.vertices) {
        // Negating z is exact; v is rounded once from the double, as it always was.
        const float normalZ = classicNormals ? pv.normal.z : -pv.normal.z;
        const GpbVertex v = {
            pv.position.x, pv.position.y, -pv.position.z, pv.normal.x,
            pv.normal.y,   normalZ,       pv.texcoord.x,  static_cast<float>(1.0 - double(pv.texcoord.y))};
        mesh.vertices.push_back(v);
        double* lo[3] = {&mesh.boundsMin.x, &mesh.boundsMin.y, &mesh.boundsMin.z};
        double* hi[3] = {&mesh.boundsMax.x, &mesh.boundsMax.y, &mesh.boundsMax.z};
        for (int axis = 0; axis < 3; ++axis) {
            const double c = v[axis];
            if (c < *lo[axis]) *lo[axis] = c;
            if (c > *hi[axis]) *hi[axis] = c;
        }
    }
    uint32_t format = mesh.vertices.size() > kMaxShortIndexVertices ? kIndexFormat32 : kIndexFormat16;
    // One part per material in the file; the records hold only the ones with indices, and count
    // the empty ones before and after them.
    mesh.emptyPartFormat = format;
    size_t next = 0; // the material the next record's part is for
    for (const convert::MaterialGroup& group : part.materialGroups) {
        if (group.indices.empty() || group.material < 0 || size_t(group.material) >= materialCount) continue;
        GpbMeshPart& p = mesh.parts.emplace_back();
        p.primitiveType = kPrimitiveTriangles;
        p.indexFormat = format;
        p.emptyPartsBefore = static_cast<uint32_t>(size_t(group.material) - next);
        io::reserveLarge(p.indices, group.indices.size());
        p.indices.assign(group.indices.rbegin(), group.indices.rend());
        next = size_t(group.material) + 1;
    }
    mesh.emptyPartsAfter = static_cast<uint32_t>(materialCount - next);
    Vec3d s{mesh.boundsMin.x + mesh.boundsMax.x, mesh.boundsMin.y + mesh.boundsMax.y,
            mesh.boundsMin.z + mesh.boundsMax.z};
    double len = length(s);
    if (len == 0.0) {
        mesh.boundsCenter = {0.0, 0.0, 0.0};
    } else {
        double k = (0.5 * len) / len;
        mesh.boundsCenter = {s.x * k, s.y * k, s.z * k};
    }
    mesh.radiusSquared = 0.0;
    for (const GpbVertex& v : mesh.vertices) {
        double dx = double(v[0]) - mesh.boundsCenter.x, dy = double(v[1]) - mesh.boundsCenter.y,
               dz = double(v[2]) - mesh.boundsCenter.z;
        double d = dx * dx + dy * dy + dz * dz;
        if (d > mesh.radiusSquared) mesh.radiusSquared = d;
    }
    mesh.vertexElements = {{kUsagePosition, 3}, {kUsageNormal, 3}, {kUsageTexcoord0, 2}};
}

// Why a part's id is not its name, or "" when it is.
void reportId(const std::string& name, const std::string& id, io::Diagnostics& diagnostics) {
    if (id == name) return;
    io::Diagnostic entry;
    entry.subject = id;
    entry.object = name.substr(0, name.find('\0'));
    const std::string cut = leadingBytes(entry.object, kMaxNodeIdBytes);
    if (name.empty()) {
        entry.kind = io::kind::kIdRenamed;
        entry.text = "an object without a name gets the id " + id;
    } else if (cut != name && id.compare(0, cut.size(), cut) == 0) {
        entry.kind = io::kind::kIdCut;
        entry.text = name.find('\0') != std::string::npos
                         ? "the object's id ends where its name has a NUL character"
                         : "the object's name is longer than an id can be; its id keeps the first " +
                               std::to_string(cut.size()) + " bytes";
        if (id.size() > cut.size()) entry.text += ", then " + id.substr(cut.size());
    } else {
        entry.kind = io::kind::kIdRenamed;
        entry.text = "the name is already taken; the object's id is " + id;
    }
    if (entry.object.size() > 80) entry.object = leadingBytes(entry.object, 80) + "...";
    diagnostics.add(std::move(entry));
}

// The joint nodes after the parts, each under its parent joint, the roots in the scene; the
// skinned parts' nodes get their skins. Joints are ids like parts' (after them, so a part keeps
// its name): a bone named like a part gets "_2".
void addJoints(const convert::ConvertedModel& model, GpbBundle& bundle,
               std::unordered_set<std::string>& taken, std::unordered_map<std::string, unsigned>& nextSuffix,
               io::Diagnostics* diagnostics) {
    const size_t first = bundle.nodes.size();
    std::vector<std::string> ids;
    ids.reserve(model.joints.size());
    for (size_t j = 0; j < model.joints.size(); ++j) {
        const convert::ConvertedJoint& joint = model.joints[j];
        GpbNode node;
        node.id = uniqueNodeId(joint.name, taken, nextSuffix);
        if (diagnostics) reportId(joint.name, node.id, *diagnostics);
        taken.insert(node.id);
        node.type = kTypeNode;
        node.nodeType = 2;
        node.transform = jointTransform(model.joints, j);
        if (joint.parent >= 0) {
            GpbNode& parent = bundle.nodes[first + size_t(joint.parent)];
            node.parentId = parent.id;
            parent.childIds.push_back(node.id);
        } else {
            bundle.scene.childIds.push_back(node.id);
        }
        ids.push_back(node.id);
        bundle.nodes.push_back(std::move(node));
    }
    const GpbSkin skin = meshSkin(model.joints, ids);
    for (size_t i = 1; i < first; ++i)
        if (bundle.nodes[i].hasSkin) bundle.nodes[i].skin = skin;
    if (diagnostics && model.joints.size() > kMaxShaderJoints) {
        io::Diagnostic entry;
        entry.kind = io::kind::kSkinJointLimit;
        entry.count = model.joints.size();
        entry.text = "the rig has " + std::to_string(model.joints.size()) +
                     " bones; the engine's shaders are sure of " + std::to_string(kMaxShaderJoints) +
                     " only, so a device may fail to draw the skinned parts";
        diagnostics->add(std::move(entry));
    }
}

// Skinned parts draw with the skinning variant of each material (written by the .material).
void useSkinnedMaterials(const convert::ConvertedModel& model, GpbBundle& bundle) {
    const std::vector<std::string> skinned = skinnedMaterialNames(bundle.meshMaterialIds);
    for (GpbNode& node : bundle.nodes)
        if (node.hasSkin) {
            node.sharesMaterialIds = false;
            node.materialIds = skinned;
            bundle.skinJoints = static_cast<uint32_t>(model.joints.size());
        }
}

} // namespace

namespace {

// consumed: the model whose meshes are freed as they become the bundle's, or null.
bool buildInto(const convert::ConvertedModel& model, GpbBundle& bundle, const BuildOptions& options,
               io::Diagnostics* diagnostics, convert::ConvertedModel* consumed) {
    const bool useAnimations = options.animations;
    bundle.classicMaterials = options.classicMaterials;

    GpbNode root;
    root.id = kRootId;
    root.type = kTypeNode;
    bundle.nodes.reserve(model.parts.size() + 1);
    bundle.nodes.push_back(root);
    bundle.scene.id = kSceneId;
    bundle.scene.type = kTypeScene;
    bundle.scene.childIds = {kRootId};
    bundle.animations.id = kAnimationsId;
    bundle.animations.type = kTypeAnimationSet;

    // The names the engine looks materials up by, the same in the bundle and the .material.
    std::vector<std::string> names;
    names.reserve(model.materials.size());
    for (const convert::ConvertedMaterial& m : model.materials) names.push_back(m.name);
    bundle.meshMaterialIds = usableMaterialNames(names, diagnostics);
    const std::vector<std::string>& materialNames = bundle.meshMaterialIds;

    std::unordered_set<std::string> taken = {kRootId, kSceneId, kAnimationsId};
    std::unordered_map<std::string, unsigned> nextSuffix;
    bundle.meshes.reserve(model.parts.size());
    for (size_t i = 0; i < model.parts.size(); ++i) {
        const convert::ConvertedPart& part = model.parts[i];
        GpbNode node;
        node.id = uniqueNodeId(part.name, taken, nextSuffix);
        if (diagnostics) reportId(part.name, node.id, *diagnostics);
        node.type = kTypeNode;
        taken.insert(node.id);
        if (!part.mesh.vertices.empty()) {
            GpbMesh mesh;
            mesh.id = node.id + "_Mesh";
            taken.insert(mesh.id);
            node.meshRef = "#" + mesh.id;
            node.sharesMaterialIds = true;
            buildMesh(part, model.materials.size(), bundle.classicMaterials, mesh);
            if (!part.skin.empty() && part.skin.size() == part.mesh.vertices.size()) {
                addBlendElements(part.skin, mesh);
                node.hasSkin = 1; // its joints are named below, once every part has its id
            }
            if (diagnostics && model.materials.size() > 0 && mesh.vertices.size() > kMaxShortIndexVertices) {
                io::Diagnostic entry;
                entry.kind = io::kind::kIndices32;
                entry.severity = io::Severity::info;
                entry.object = part.name;
                entry.text = "a mesh with " + std::to_string(mesh.vertices.size()) +
                             " vertices uses 32-bit indices (OpenGL ES 2.0 devices need "
                             "GL_OES_element_index_uint)";
                diagnostics->add(std::move(entry));
            }
            bundle.meshes.push_back(std::move(mesh));
            if (consumed) {
                convert::ConvertedPart& used = consumed->parts[i];
                used.mesh = convert::PartMesh();
                std::vector<convert::VertexSkin>().swap(used.skin);
                std::vector<convert::MaterialGroup>().swap(used.materialGroups); // = {} would keep the memory
                if (i < consumed->meshes.size()) consumed->meshes[i].reset();
            }
        }
        bundle.nodes.push_back(std::move(node));
    }
    for (size_t i = 1; i < bundle.nodes.size(); ++i) {
        bundle.nodes[i].parentId = kRootId;
        bundle.nodes[0].childIds.push_back(bundle.nodes[i].id);
    }
    if (!model.joints.empty()) {
        addJoints(model, bundle, taken, nextSuffix, diagnostics);
        useSkinnedMaterials(model, bundle);
    }
    for (size_t i = 0; i < model.materials.size(); ++i) {
        const convert::ConvertedMaterial& m = model.materials[i];
        GpbMaterial material;
        material.name = materialNames[i];
        material.diffuse = m.diffuse;
        material.ambient = m.ambient;
        material.textureName = m.textureName;
        material.specularExponent = double(m.power);
        material.shading = convert::materialShading(m, model.lighting);
        bundle.materials.push_back(std::move(material));
    }
    if (useAnimations)
        readAnimationFile(animationPathFor(model.sourcePath), bundle.nodes, bundle.animations, diagnostics);
    return true;
}

} // namespace

bool buildBundle(const convert::ConvertedModel& model, GpbBundle& bundle, const BuildOptions& options,
                 io::Diagnostics* diagnostics) {
    return buildInto(model, bundle, options, diagnostics, nullptr);
}

bool buildBundle(convert::ConvertedModel&& model, GpbBundle& bundle, const BuildOptions& options,
                 io::Diagnostics* diagnostics) {
    return buildInto(model, bundle, options, diagnostics, &model);
}

} // namespace gpb
