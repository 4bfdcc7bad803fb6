/*
 * Turns an orbit camera, a ground grid and converted models into calls on a Renderer3D, and
 * control values into state that the renderer keeps for later draws. drawPreview sets the camera
 * before it draws, because the renderer takes the view and projection it holds at the moment of
 * each draw. drawModels walks previews, nodes and material groups, and hands each usable index
 * range to drawMaterialRange. The renderer's shading mode decides there between the engine's
 * colour and light and the plain preview colour.
 */
#include "view/preview_drawing.h"

#include "convert/material_shading.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace view {

namespace {

Vec3 toVec3(const CameraVec3& v) {
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

float clamp01(double v) {
    return static_cast<float>(std::clamp(v, 0.0, 1.0));
}

} // namespace

// A null or empty box gives the fixed planes 0.1 and 100000. For a box of radius 50 centred on the
// default orbit centre (0, 10, 0) at distance 500, near is 0.01 * 50 = 0.5, and far is (10 + 500 +
// 710) * 1.05 = 1281, set by the grid.
void applyCamera(const OrbitCamera& camera, Renderer3D& renderer, const Bounds3* modelBox) {
    const OrbitView view = orbitView(camera);
    const ClipPlanes planes = clipPlanes(camera, modelBox);
    renderer.setCamera(toVec3(view.eye), toVec3(view.target), toVec3(view.up),
                       static_cast<float>(view.fovYRadians), static_cast<float>(planes.nearClip),
                       static_cast<float>(planes.farClip));
}

std::vector<Line3D> gridLines() {
    const ColorF silver{192 / 255.0f, 192 / 255.0f, 192 / 255.0f, 1.0f};
    std::vector<Line3D> lines;
    lines.reserve(45);
    for (int i = -10; i <= 10; ++i) {
        const float x = 50.0f * static_cast<float>(i);
        const float a = i == 0 ? 0.0f : 500.0f; // the centre lines stop at the origin
        // For i = 0 the two silver lines cover the +z and -x halves. The blue and red axes take
        // the other halves: lines drawn later at equal depth would fail the renderer's GL_LESS
        // test and stay hidden under the silver.
        lines.push_back({{x, 0, 500}, {x, 0, -a}, silver});
        lines.push_back({{-500, 0, x}, {a, 0, x}, silver});
    }
    lines.push_back({{0, 0, 0}, {500, 0, 0}, {1, 0, 0, 1}});
    lines.push_back({{0, 0, 0}, {0, 500, 0}, {0, 128 / 255.0f, 0, 1}});
    lines.push_back({{0, 0, 0}, {0, 0, -500}, {0, 0, 1, 1}});
    return lines;
}

void drawGrid(Renderer3D& renderer) {
    renderer.setLineRasterizer(Rasterizer::solidCullNone);
    const std::vector<Line3D> lines = gridLines();
    renderer.drawLines(lines);
}

// The sum is clamped, not scaled: diffuse 0.8 with ambient 0.3 gives 1.1 and is drawn as 1.
ColorF materialDrawColor(const convert::ConvertedMaterial& m) {
    return {clamp01(m.diffuse.r + m.ambient.r + m.emissive.r),
            clamp01(m.diffuse.g + m.ambient.g + m.emissive.g),
            clamp01(m.diffuse.b + m.ambient.b + m.emissive.b), 1.0f};
}

// Both sides keep translation in the last row, so m[3][0] lands in element 12, where
// transformPoint reads it. Transposing here would break every pose.
Mat4 toRendererMatrix(const convert::Mat4f& m) {
    Mat4 r;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) r.m[row * 4 + col] = m.m[row][col];
    return r;
}

// Nodes, meshes and parts are matched by the same index i, so a node without a counterpart in the
// model is skipped, as are a missing mesh and an unusable material group.
void drawModels(Renderer3D& renderer, std::span<const convert::ConvertedModel> models,
                std::span<const convert::PreviewModel> previews) {
    for (const convert::PreviewModel& preview : previews) {
        if (!preview.model || *preview.model < 0 || static_cast<size_t>(*preview.model) >= models.size())
            continue;
        const convert::ConvertedModel& model = models[*preview.model];
        for (size_t i = 0; i < preview.nodes.size(); ++i) {
            if (i >= model.meshes.size() || !model.meshes[i]) continue;
            const convert::MeshData& mesh = *model.meshes[i];
            if (mesh.vertices.empty() || mesh.indices.empty()) continue;
            const convert::PartNode& node = preview.nodes[i];
            const Mat4 world = toRendererMatrix(convert::nodeDrawMatrix(node));
            // The triangles are the model's; a preview only poses them.
            if (i >= model.parts.size()) continue;
            for (const convert::MaterialGroup& group : model.parts[i].materialGroups) {
                const size_t j = static_cast<size_t>(group.material);
                // j was cast before this test, but a negative material leaves the loop here before
                // j is used as an index.
                if (group.indices.empty() || group.start < 0 || group.material < 0) continue;
                if (j >= model.materials.size() || j >= model.textures.size() || !model.textures[j]) continue;
                drawMaterialRange(renderer, mesh, static_cast<uint32_t>(group.start),
                                  static_cast<uint32_t>(group.indices.size()), world, model, j);
            }
        }
    }
}

void drawPreview(Renderer3D& renderer, const OrbitCamera& camera, bool showGrid,
                 std::span<const convert::ConvertedModel> models,
                 std::span<const convert::PreviewModel> previews, const Bounds3* modelBox) {
    applyCamera(camera, renderer, modelBox);
    if (showGrid) drawGrid(renderer);
    drawModels(renderer, models, previews);
}

// Works on whole hundredths: 37.4 rounds to 37 and gives 0.37, 5 gives 0.05, and 100 gives 1.00.
std::string ambientText(double sliderValue) {
    const long v = std::lround(sliderValue);
    char text[32];
    std::snprintf(text, sizeof text, "%ld.%02ld", v / 100, std::labs(v % 100));
    return text;
}

// Rounds before scaling, as ambientText does, so the light matches the text shown: 37.4 sets 0.37,
// not 0.374.
std::string applyAmbientSlider(double sliderValue, Renderer3D& renderer) {
    const float a = static_cast<float>(static_cast<double>(std::lround(sliderValue)) * 0.01);
    renderer.setAmbientLight({a, a, a, 1.0f});
    return ambientText(sliderValue);
}

ColorF engineDrawColor(const convert::ConvertedMaterial& material) {
    const auto& c = material.color;
    return {clamp01(c.r), clamp01(c.g), clamp01(c.b), clamp01(c.a)};
}

// An unlit material returns the default EngineLight. Lights beyond kEngineLights are dropped in
// document order, because the arrays hold no more.
EngineLight engineLight(const convert::ConvertedMaterial& material, const convert::SceneLighting& lighting) {
    const convert::MaterialShading s = convert::materialShading(material, lighting);
    EngineLight e;
    if (!s.lit) return e;
    auto f = [](double v) { return static_cast<float>(v); };
    e.ambient = {f(s.ambient[0]), f(s.ambient[1]), f(s.ambient[2]), 1.0f};
    for (const convert::LightTerm& light : s.lights) {
        if (e.lightCount == kEngineLights) break;
        // The document's view space has z towards the viewer, the renderer's away from it.
        e.towardsLight[e.lightCount] = {f(light.towardsLight.x), f(light.towardsLight.y),
                                        f(-light.towardsLight.z)};
        e.lightColor[e.lightCount] = {f(light.color[0]), f(light.color[1]), f(light.color[2]), 1.0f};
        ++e.lightCount;
    }
    // The shader adds a highlight just for an exponent above 0.
    if (s.specular) e.specularExponent = f(s.specularExponent);
    // A textured pass multiplies the highlight by the colour with everything else.
    if (!material.textureName.empty()) e.highlight = engineDrawColor(material);
    return e;
}

// The caller must make sure that j is a valid index into materials and textures and that the
// texture pointer is set, as drawModels does; nothing is checked here.
void drawMaterialRange(Renderer3D& renderer, const convert::MeshData& mesh, uint32_t start, uint32_t count,
                       const Mat4& world, const convert::ConvertedModel& model, size_t j) {
    const convert::ConvertedMaterial& material = model.materials[j];
    if (renderer.shading() == Shading::flat) {
        const EngineLight light = engineLight(material, model.lighting);
        renderer.drawMeshRange(mesh, start, count, world, *model.textures[j], engineDrawColor(material),
                               &light);
    } else {
        renderer.drawMeshRange(mesh, start, count, world, *model.textures[j], materialDrawColor(material));
    }
}

void applyEngineView(bool checked, Renderer3D& renderer) {
    renderer.setShading(checked ? Shading::flat : Shading::lit);
}

void applyWireframe(bool checked, Renderer3D& renderer) {
    renderer.setMeshRasterizer(checked ? Rasterizer::wireframeCullNone : Rasterizer::solidCullBack);
}

// setLight0 normalizes the direction, so its length in the document does not change the
// brightness.
void applyDocumentLights(const mqo::MqoDocument& document, Renderer3D& renderer) {
    for (const mqo::MqoLight& light : document.scene.dirlights)
        renderer.setLight0({static_cast<float>(light.dir.x), static_cast<float>(light.dir.y),
                            static_cast<float>(-light.dir.z)},
                           {static_cast<float>(light.color.r), static_cast<float>(light.color.g),
                            static_cast<float>(light.color.b), static_cast<float>(light.color.a)});
}

} // namespace view
