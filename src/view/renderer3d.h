#pragma once
// The 3D renderer of the preview: OpenGL 3.3 core through libepoxy, one lit textured mesh shader
// (ambient light + one directional light, texture x colour) and one line shader.
//
// Space and matrices: the preview's space is left-handed (x right, y up, z away from a viewer
// looking from -z), and matrices act on row vectors (v' = v * M), so a world-view-projection
// product reads world * view * projection. Front faces are the ones whose corners run clockwise
// on screen (the documents' winding); back faces are culled in solid mode.
//
// Resources: meshes and textures stay owned by their handles (convert::MeshHandle and
// convert::TextureHandle). The first draw uploads them and keeps the GL objects in the handle's
// `gpu` slot, whose deleter frees them, so they go away with the last handle. Objects made by a
// renderer that no longer exists are neither used nor deleted (their context is gone).
//
// All calls need the GL context current on the calling thread. Release the models (their handles)
// and the renderer before the context is destroyed, so their GL objects are deleted in it.
#include "convert/converted_model.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace view {

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

struct ColorF {
    float r = 0, g = 0, b = 0, a = 1;
};

// 4x4 float matrix for row vectors, stored row by row: m[row * 4 + column].
struct Mat4 {
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

Mat4 operator*(const Mat4& a, const Mat4& b);
// Point v (w = 1) times M, divided by the resulting w.
Vec3 transformPoint(const Vec3& v, const Mat4& m);
// Left-handed view matrix: the eye looks at target; z grows away from the eye.
Mat4 lookAtLH(const Vec3& eye, const Vec3& target, const Vec3& up);
// Left-handed perspective projection to OpenGL clip space (depth -1 at nearZ, +1 at farZ).
Mat4 perspectiveLH(float fovYRadians, float aspect, float nearZ, float farZ);
Mat4 orthoLH(float width, float height, float nearZ, float farZ);

enum class Shading { lit, flat };

enum class Rasterizer {
    solidCullBack,     // filled, back faces culled
    solidCullNone,     // filled, both sides (lines use this)
    wireframeCullNone, // triangle edges only, both sides
};

struct Line3D {
    Vec3 from, to;
    ColorF color;
};

// How the engine's stock shaders light one material (the engine view): the colour times the
// ambient and each directional light, plus a white Blinn highlight (times `highlight`, the colour
// a textured pass multiplies everything by). Directions point towards the light in the
// renderer's view space (x right, y up, z away from the viewer). No light: drawn unlit.
inline constexpr int kEngineLights = 8; // more are not drawn
struct EngineLight {
    int lightCount = 0;
    ColorF ambient{0, 0, 0, 1};
    std::array<Vec3, kEngineLights> towardsLight{};
    std::array<ColorF, kEngineLights> lightColor{};
    float specularExponent = 0.0f; // 0: no highlight
    ColorF highlight{1, 1, 1, 1};
};

// One draw of a recorded picture with all it is drawn with: a batch of lines, or a range of a
// mesh's indices. It holds the GL objects it draws, so the picture can be drawn again later, and
// a draw of other data can never compare equal to it.
struct PictureDraw {
    std::vector<Line3D> lines; // lines when not empty; otherwise the mesh range below
    std::shared_ptr<void> mesh, texture;
    uint32_t start = 0, count = 0;
    Mat4 world, view, projection;
    ColorF color, ambient, lightColor;
    Vec3 lightDirection;
    Rasterizer rasterizer = Rasterizer::solidCullBack;
    bool flat = false;       // flat shading (the engine view)
    EngineLight engineLight; // with flat
};

// A 3D picture recorded instead of drawn (Renderer3D::beginRecording), to be compared with the
// picture on show and drawn later, at once or a part at a time.
struct Picture {
    int width = 0, height = 0;
    ColorF background;
    std::vector<PictureDraw> draws;
    // False when a mesh or texture waited for the upload budget: the picture lacks its draws.
    bool complete = true;
    uint64_t indices = 0; // of every mesh draw (two per line for the line batches)
};

// Same size, background and draws (the same GL objects, ranges, matrices, colours and lights).
bool samePicture(const Picture& a, const Picture& b);

// Asks Mesa's software renderer (llvmpipe) to compile shaders without LLVM's optimisation passes,
// unless GALLIVM_PERF already says how. It compiles each new draw state within the draw that meets
// it (the window's frame, the thumbnail's one draw); without the passes that takes a fraction of
// the time, the pictures are the same to the byte (the corpus, both shadings), and these simple
// shaders draw no slower (the benchmark's turning frame rate). It sets an environment variable,
// so call it before any other thread starts.
void preferQuickShaderCompiles();

// How far the drawing of a picture part by part has got.
struct PictureCursor {
    size_t draw = 0;     // the next draw
    uint32_t offset = 0; // indices of it drawn already
    uint64_t indicesDrawn = 0;
    bool done(const Picture& picture) const { return draw >= picture.draws.size(); }
};

class Renderer3D {
  public:
    Renderer3D();
    ~Renderer3D();
    Renderer3D(const Renderer3D&) = delete;
    Renderer3D& operator=(const Renderer3D&) = delete;

    // Compiles the shaders and makes the line buffer. Needs a current OpenGL 3.3 core context.
    // On failure returns false and says why in `error`; every draw call is then a no-op.
    bool init(std::string* error = nullptr);
    bool ready() const { return ready_; }
    // Deletes the renderer's GL objects while their context is still current, before the window
    // goes; meshes and textures uploaded so far are then treated as belonging to a context that is
    // gone. Calling GL after the context is deleted (from the destructor) aborts in the loader.
    void releaseGl();

    // Frame: viewport (window pixels; also the projection's aspect ratio) and clearing of colour
    // and depth with the background.
    void beginFrame(int width, int height);

    // Camera: eye, look-at point, up direction, vertical field of view and clip distances.
    // The projection follows the size given to the latest beginFrame.
    void setCamera(const Vec3& eye, const Vec3& target, const Vec3& up, float fovYRadians, float nearZ,
                   float farZ);
    // The same with a parallel projection whose picture is viewHeight units high.
    void setOrthoCamera(const Vec3& eye, const Vec3& target, const Vec3& up, float viewHeight, float nearZ,
                        float farZ);
    const Mat4& view() const { return view_; }
    const Mat4& projection() const { return projection_; }

    // Lighting: ambient colour (rgb used) and light slot 0, a directional light. `direction`
    // points from the model towards the light; faces turned towards it are lit fully.
    void setAmbientLight(const ColorF& ambient) { ambient_ = ambient; }
    const ColorF& ambientLight() const { return ambient_; }
    void setLight0(const Vec3& direction, const ColorF& color);
    const Vec3& light0Direction() const { return lightDirection_; }
    const ColorF& light0Color() const { return lightColor_; }

    void setBackground(const ColorF& color) { background_ = color; }
    const ColorF& background() const { return background_; }

    // Mesh shading, kept until changed: lit (texture x colour, ambient + light slot 0, fully
    // transparent pixels dropped) or flat (texture x colour as it is, as an unlit engine shader
    // draws it: no light, every pixel blended and depth-written).
    void setShading(Shading s) { shading_ = s; }
    Shading shading() const { return shading_; }

    // Rasterizer states, kept until changed. Meshes start solid with back faces culled.
    void setMeshRasterizer(Rasterizer r) { meshRasterizer_ = r; }
    Rasterizer meshRasterizer() const { return meshRasterizer_; }
    void setLineRasterizer(Rasterizer r) { lineRasterizer_ = r; }

    // Coloured 3D lines, depth-tested.
    void drawLines(std::span<const Line3D> lines);

    // Draws `count` indices of the mesh from index position `start` (a range of its triangle list)
    // with a world matrix, a texture (sampled with repeat, rows top to bottom = v 0 to 1) and a
    // colour that multiplies the texture. Ranges beyond the index list are cut to it.
    // With flat shading, engineLight (when given) lights it as the engine does.
    void drawMeshRange(const convert::MeshData& mesh, uint32_t start, uint32_t count, const Mat4& world,
                       const convert::TextureImage& texture, const ColorF& color,
                       const EngineLight* engineLight = nullptr);

    // Recording: until endRecording, drawLines and drawMeshRange add to `into` (after uploading
    // what they need, within the upload budget) instead of drawing. `into` starts empty with the
    // frame's size and background.
    void beginRecording(Picture& into);
    void endRecording();
    // Draws the picture's draws from `from` on into the bound framebuffer, about maxIndices
    // indices of them (whole triangles; 0 = all), in order; returns where it stopped. Drawn in
    // parts into one framebuffer, a picture has the same pixels as drawn at once.
    PictureCursor drawPicture(const Picture& picture, PictureCursor from, uint64_t maxIndices = 0);

    // Meshes go up to the GPU in slices of at most this many bytes per frame in all, and of no
    // more than about 25 ms at the speed measured (0: no limit; a frame always sends at least a
    // slice of 256 KiB). A mesh is drawn once all of it is
    // up; until then its draws are left out (and a recorded picture is incomplete), so a big model
    // appears after a few quick frames instead of one long one.
    void setUploadBudget(size_t bytesPerFrame) { uploadBudget_ = bytesPerFrame; }
    // Meshes left out of the current frame so far because they are not all up yet.
    int deferredUploads() const { return deferredUploads_; }
    // All of the mesh is on the GPU of this renderer.
    bool meshUploaded(const convert::MeshData& mesh) const;
    // Time spent uploading meshes and textures in the current frame so far.
    uint64_t uploadMicros() const { return uploadMicros_; }

    // Count of uploads done so far (meshes, textures), for tests of upload-once.
    int meshUploads() const { return meshUploads_; }
    int textureUploads() const { return textureUploads_; }

  private:
    struct Impl;
    unsigned meshGpu(const convert::MeshData& mesh, uint32_t* indexCount);
    unsigned textureGpu(const convert::TextureImage& texture);
    void applyRasterizer(Rasterizer r);
    void updateProjection();
    void drawLinesWith(std::span<const Line3D> lines, Rasterizer rasterizer, const Mat4& viewProjection);
    void drawRange(unsigned vao, unsigned texture, uint32_t start, uint32_t count, const PictureDraw& state);

    bool ready_ = false;
    std::unique_ptr<Impl> impl_;
    // Identifies this renderer's context in the resources it uploads.
    std::shared_ptr<int> contextToken_;
    Mat4 view_, projection_;
    int width_ = 800, height_ = 600;
    float fovY_ = 1.0471976f, nearZ_ = 0.1f, farZ_ = 100000.0f;
    float orthoHeight_ = 0.0f; // > 0: a parallel projection this many units high
    ColorF ambient_{0.5f, 0.5f, 0.5f, 1.0f};
    Vec3 lightDirection_{0.408248f, 0.408248f, -0.816497f}; // a document's default light
    ColorF lightColor_{1, 1, 1, 1};
    ColorF background_{0.16f, 0.19f, 0.24f, 1.0f}; // dark slate until the user picks a colour
    Rasterizer meshRasterizer_ = Rasterizer::solidCullBack;
    Shading shading_ = Shading::lit;
    Rasterizer lineRasterizer_ = Rasterizer::solidCullNone;
    int meshUploads_ = 0, textureUploads_ = 0;
    size_t uploadBudget_ = 0, uploadedThisFrame_ = 0;
    int deferredUploads_ = 0;
    uint64_t uploadMicros_ = 0;
    double uploadBytesPerMicro_ = 100.0; // measured as meshes go up
    Picture* recording_ = nullptr;
};

} // namespace view
