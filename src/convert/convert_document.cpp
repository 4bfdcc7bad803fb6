#include <algorithm>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <unordered_map>

#include <sys/stat.h>

#include "convert/converted_model.h"
#include "convert/face_checks.h"
#include "convert/face_split.h"
#include "convert/facet_smoothing.h"
#include "convert/hole_split.h"
#include "convert/material_report.h"
#include "convert/mirror.h"
#include "convert/quaternion.h"
#include "convert/skin_weights.h"
#include "convert/texture_search.h"
#include "convert/vertex_normals.h"
#include "convert/vertex_overflow.h"
#include "io/huge_pages.h"
#include "io/image_header.h"
#include "io/parallel_for.h"

namespace convert {
namespace {

ColorRgba scaledColor(const ColorRgba& c, double factor) {
    return ColorRgba{c.r * factor, c.g * factor, c.b * factor, c.a};
}

bool hasPixels(const TextureHandle& image) {
    return image && image->width > 0 && image->height > 0 &&
           image->rgba.size() >= static_cast<size_t>(image->width) * static_cast<size_t>(image->height) * 4;
}

bool isRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A path for a message: doubled separators collapsed.
std::string tidyPath(std::string path) {
    for (size_t i; (i = path.find("//")) != std::string::npos;) path.erase(i, 1);
    return path;
}

void reportMissingTexture(const std::string& folder, const mqo::MqoMaterial& source, const std::string& path,
                          bool packTextures, io::Diagnostics& diagnostics) {
    io::Diagnostic entry;
    entry.material = source.name;
    entry.subject = *source.tex;
    if (isRegularFile(path)) {
        entry.kind = io::kind::kTextureUnreadable;
        // The loaders refuse what the header check refuses; that reason says more than "not decoded".
        const std::string refused = io::openImageFile(path).error;
        if (!refused.empty())
            entry.text =
                "texture " + *source.tex + " not loaded (" + path + "): " + refused + "; shown white";
        else
            entry.text = "texture " + *source.tex + " could not be decoded (" + path + "); shown white";
    } else {
        entry.kind = io::kind::kTextureNotFound;
        entry.text = "texture " + *source.tex + " not found; tried";
        const std::vector<std::string> places = texturePlacesTried(folder, *source.tex);
        for (size_t i = 0; i < places.size(); ++i) entry.text += (i ? ", " : " ") + tidyPath(places[i]);
        if (packTextures && source.tex->find(':') == 1)
            entry.text += ", and the path's trailing folders under the model's folder and the " +
                          std::to_string(kTrailingFolderLevels) + " folders above it";
        entry.text += "; the engine stops on it unless the game supplies it";
    }
    diagnostics.add(std::move(entry));
}

void reportTextureOverBudget(const mqo::MqoMaterial& source, const std::string& path, int width, int height,
                             io::Diagnostics& diagnostics) {
    io::Diagnostic entry;
    entry.kind = io::kind::kTextureOverBudget;
    entry.material = source.name;
    entry.subject = *source.tex;
    entry.text = "texture " + *source.tex + " left out (" + path + ", " + std::to_string(width) + "x" +
                 std::to_string(height) + "): the model's textures would take more than " +
                 std::to_string(kTextureBudgetBytes >> 20) + " MiB decoded; shown white";
    diagnostics.add(std::move(entry));
}

// A name from another machine's disk found in the pack around the model: where it was taken from.
void reportTextureFoundInPack(const mqo::MqoMaterial& source, const std::string& path,
                              io::Diagnostics& diagnostics) {
    io::Diagnostic entry;
    entry.kind = io::kind::kTextureFoundInPack;
    entry.severity = io::Severity::info;
    entry.material = source.name;
    entry.subject = *source.tex;
    entry.text = "texture " + *source.tex + " found at " + tidyPath(path);
    diagnostics.add(std::move(entry));
}

// A link that takes a texture out of the model's folder may be planted (a pack unpacked from an
// archive keeps its links): the file it reaches is named, as it is read and may be copied.
void reportTextureOutsideFolder(const mqo::MqoMaterial& source, const std::string& target,
                                io::Diagnostics& diagnostics) {
    io::Diagnostic entry;
    entry.kind = io::kind::kTextureOutsideFolder;
    entry.material = source.name;
    entry.subject = *source.tex;
    entry.text = "texture " + *source.tex + " is a link to " + target + ", outside the model's folder";
    diagnostics.add(std::move(entry));
}

void convertMaterials(const mqo::MqoDocument& document, const std::string& folder, bool packTextures,
                      const TextureLoader& loadTexture, ConvertedModel& model, io::Diagnostics* diagnostics) {
    TextureHandle white;
    std::unordered_map<std::string, TextureHandle> loaded; // materials sharing an image share one handle
    TextureSearchCache searched;
    searched.trailingFolders = packTextures;
    uint64_t decodedBytes = 0; // of the textures kept
    model.materials.reserve(document.materials.size());
    model.textures.reserve(document.materials.size());
    for (const mqo::MqoMaterial& source : document.materials) {
        ConvertedMaterial material;
        material.ambient = scaledColor(source.amb_col, source.amb);
        material.diffuse = scaledColor(source.col, source.dif);
        material.emissive = scaledColor(source.col, source.emi);
        material.power = static_cast<float>(source.power);
        material.name = source.name;
        material.textureName = source.tex.value_or(std::string());
        material.shader = source.shader;
        material.color = source.colClause.value_or(source.col);
        material.dif = source.dif;
        material.amb = source.amb;
        material.emi = source.emi;
        material.spc = source.spc;
        model.materials.push_back(std::move(material));

        TextureHandle texture;
        if (source.tex) {
            const std::string path = resolveTexturePath(folder, *source.tex, &searched);
            auto it = loaded.find(path);
            if (it != loaded.end()) {
                texture = it->second;
            } else {
                const bool overBudget = decodedBytes >= kTextureBudgetBytes;
                if (loadTexture && !overBudget) texture = loadTexture(path);
                if (!hasPixels(texture)) texture = nullptr;
                // The budget bounds what a model's textures hold: one that would pass it is let go.
                const uint64_t bytes = texture ? texture->rgba.size() : 0;
                int width = texture ? texture->width : 0, height = texture ? texture->height : 0;
                if (texture && decodedBytes + bytes > kTextureBudgetBytes) texture = nullptr;
                if (texture) decodedBytes += bytes;
                loaded.emplace(path, texture);
                if (diagnostics && texture && foundByTrailingFolders(folder, *source.tex, path))
                    reportTextureFoundInPack(source, path, *diagnostics);
                if (diagnostics && !source.tex->empty())
                    if (const std::string target = linkedOutsideFolder(folder, path); !target.empty())
                        reportTextureOutsideFolder(source, target, *diagnostics);
                if (!texture && diagnostics && loadTexture && !source.tex->empty()) {
                    if (overBudget || bytes > 0) {
                        if (overBudget) {
                            io::ImageFile probe = io::openImageFile(path);
                            width = int(probe.header.width);
                            height = int(probe.header.height);
                        }
                        reportTextureOverBudget(source, path, width, height, *diagnostics);
                    } else {
                        reportMissingTexture(folder, source, path, packTextures, *diagnostics);
                    }
                }
            }
        }
        if (!texture) {
            if (!white) white = makeWhiteTexture();
            texture = white;
        }
        model.textures.push_back(std::move(texture));
    }
}

// A document position in the left-handed model space, narrowed for the mesh.
inline Vec3f meshPosition(const Vec3d& p, double scale) {
    return Vec3f{static_cast<float>(p.x * scale), static_cast<float>(p.y * scale),
                 static_cast<float>(-p.z * scale)};
}

inline Vec2f meshTexcoord(const mqo::MqoFace& face, int32_t corner) {
    if (corner < static_cast<int32_t>(face.uv.size())) return Vec2f{face.uv[corner].x, face.uv[corner].y};
    return Vec2f{-0.5f, -0.5f};
}

// Reused between objects.
struct ObjectScratch {
    std::vector<Triangle> triangles;
    std::vector<uint32_t> faceTriangleStart; // faces + 1 entries into triangles
    std::vector<mqo::Vec3d> corners;
    std::vector<uint32_t> remap;
    std::vector<Vec3f> normalSums;
    // Indices per material, sized to the model's materials once and zero again after each object
    // (only the entries it used are cleared, so an object costs what it uses, not the material count).
    std::vector<size_t> groupSizes;
    std::vector<int32_t> usedMaterials; // the materials whose groupSizes entry this object set
    std::vector<int32_t> groupOf;       // per material: its group in the part being built, or -1
    size_t cornersWithUv = 0;
    SplitScratch split;
    std::vector<mqo::Vec3d> touching;                // faces whose outline touches itself
    std::vector<uint32_t> cornerStart, cornerVertex; // smoothing by the facet angle
    FacetScratch facet;
};

// Splits every face; a face naming a vertex outside the object's list gets no triangles at all.
// The same pass counts what the mesh will need (the faces are many and big, so each pass over
// them costs): the indices of every material's group and the corners with texture coordinates.
void splitObjectFaces(const mqo::MqoObject& object, int32_t mode, bool holes,
                      const std::vector<bool>& doubleSided, ObjectScratch& scratch) {
    const int64_t vertexCount = static_cast<int64_t>(object.vertices.size());
    const int32_t materialCount = static_cast<int32_t>(doubleSided.size());
    scratch.triangles.clear();
    scratch.faceTriangleStart.clear();
    scratch.faceTriangleStart.reserve(object.faces.size() + 1);
    if (scratch.groupSizes.size() != doubleSided.size()) {
        scratch.groupSizes.assign(doubleSided.size(), 0);
        scratch.groupOf.assign(doubleSided.size(), -1);
    }
    scratch.usedMaterials.clear();
    scratch.cornersWithUv = 0;
    auto split = [&](const mqo::MqoFace& face) {
        const int32_t n = static_cast<int32_t>(face.indices.size());
        bool valid = true;
        for (int32_t k = 0; k < n && valid; ++k)
            valid = face.indices[k] >= 0 && face.indices[k] < vertexCount;
        if (!valid || n < 3) return;
        if (holes && n >= 4) {
            // A face whose outline touches itself keeps its hole open, in every mode.
            scratch.corners.resize(n);
            for (int32_t k = 0; k < n; ++k) scratch.corners[k] = object.vertices[face.indices[k]];
            if (outlineTouchesItself(scratch.corners.data(), n, scratch.touching) &&
                splitTouchingPolygon(scratch.corners.data(), n, scratch.triangles))
                return;
        }
        if (n == 3 || mode == 0) {
            // Fan from corner 0; needs no geometry.
            for (int32_t j = 0; j + 2 < n; ++j) scratch.triangles.push_back(Triangle{0, j + 1, j + 2});
            return;
        }
        scratch.corners.resize(n);
        for (int32_t k = 0; k < n; ++k) scratch.corners[k] = object.vertices[face.indices[k]];
        splitPolygon(scratch.corners.data(), n, mode, scratch.triangles, scratch.split);
    };
    for (const mqo::MqoFace& face : object.faces) {
        const size_t before = scratch.triangles.size();
        scratch.faceTriangleStart.push_back(static_cast<uint32_t>(before));
        scratch.cornersWithUv += std::min(face.uv.size(), face.indices.size());
        split(face);
        const int32_t m = face.material;
        if (m >= 0 && m < materialCount && scratch.triangles.size() > before) {
            if (scratch.groupSizes[m] == 0) scratch.usedMaterials.push_back(m);
            scratch.groupSizes[m] += (scratch.triangles.size() - before) * (doubleSided[m] ? 6 : 3);
        }
    }
    scratch.faceTriangleStart.push_back(static_cast<uint32_t>(scratch.triangles.size()));
}

void buildFlatMesh(const mqo::MqoObject& object, double scale, const std::vector<bool>& doubleSided,
                   const ObjectScratch& scratch, std::vector<MaterialGroup>& groups, PartMesh& mesh) {
    const int32_t materialCount = static_cast<int32_t>(doubleSided.size());
    io::reserveLarge(mesh.vertices, scratch.triangles.size() * 3);
    for (size_t f = 0; f < object.faces.size(); ++f) {
        const mqo::MqoFace& face = object.faces[f];
        const int32_t m = face.material;
        if (m < 0 || m >= materialCount || scratch.groupOf[m] < 0) continue;
        std::vector<uint32_t>& indices = groups[scratch.groupOf[m]].indices;
        for (uint32_t t = scratch.faceTriangleStart[f]; t < scratch.faceTriangleStart[f + 1]; ++t) {
            const Triangle& tri = scratch.triangles[t];
            const uint32_t base = static_cast<uint32_t>(mesh.vertices.size());
            indices.insert(indices.end(), {base, base + 1, base + 2});
            if (doubleSided[m]) indices.insert(indices.end(), {base + 2, base + 1, base});
            PartVertex v[3];
            for (int k = 0; k < 3; ++k) {
                v[k].position = meshPosition(object.vertices[face.indices[tri[k]]], scale);
                v[k].texcoord = meshTexcoord(face, tri[k]);
            }
            // Each triangle owns its vertices, so its normals are those of the triangle alone
            // (a reversed copy shares the vertices and counts not at all).
            Vec3f sums[3];
            accumulateTriangleNormal(v[0].position, v[1].position, v[2].position, sums[0], sums[1], sums[2]);
            for (int k = 0; k < 3; ++k) {
                v[k].normal = normalizeOrZero(sums[k]);
                mesh.vertices.push_back(v[k]);
            }
        }
    }
}

void buildSmoothMesh(const mqo::MqoObject& object, double scale, bool byFacet,
                     const std::vector<bool>& doubleSided, ObjectScratch& scratch,
                     std::vector<MaterialGroup>& groups, PartMesh& mesh) {
    const int32_t materialCount = static_cast<int32_t>(doubleSided.size());
    const size_t vertexCount = object.vertices.size();
    // Room for every corner's own copy as well: address space only, the pages never used are never
    // touched, and the list never moves while it grows.
    io::reserveLarge(mesh.vertices, vertexCount + scratch.cornersWithUv);
    for (size_t i = 0; i < vertexCount; ++i)
        mesh.vertices.push_back(
            PartVertex{meshPosition(object.vertices[i], scale), Vec3f{}, Vec2f{-0.5f, -0.5f}});

    // Normals from every triangle, whatever its material: shared across all faces at a vertex, or
    // by the faces that meet under the object's facet angle.
    if (byFacet)
        smoothByFacet(object.faces, scratch.triangles, scratch.faceTriangleStart, object.facet, mesh.vertices,
                      scratch.cornerStart, scratch.cornerVertex, scratch.facet);
    scratch.normalSums.assign(byFacet ? 0 : vertexCount, Vec3f{});
    for (size_t f = 0; f < object.faces.size() && !byFacet; ++f) {
        const mqo::MqoFace& face = object.faces[f];
        for (uint32_t t = scratch.faceTriangleStart[f]; t < scratch.faceTriangleStart[f + 1]; ++t) {
            const Triangle& tri = scratch.triangles[t];
            const int32_t a = face.indices[tri[0]], b = face.indices[tri[1]], c = face.indices[tri[2]];
            accumulateTriangleNormal(mesh.vertices[a].position, mesh.vertices[b].position,
                                     mesh.vertices[c].position, scratch.normalSums[a], scratch.normalSums[b],
                                     scratch.normalSums[c]);
        }
    }
    if (!byFacet)
        for (size_t i = 0; i < vertexCount; ++i)
            mesh.vertices[i].normal = normalizeOrZero(scratch.normalSums[i]);

    // Texture coordinates: a corner whose coordinate differs from the first one its vertex got
    // gets a copy of the vertex of its own.
    for (size_t f = 0; f < object.faces.size(); ++f) {
        const mqo::MqoFace& face = object.faces[f];
        const int32_t m = face.material;
        const uint32_t first = scratch.faceTriangleStart[f], end = scratch.faceTriangleStart[f + 1];
        // end == first: < 3 corners or left out
        if (m < 0 || m >= materialCount || first == end || scratch.groupOf[m] < 0) continue;
        const int32_t n = static_cast<int32_t>(face.indices.size());
        const int32_t uvCount = static_cast<int32_t>(face.uv.size());
        scratch.remap.resize(n);
        for (int32_t k = 0; k < n; ++k) {
            uint32_t v = byFacet ? scratch.cornerVertex[scratch.cornerStart[f] + uint32_t(k)]
                                 : static_cast<uint32_t>(face.indices[k]);
            if (k < uvCount) {
                const Vec2f t{face.uv[k].x, face.uv[k].y};
                Vec2f& current = mesh.vertices[v].texcoord;
                if (current.x < 0.0f) {
                    current = t;
                } else if (current.x != t.x || current.y != t.y) {
                    PartVertex copy = mesh.vertices[v];
                    copy.texcoord = t;
                    v = static_cast<uint32_t>(mesh.vertices.size());
                    mesh.vertices.push_back(copy);
                }
            }
            scratch.remap[k] = v;
        }
        std::vector<uint32_t>& indices = groups[scratch.groupOf[m]].indices;
        for (uint32_t t = first; t < end; ++t) {
            const Triangle& tri = scratch.triangles[t];
            const uint32_t a = scratch.remap[tri[0]], b = scratch.remap[tri[1]], c = scratch.remap[tri[2]];
            indices.insert(indices.end(), {a, b, c});
            if (doubleSided[m]) indices.insert(indices.end(), {c, b, a});
        }
    }
    // Per corner, so as big as the object: not held while the object's mesh is copied out.
    std::vector<uint32_t>().swap(scratch.cornerStart);
    std::vector<uint32_t>().swap(scratch.cornerVertex);
}

ConvertedPart convertObject(const mqo::MqoObject& object, double scale, const ConvertOptions& options,
                            const std::vector<bool>& doubleSided, ObjectScratch& scratch) {
    ConvertedPart part;
    part.name = object.name;
    part.translation =
        Vec3d{object.translation.x * scale, object.translation.y * scale, -object.translation.z * scale};
    constexpr double kDegree = 0.017453292519943295;
    const float pitch = static_cast<float>(-(object.rotation.y * kDegree));
    const float yaw = static_cast<float>(-(object.rotation.x * kDegree));
    const float roll = static_cast<float>(object.rotation.z * kDegree);
    part.rotation = quatRollPitchYaw(pitch, yaw, roll);
    splitObjectFaces(object, options.splitMode, options.splitAroundHoles, doubleSided, scratch);
    // Groups only for the materials with triangles, in material order: a document of many materials
    // and many objects would otherwise hold millions of empty ones. Exact sizes up front: growing a
    // million-index array by doubling costs more than filling it.
    std::vector<int32_t>& used = scratch.usedMaterials;
    std::sort(used.begin(), used.end());
    part.materialGroups.resize(used.size());
    for (size_t g = 0; g < used.size(); ++g) {
        part.materialGroups[g].material = used[g];
        scratch.groupOf[used[g]] = static_cast<int32_t>(g);
        io::reserveLarge(part.materialGroups[g].indices, scratch.groupSizes[used[g]]);
    }
    if (object.shading == 0)
        buildFlatMesh(object, scale, doubleSided, scratch, part.materialGroups, part.mesh);
    else
        buildSmoothMesh(object, scale, options.smoothByFacet, doubleSided, scratch, part.materialGroups,
                        part.mesh);
    for (int32_t m : used) {
        scratch.groupSizes[m] = 0;
        scratch.groupOf[m] = -1;
    }

    size_t total = 0;
    for (const MaterialGroup& group : part.materialGroups) total += group.indices.size();
    // Part starts are 32-bit: an object past that is that job's error (see the job's edge).
    if (total > size_t(INT32_MAX))
        throw std::length_error("object \"" + object.name + "\" has " + std::to_string(total) +
                                " triangle corners, more than the 2147483647 a part can hold");
    io::reserveLarge(part.mesh.indices, total);
    int32_t start = 0;
    for (MaterialGroup& group : part.materialGroups) {
        group.start = start;
        start += static_cast<int32_t>(group.indices.size());
        part.mesh.indices.insert(part.mesh.indices.end(), group.indices.begin(), group.indices.end());
    }
    return part;
}

// Each part's rest pose in model space from its parent's, parents first.
void bindParts(ConvertedModel& model) {
    const int32_t count = static_cast<int32_t>(model.parts.size());
    for (int32_t i = 0; i < count; ++i) {
        ConvertedPart& part = model.parts[i];
        const PartNode& parent =
            (part.parent >= 0 && part.parent < count) ? model.parts[part.parent] : model.root;
        const Vec3f local{static_cast<float>(part.translation.x), static_cast<float>(part.translation.y),
                          static_cast<float>(part.translation.z)};
        const Vec3f moved = quatRotate(parent.bindRotation, local);
        part.bindTranslation = Vec3d{parent.bindTranslation.x + moved.x, parent.bindTranslation.y + moved.y,
                                     parent.bindTranslation.z + moved.z};
        part.bindRotation = quatMultiply(part.rotation, parent.bindRotation);
    }
}

} // namespace

namespace {

// consumed: the document's objects whose vertices and faces are freed once converted, or null.
bool convertInto(ConvertedModel& model, double scale, const mqo::MqoDocument& document,
                 const ConvertOptions& options, const TextureLoader& loadTexture,
                 io::Diagnostics* diagnostics, const ConvertProgress& progress,
                 std::vector<mqo::MqoObject>* consumed) {
    model.clear();
    const ConvertOptions& read = options;
    model.sourcePath = document.path;
    model.lighting.ambient = document.scene.amb;
    if (!document.scene.dirlights.empty()) {
        model.lighting.lights.clear();
        for (const mqo::MqoLight& light : document.scene.dirlights)
            model.lighting.lights.push_back({light.dir, light.color});
    }
    const std::string folder = documentFolder(document.path);

    convertMaterials(document, folder, options.packTextures, loadTexture, model, diagnostics);
    if (diagnostics) reportUncarriedMaterials(document, *diagnostics);
    if (diagnostics)
        for (const mqo::MqoObject& object : document.objects)
            reportLeftOutFaces(object, document.materials.size(), *diagnostics);

    std::vector<bool> doubleSided(document.materials.size());
    for (size_t m = 0; m < doubleSided.size(); ++m)
        doubleSided[m] = read.addFaceForDouble && document.materials[m].dbls != 0;

    // Before the objects are freed.
    SkinSource skin = read.skin ? prepareSkin(document, scale, diagnostics) : SkinSource();

    // Objects convert independently, so they are shared out among the cores; each result lands
    // in its own slot, which keeps the model the same whatever the order of finishing.
    const size_t objectCount = document.objects.size();
    model.parts.resize(objectCount);
    model.meshes.resize(objectCount);
    std::atomic<size_t> done{0};
    std::atomic<bool> stopped{false};
    std::vector<VertexOverflow> overflows(objectCount); // each written by its object's thread only
    std::vector<std::unique_ptr<ObjectScratch>> scratches(io::workerLimit({}));
    io::parallelFor(objectCount, [&](size_t i, unsigned worker) {
        if (stopped) return;
        if (!scratches[worker]) scratches[worker] = std::make_unique<ObjectScratch>();
        ObjectScratch& scratch = *scratches[worker];
        ConvertedPart& part = model.parts[i];
        const mqo::MqoObject& stored = document.objects[i];
        const mqo::MqoObject* source = &stored;
        mqo::MqoObject mirrored, fitted;
        if (read.mirror && hasMirror(stored)) {
            mirrored = mirroredObject(stored);
            source = &mirrored;
        }
        if (!verticesFitMesh(*source, scale)) {
            fitted = withoutOverflowingVertices(*source, scale, overflows[i]);
            source = &fitted;
        }
        part = convertObject(*source, scale, read, doubleSided, scratch);
        auto mesh = std::make_shared<MeshData>();
        io::reserveLarge(mesh->vertices, part.mesh.vertices.size());
        mesh->vertices.assign(part.mesh.vertices.begin(), part.mesh.vertices.end());
        io::reserveLarge(mesh->indices, part.mesh.indices.size());
        mesh->indices.assign(part.mesh.indices.begin(), part.mesh.indices.end());
        model.meshes[i] = std::move(mesh);
        if (consumed) {
            // Swapped with empty lists: assigning {} would keep the memory.
            std::vector<Vec3d>().swap((*consumed)[i].vertices);
            std::vector<mqo::MqoFace>().swap((*consumed)[i].faces);
        }
        if (progress && !progress(done.fetch_add(1) + 1, objectCount)) stopped = true;
    });
    if (stopped) return false;
    if (diagnostics)
        for (size_t i = 0; i < objectCount; ++i)
            if (overflows[i].vertices > 0)
                diagnostics->add(vertexOverflowDiagnostic(document.objects[i], overflows[i]));

    // Parent: the last earlier object one level up.
    std::unordered_map<int32_t, int32_t> lastAtDepth;
    for (size_t i = 0; i < objectCount; ++i) {
        const mqo::MqoObject& object = document.objects[i];
        if (object.depth > 0) {
            auto it = lastAtDepth.find(object.depth - 1);
            if (it != lastAtDepth.end()) model.parts[i].parent = it->second;
        }
        lastAtDepth[object.depth] = static_cast<int32_t>(i);
    }

    bindParts(model);
    applySkin(std::move(skin), model, diagnostics);
    return true;
}

} // namespace

bool convertDocument(ConvertedModel& model, double scale, const mqo::MqoDocument& document,
                     const ConvertOptions& options, const TextureLoader& loadTexture,
                     io::Diagnostics* diagnostics, const ConvertProgress& progress) {
    return convertInto(model, scale, document, options, loadTexture, diagnostics, progress, nullptr);
}

bool convertDocument(ConvertedModel& model, double scale, mqo::MqoDocument&& document,
                     const ConvertOptions& options, const TextureLoader& loadTexture,
                     io::Diagnostics* diagnostics, const ConvertProgress& progress) {
    return convertInto(model, scale, document, options, loadTexture, diagnostics, progress,
                       &document.objects);
}

} // namespace convert
