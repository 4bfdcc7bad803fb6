/*
 * Loads a bundle into a scene that can be drawn, poses it, draws it and measures it.
 * openBundleScene turns the records into render meshes and per-part materials once and ends with a
 * rest pose; poseBundleScene then replaces only the world matrices and the skinned meshes, which
 * drawBundleScene and bundleSceneBounds read. Mesh parts, index ranges and node materials are
 * matched by position, so their order must stay the same throughout. drawModelPosed does the same
 * drawing job for a converted model with matrices supplied by the caller.
 */
#include "app/bundle_view.h"

#include "convert/matrix4.h"
#include "gpb/material_file.h"
#include "gpb/skin_pose.h"
#include "io/image_header.h"
#include "view/preview_drawing.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <unordered_map>

namespace app {

namespace {

// For a material block with neither a diffuse colour nor a texture path. A part whose material is
// not found gets the same grey from ShownMaterial's defaults.
const view::ColorF kNeutral{0.7f, 0.7f, 0.7f, 1.0f};

// What the block's pass gives the engine's stock shaders: its light count, highlight and
// colour modulation from the defines, their values from the block (missing ones stay 0).
void applyEngineLight(const gpb::ReadMaterial& m, ShownMaterial& s) {
    // Without defines the engine light keeps its defaults and engineColor stays as the caller set
    // it.
    if (!m.defines) return;
    int lights = 0;
    bool specular = false, modulate = false;
    std::string_view rest = *m.defines;
    // Each round cuts one define off the front: "SPECULAR; DIRECTIONAL_LIGHT_COUNT 2" gives
    // "SPECULAR", then, trimmed, "DIRECTIONAL_LIGHT_COUNT 2". The last piece has no semicolon,
    // which empties rest and ends the loop.
    while (!rest.empty()) {
        const size_t semicolon = rest.find(';');
        std::string_view define = rest.substr(0, semicolon);
        rest = semicolon == std::string_view::npos ? std::string_view() : rest.substr(semicolon + 1);
        while (!define.empty() && (define.front() == ' ' || define.front() == '\t')) define.remove_prefix(1);
        while (!define.empty() && (define.back() == ' ' || define.back() == '\t')) define.remove_suffix(1);
        if (define == "SPECULAR") specular = true;
        if (define == "MODULATE_COLOR") modulate = true;
        constexpr std::string_view kCount = "DIRECTIONAL_LIGHT_COUNT";
        if (define.substr(0, kCount.size()) == kCount) {
            const std::vector<double> n = gpb::materialNumbers(define.substr(kCount.size()));
            // Limited while still a double, so a huge count cannot overflow the int, and the loop
            // over the lights below never goes past kEngineLights. Zero or a negative count leaves
            // the pass unlit.
            if (!n.empty() && n[0] > 0)
                lights = static_cast<int>(std::min<double>(n[0], view::kEngineLights));
        }
    }
    // The result has exactly four numbers, padded with 0 or cut, so callers may index 0 to 3
    // without a check.
    auto numbers = [&](const std::string& key) {
        auto it = m.values.find(key);
        std::vector<double> n =
            it == m.values.end() ? std::vector<double>{} : gpb::materialNumbers(it->second);
        n.resize(4, 0.0);
        return n;
    };
    // Replaces the white that openBundleScene gives a textured material; without a texture the
    // define has no effect and the diffuse colour stays.
    if (modulate && s.texture) {
        const std::vector<double> c = numbers("u_modulateColor");
        auto unit = [](double v) { return static_cast<float>(std::clamp(v, 0.0, 1.0)); };
        s.engineColor = {unit(c[0]), unit(c[1]), unit(c[2]), unit(c[3])};
    }
    view::EngineLight& e = s.engineLight;
    e.lightCount = lights;
    if (lights == 0) return;
    const std::vector<double> a = numbers("u_ambientColor");
    e.ambient = {float(a[0]), float(a[1]), float(a[2]), 1.0f};
    for (int i = 0; i < lights; ++i) {
        const std::string index = "[" + std::to_string(i) + "]";
        // Reversing the direction negates all three components and the change of handedness
        // negates z again, so only x and y change sign: light travelling along (0, -1, -1) gives
        // (0, 1, -1).
        const std::vector<double> d = numbers("u_directionalLightDirection" + index);
        const std::vector<double> c = numbers("u_directionalLightColor" + index);
        // The engine takes the direction the light travels in its view space (z towards the
        // viewer); the renderer wants the one towards the light with z away from the viewer.
        e.towardsLight[i] = {float(-d[0]), float(-d[1]), float(d[2])};
        e.lightColor[i] = {float(c[0]), float(c[1]), float(c[2]), 1.0f};
    }
    if (specular) e.specularExponent = float(numbers("u_specularExponent")[0]);
    if (modulate && s.texture) e.highlight = s.engineColor;
}
const view::ColorF kHighlight{1.0f, 0.85f, 0.1f, 1.0f};

// Where the first element of a usage starts in a vertex, and its size; size 0 when absent.
struct Element {
    uint32_t offset = 0, size = 0;
};

// Elements lie one after another in a vertex, so an offset is the sum of the sizes before it,
// counted in floats: after a position of 3 and a normal of 3, the texture coordinate starts at 6.
Element findElement(const gpb::GpbMesh& mesh, uint32_t usage) {
    uint32_t offset = 0;
    for (const gpb::GpbVertexElement& e : mesh.vertexElements) {
        if (e.usage == usage) return {offset, e.size};
        offset += e.size;
    }
    return {};
}

} // namespace

convert::MeshHandle renderMeshOf(const gpb::GpbMesh& mesh,
                                 std::vector<std::pair<uint32_t, uint32_t>>& ranges) {
    auto out = std::make_shared<convert::MeshData>();
    const size_t count = gpb::meshVertexCount(mesh);
    out->vertices.resize(count);
    // Vertices come in two forms: fixed records of position, normal and texture coordinate in
    // eight floats, or a flat list of floats whose layout the mesh's vertex elements describe.
    if (!mesh.vertices.empty()) {
        for (size_t i = 0; i < count; ++i) {
            const gpb::GpbVertex& v = mesh.vertices[i];
            out->vertices[i] = {{v[0], v[1], -v[2]}, {v[3], v[4], -v[5]}, {v[6], 1.0f - v[7]}};
        }
    } else {
        const uint32_t stride = gpb::meshValuesPerVertex(mesh);
        const Element pos = findElement(mesh, gpb::kUsagePosition);
        const Element nor = findElement(mesh, gpb::kUsageNormal);
        const Element tex = findElement(mesh, gpb::kUsageTexcoord0);
        for (size_t i = 0; i < count; ++i) {
            const float* v = mesh.vertexValues.data() + i * stride;
            // An absent or short element falls back per component: a mesh without normals gets (0,
            // 1, 0), and a position of two components gets z 0.
            auto get = [&](const Element& e, uint32_t k, float fallback) {
                return k < e.size ? v[e.offset + k] : fallback;
            };
            convert::PartVertex& p = out->vertices[i];
            p.position = {get(pos, 0, 0), get(pos, 1, 0), -get(pos, 2, 0)};
            p.normal = {get(nor, 0, 0), get(nor, 1, 1), -get(nor, 2, 0)};
            p.texcoord = {get(tex, 0, 0), 1.0f - get(tex, 1, 0)};
        }
    }
    ranges.clear();
    for (const gpb::GpbMeshPart& part : mesh.parts) {
        const uint32_t start = static_cast<uint32_t>(out->indices.size());
        // Mirroring z turns the winding round: the corners go in the other order, as the
        // conversion reverses them when it builds a bundle.
        auto triangle = [&](uint32_t a, uint32_t b, uint32_t c) {
            // bundleSceneBounds indexes the vertices straight from this list, so it too depends on
            // this check.
            if (a < count && b < count && c < count) out->indices.insert(out->indices.end(), {a, c, b});
        };
        const std::vector<uint32_t>& ix = part.indices;
        if (part.primitiveType == gpb::kPrimitiveTriangles) {
            // Adding to i rather than subtracting from the size keeps an empty list from wrapping
            // round; one or two left-over indices are ignored.
            for (size_t i = 0; i + 2 < ix.size(); i += 3) triangle(ix[i], ix[i + 1], ix[i + 2]);
        } else if (part.primitiveType == 5) { // triangle strip: every other triangle turns round
            // The strip 0 1 2 3 calls triangle with (0, 1, 2) and (2, 1, 3), which are stored as
            // (0, 2, 1) and (2, 3, 1).
            for (size_t i = 0; i + 2 < ix.size(); ++i) {
                if (i % 2 == 0)
                    triangle(ix[i], ix[i + 1], ix[i + 2]);
                else
                    triangle(ix[i + 1], ix[i], ix[i + 2]);
            }
        }
        // A part of another primitive type still gets an entry, with count 0, because range j must
        // belong to part j; drawing skips it.
        ranges.emplace_back(start, static_cast<uint32_t>(out->indices.size()) - start);
    }
    return out;
}

std::unique_ptr<BundleScene> openBundleScene(const std::string& path,
                                             const convert::TextureLoader& loadTexture,
                                             std::vector<std::string>& listing, std::string& reason) {
    io::FileBytes file = gpb::readBundleBytes(path);
    if (!file.ok()) {
        reason = file.error;
        return nullptr;
    }
    auto scene = std::make_unique<BundleScene>();
    scene->path = path;
    scene->load = gpb::listAndLoadBundle(
        {reinterpret_cast<const uint8_t*>(file.bytes.data()), file.bytes.size()},
        [&listing](std::string_view line) { listing.emplace_back(line); }, scene->bundle);
    file = {}; // the records hold what is needed
    gpb::GpbBundle& bundle = scene->bundle;

    scene->meshes.resize(bundle.meshes.size());
    scene->partRanges.resize(bundle.meshes.size());
    for (size_t i = 0; i < bundle.meshes.size(); ++i)
        scene->meshes[i] = renderMeshOf(bundle.meshes[i], scene->partRanges[i]);

    // Materials: "<bundle name>.material" beside the bundle.
    scene->materialPath = gpb::materialPathFor(path);
    int materialError = 0;
    scene->materialFileFound = gpb::readMaterialFile(scene->materialPath, scene->materials,
                                                     scene->materialFileProblem, &materialError);
    // A bundle with no .material beside it is not reported as a problem; materialFileFound alone
    // tells of it.
    if (materialError == ENOENT) scene->materialFileProblem.clear();
    // Materials are keyed by name, textures by resolved path, so materials that use the same image
    // share one decoded texture and it counts once towards the budget.
    std::unordered_map<std::string, ShownMaterial> shown;
    std::unordered_map<std::string, convert::TextureHandle> textures;
    uint64_t decodedBytes = 0; // of the textures kept
    for (const gpb::ReadMaterial& m : scene->materials) {
        if (shown.count(m.name)) continue; // the first material of a name is the one found
        ShownMaterial s;
        s.color = {1, 1, 1, 1};
        // The alpha of the diffuse colour reaches only engineColor; color is kept opaque.
        if (m.diffuseColor) {
            s.color = {float((*m.diffuseColor)[0]), float((*m.diffuseColor)[1]), float((*m.diffuseColor)[2]),
                       1.0f};
            s.engineColor = s.color;
            s.engineColor.a = float(std::clamp((*m.diffuseColor)[3], 0.0, 1.0));
        }
        if (!m.texturePath.empty()) {
            std::string found = gpb::findMaterialTexture(m.texturePath, scene->materialPath);
            if (found.empty()) {
                scene->textureProblems.push_back("material " + m.name + ": texture " + m.texturePath +
                                                 " not found");
            } else {
                auto it = textures.find(found);
                // A failed or left-out texture is stored too, as null, so its file is not tried
                // again and its problem is listed once, under the first material that names it.
                if (it == textures.end()) {
                    // The same budget as a model's textures: past it, textures are left out.
                    convert::TextureHandle texture;
                    // Tested before loading, so nothing more is decoded once the budget is used
                    // up. The second test needs the decoded size; a texture dropped there adds
                    // nothing to decodedBytes, so a smaller one later may still fit.
                    const bool overBudget = decodedBytes >= convert::kTextureBudgetBytes;
                    if (loadTexture && !overBudget) texture = loadTexture(found);
                    const uint64_t bytes = texture ? texture->rgba.size() : 0;
                    if (overBudget || decodedBytes + bytes > convert::kTextureBudgetBytes) {
                        texture = nullptr;
                        scene->textureProblems.push_back("material " + m.name + ": texture " + m.texturePath +
                                                         " left out: the textures would take more than " +
                                                         std::to_string(convert::kTextureBudgetBytes >> 20) +
                                                         " MiB decoded");
                    } else if (!texture && loadTexture) {
                        // The loader returns only a handle, so the file is opened again to learn
                        // the reason; an empty error means the trouble lay in decoding.
                        std::string why = io::openImageFile(found).error;
                        scene->textureProblems.push_back(
                            "material " + m.name + ": texture " + m.texturePath +
                            " not loaded: " + (why.empty() ? "it could not be decoded" : why));
                    }
                    decodedBytes += texture ? bytes : 0;
                    it = textures.emplace(found, texture).first;
                }
                s.texture = it->second;
                if (!m.diffuseColor) s.color = {1, 1, 1, 1};
                // The textured shader does not read u_diffuseColor.
                s.engineColor = {1, 1, 1, 1};
            }
        } else if (!m.diffuseColor) {
            s.color = kNeutral;
            s.engineColor = kNeutral;
        }
        // Has to come after the texture and engineColor are settled, since it reads the one and
        // may replace the other.
        applyEngineLight(m, s);
        shown.emplace(m.name, s);
    }
    convert::TextureHandle white = convert::makeWhiteTexture();
    scene->white = white;
    scene->nodeMaterials.resize(bundle.nodes.size());
    for (size_t n = 0; n < bundle.nodes.size(); ++n) {
        int32_t mesh = n < scene->load.meshOfNode.size() ? scene->load.meshOfNode[n] : -1;
        // A node without a mesh keeps an empty material list.
        if (mesh < 0) continue;
        const std::vector<std::string>& ids = gpb::materialIdsOf(bundle, bundle.nodes[n]);
        for (size_t j = 0; j < bundle.meshes[mesh].parts.size(); ++j) {
            ShownMaterial s;
            // Part j takes the node's j-th material id. With too few ids, or a name the file does
            // not hold, the part keeps the default grey.
            auto it = j < ids.size() ? shown.find(ids[j]) : shown.end();
            if (it != shown.end()) s = it->second;
            // drawBundleScene dereferences the texture unchecked, so it must be set here; white
            // lets the material's colour through unchanged.
            if (!s.texture) s.texture = white;
            scene->nodeMaterials[n].push_back(s);
        }
    }
    // Decomposed once and kept, so that each later pose starts from the same rest values.
    scene->restPoses.reserve(bundle.nodes.size());
    for (const gpb::GpbNode& node : bundle.nodes)
        scene->restPoses.push_back(gpb::decomposeTransform(node.transform));
    // Fills world and posed, so the scene can be drawn and measured as soon as it is returned.
    poseBundleScene(*scene, nullptr, 0.0);
    return scene;
}

void poseBundleScene(BundleScene& scene, const gpb::GpbAnimation* animation, double timeMs) {
    // Works on a copy: what the animation does not touch stays at rest, and nothing carries over
    // from the previous time.
    std::vector<gpb::NodePose> poses = scene.restPoses;
    if (animation) gpb::applyAnimation(*animation, timeMs, scene.bundle.nodes, poses);
    scene.world = gpb::worldTransforms(poses, scene.load.parents);
    const std::vector<gpb::GpbNode>& nodes = scene.bundle.nodes;
    // Nodes skipped in the loop below stay null and are drawn with their unposed mesh.
    scene.posed.assign(nodes.size(), nullptr);
    std::vector<float> moved;
    for (size_t n = 0; n < nodes.size(); ++n) {
        const int32_t mesh = n < scene.load.meshOfNode.size() ? scene.load.meshOfNode[n] : -1;
        if (!nodes[n].hasSkin || mesh < 0 || !scene.meshes[size_t(mesh)]) continue;
        // The palette is built from the world matrices just computed, so those must be up to date
        // first.
        const std::vector<gpb::Matrix16> palette = gpb::skinPalette(nodes[n].skin, nodes, scene.world);
        if (!gpb::skinnedPositionsAndNormals(scene.bundle.meshes[size_t(mesh)], palette, moved)) continue;
        const convert::MeshData& rest = *scene.meshes[size_t(mesh)];
        // Six floats per vertex, position then normal: 100 vertices need 600. On a mismatch the
        // node keeps its rest mesh.
        if (moved.size() != rest.vertices.size() * 6) continue;
        // A new mesh per node, because several nodes may use one bundle mesh with different
        // joints. Copying the vertices keeps the texture coordinates, and the unchanged index
        // order keeps partRanges valid.
        auto posed = std::make_shared<convert::MeshData>();
        posed->vertices = rest.vertices;
        posed->indices = rest.indices;
        for (size_t i = 0; i < posed->vertices.size(); ++i) {
            const float* v = moved.data() + i * 6; // mirrored in z as renderMeshOf mirrors
            posed->vertices[i].position = {v[0], v[1], -v[2]};
            posed->vertices[i].normal = {v[3], v[4], -v[5]};
        }
        scene.posed[n] = std::move(posed);
    }
}

// Column-by-column storage for column vectors and row-by-row storage for row vectors put the
// sixteen values in the same places, so none moves. Mirroring z on both sides negates the values
// with exactly one of row and column equal to 2 (indices 2, 6, 8, 9, 11 and 14); index 10 is
// negated twice and stays. A z translation of 5 at index 14 becomes -5.
view::Mat4 previewMatrix(const gpb::Matrix16& w) {
    view::Mat4 m;
    for (int k = 0; k < 16; ++k) {
        const int row = k / 4, col = k % 4;
        m.m[k] = ((row == 2) != (col == 2)) ? -w[k] : w[k];
    }
    return m;
}

view::Mat4 spinMatrix(double angle) {
    const float a = static_cast<float>(angle);
    // The four values are a quaternion (x, y, z, w), hence the half angles: half a turn gives
    // about (0, 1, 0, 0).
    return view::toRendererMatrix(convert::mat4Rotation({0.0f, std::sin(a / 2), 0.0f, std::cos(a / 2)}));
}

void drawBundleScene(view::Renderer3D& renderer, const BundleScene& scene, double spinAngle,
                     int highlighted) {
    const view::Mat4 spin = spinMatrix(spinAngle);
    const gpb::GpbBundle& bundle = scene.bundle;
    const bool engine = renderer.shading() == view::Shading::flat;
    for (size_t n = 0; n < bundle.nodes.size() && n < scene.world.size(); ++n) {
        int32_t mesh = n < scene.load.meshOfNode.size() ? scene.load.meshOfNode[n] : -1;
        if (mesh < 0 || !scene.meshes[mesh]) continue;
        const convert::MeshData& shown =
            n < scene.posed.size() && scene.posed[n] ? *scene.posed[n] : *scene.meshes[mesh];
        // With row vectors the left matrix applies first: the node is placed in the scene, then
        // the whole scene turns about the y axis.
        const view::Mat4 world = previewMatrix(scene.world[n]) * spin;
        const std::vector<std::pair<uint32_t, uint32_t>>& ranges = scene.partRanges[mesh];
        for (size_t j = 0; j < ranges.size() && j < scene.nodeMaterials[n].size(); ++j) {
            if (ranges[j].second == 0) continue;
            const ShownMaterial& m = scene.nodeMaterials[n][j];
            // The highlighted node is tinted, its texture still showing through.
            const view::ColorF color = int(n) == highlighted ? kHighlight : engine ? m.engineColor : m.color;
            // The highlighted node gets no engine light, so its tint does not depend on the
            // material's lights.
            renderer.drawMeshRange(shown, ranges[j].first, ranges[j].second, world, *m.texture, color,
                                   engine && int(n) != highlighted ? &m.engineLight : nullptr);
        }
        if (int(n) == highlighted) {
            // The caller's rasterizer is saved and put back, so the overlay does not turn the
            // nodes after it into wireframes.
            const view::Rasterizer saved = renderer.meshRasterizer();
            renderer.setMeshRasterizer(view::Rasterizer::wireframeCullNone);
            for (const auto& range : ranges)
                if (range.second > 0)
                    renderer.drawMeshRange(shown, range.first, range.second, world, *scene.white, kHighlight);
            renderer.setMeshRasterizer(saved);
        }
    }
}

void drawModelPosed(view::Renderer3D& renderer, const convert::ConvertedModel& model,
                    const std::vector<view::Mat4>& partMatrices,
                    const std::vector<convert::MeshHandle>* posedMeshes) {
    for (size_t i = 0; i < model.parts.size() && i < partMatrices.size(); ++i) {
        if (i >= model.meshes.size() || !model.meshes[i]) continue;
        const bool posed = posedMeshes && i < posedMeshes->size() && (*posedMeshes)[i];
        const convert::MeshData& mesh = posed ? *(*posedMeshes)[i] : *model.meshes[i];
        if (mesh.vertices.empty() || mesh.indices.empty()) continue;
        const convert::ConvertedPart& part = model.parts[i];
        for (const convert::MaterialGroup& group : part.materialGroups) {
            const size_t j = static_cast<size_t>(group.material);
            // The sign is tested before j is used; a material of -1 would have become a huge
            // size_t.
            if (group.indices.empty() || group.start < 0 || group.material < 0) continue;
            if (j >= model.materials.size() || j >= model.textures.size() || !model.textures[j]) continue;
            // The range comes from the part's own groups even when a posed mesh is drawn, so a
            // posed mesh must keep the index order of the mesh it replaces.
            view::drawMaterialRange(renderer, mesh, static_cast<uint32_t>(group.start),
                                    static_cast<uint32_t>(group.indices.size()), partMatrices[i], model, j);
        }
    }
}

// Measures the scene as posed but without the turntable's spin. With nothing to draw, the box
// returned is empty.
view::Bounds3 bundleSceneBounds(const BundleScene& scene, bool subject) {
    const size_t count = std::min(scene.bundle.nodes.size(), scene.world.size());
    std::vector<view::Bounds3> ofTop(count); // per top-level node: the box of its whole subtree
    std::vector<size_t> top(count);
    for (size_t n = 0; n < count; ++n) {
        int32_t p = n < scene.load.parents.size() ? scene.load.parents[n] : -1;
        // One pass is enough when parents come before their children: parents -1, 0, 1, -1 give
        // tops 0, 0, 0, 3. A node whose parent comes later in the list counts as top-level itself.
        top[n] = p >= 0 && size_t(p) < n ? top[p] : n;
        int32_t mesh = n < scene.load.meshOfNode.size() ? scene.load.meshOfNode[n] : -1;
        if (mesh < 0 || !scene.meshes[mesh]) continue;
        const view::Mat4 world = previewMatrix(scene.world[n]);
        const convert::MeshData& m =
            n < scene.posed.size() && scene.posed[n] ? *scene.posed[n] : *scene.meshes[mesh];
        for (uint32_t index : m.indices) { // only vertices that are drawn
            const convert::PartVertex& v = m.vertices[index];
            view::Vec3 q = view::transformPoint({v.position.x, v.position.y, v.position.z}, world);
            // One infinite or NaN coordinate would spoil the box for framing, so such points are
            // left out.
            if (std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z))
                ofTop[top[n]].add({q.x, q.y, q.z});
        }
    }
    view::Bounds3 box;
    for (size_t n = 0; n < count; ++n) {
        if (ofTop[n].empty()) continue;
        // Node order decides which one is first; top-level nodes with an empty box have been
        // passed over.
        if (subject) return ofTop[n];
        box.add(ofTop[n].min);
        box.add(ofTop[n].max);
    }
    return box;
}

} // namespace app
