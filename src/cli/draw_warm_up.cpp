/*
 * Runs one small frame through the same renderer the picture uses: a white-textured triangle at z
 * = 0, its normals towards the camera at z = -5.
 */
#include "cli/draw_warm_up.h"

#include "convert/converted_model.h"

namespace cli {

void warmUpDrawing(view::Renderer3D& renderer, HeadlessGl& gl, int width, int height) {
    convert::MeshData mesh;
    mesh.vertices = {{{-1.0f, -1.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, {0.0f, 1.0f}},
                     {{0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, {0.5f, 0.0f}},
                     {{1.0f, -1.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, {1.0f, 1.0f}}};
    mesh.indices = {0, 1, 2};
    const convert::TextureHandle texture = convert::makeWhiteTexture();
    renderer.beginFrame(width, height);
    renderer.setCamera({0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 1.0f, 0.25f, 100.0f);
    renderer.drawMeshRange(mesh, 0, 3, view::Mat4{}, *texture, {1.0f, 1.0f, 1.0f, 1.0f});
    // Reading the pixels makes GL finish the draw, which could otherwise still be queued.
    gl.read();
}

} // namespace cli
