#pragma once
// Drawing the preview: orbit camera, ground grid with coloured axes, and every part of the shown
// models with their material colours and textures; plus the view controls of panel 2 that change
// the renderer (ambient slider, wireframe check box) and the document light. The window and
// `varnholt-cli render` draw with it alike.
//
// How the main scene uses it:
//   update, step 1:  view::updateOrbitCamera(data.camera, {cursorX, cursorY, wheel, rightHeld});
//   update, step 4:  when sl_amb changed: tx_amb text = view::applyAmbientSlider(value, renderer);
//   update, step 8:  when cb_wire changed: view::applyWireframe(checked, renderer);
//                    when bt_bgc pushed: app::applyBackground (app/background_color.h)
//   open, step 11:   view::applyDocumentLights(document, renderer);
//   draw:            renderer.beginFrame(w, h);   (clears with the background; the loop may do it)
//                    view::drawPreview(renderer, data.camera, cb_axis checked,
//                                      shownModels(data), data.previews);
// The renderer keeps ambient light, light slot 0, background and rasterizer state between frames.
#include "convert/preview_model.h"
#include "mqo/document.h"
#include "view/orbit_camera.h"
#include "view/renderer3d.h"

#include <span>
#include <string>
#include <vector>

namespace view {

// Far clipping distance of the preview camera without a model (the near one is then 0.1).
inline constexpr float kPreviewFarClip = 100000.0f;

// Sets the renderer's camera from pitch, yaw, distance and orbit centre; the clip planes follow the
// model's box when one is given (clipPlanes).
void applyCamera(const OrbitCamera& camera, Renderer3D& renderer, const Bounds3* modelBox = nullptr);

// The grid in drawing order: for i = -10..10 the line along z then the line along x (the two
// centre lines stop at the origin), then the red x, green y and blue z axes. 45 lines.
std::vector<Line3D> gridLines();

// Sets the line rasterizer (solid, no culling) and draws gridLines().
void drawGrid(Renderer3D& renderer);

// Colour a material is drawn with: diffuse + ambient + emissive per channel, clamped to [0, 1];
// alpha 1 (the materials' own alpha is not used).
ColorF materialDrawColor(const convert::ConvertedMaterial& material);

// Colour a material is drawn with as the engine draws the written .material with its stock
// shaders: the material's colour with its alpha (a textured block multiplies its texture by it),
// blended.
ColorF engineDrawColor(const convert::ConvertedMaterial& material);

// The light the written .material gives the engine for a material under the document's light
// (convert::materialShading), in the renderer's view space.
EngineLight engineLight(const convert::ConvertedMaterial& material, const convert::SceneLighting& lighting);

// Draws a range of a mesh with material j of model: as the engine draws it when the renderer
// shades flat (the engine view), else with materialDrawColor.
void drawMaterialRange(Renderer3D& renderer, const convert::MeshData& mesh, uint32_t start, uint32_t count,
                       const Mat4& world, const convert::ConvertedModel& model, size_t j);

// The preview panel's "エンジンと同じ表示": the engine's shading (engineDrawColor and engineLight),
// or the lit preview.
void applyEngineView(bool checked, Renderer3D& renderer);

// Draws every preview that has a model index below models.size(): for each node with a non-empty
// mesh, each material group (of the model's part) with at least one index, with nodeDrawMatrix, texture j and
// the material colour (engineDrawColor when the renderer shades flat). Previews must have been posed
// (updatePose) before.
void drawModels(Renderer3D& renderer, std::span<const convert::ConvertedModel> models,
                std::span<const convert::PreviewModel> previews);

// onDraw: camera, grid when showGrid, models.
void drawPreview(Renderer3D& renderer, const OrbitCamera& camera, bool showGrid,
                 std::span<const convert::ConvertedModel> models,
                 std::span<const convert::PreviewModel> previews, const Bounds3* modelBox = nullptr);

// Ambient slider (0..100): v = the value rounded half away from zero; ambient light (v/100, v/100,
// v/100, 1). Returns the text for tx_amb: "0.00" .. "1.00".
std::string applyAmbientSlider(double sliderValue, Renderer3D& renderer);
std::string ambientText(double sliderValue);

// Wireframe without culling when checked, solid with back-face culling otherwise.
void applyWireframe(bool checked, Renderer3D& renderer);

// Every directional light of the document, in order, goes to light slot 0 with its direction
// (x, y, -z) and colour; the last one stays in effect. No light leaves the slot unchanged.
void applyDocumentLights(const mqo::MqoDocument& document, Renderer3D& renderer);

// A convert matrix (row vectors, row by row) as the renderer's matrix.
Mat4 toRendererMatrix(const convert::Mat4f& m);

} // namespace view
