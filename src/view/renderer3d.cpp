/*
 * Draws lines and textured meshes with OpenGL 3.3, either at once or by recording them into a
 * Picture that drawPicture replays in portions. init needs a current context and must succeed
 * before anything is drawn; beginFrame then starts a frame and its upload accounting. A mesh draw
 * first gets its GPU objects from meshGpu and textureGpu, which may spread uploads over several
 * frames, and is left out until both are ready. Those objects live in the mesh and image and refer
 * to contextToken_, which tells whether they belong to this renderer's present context.
 */
#include "view/renderer3d.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <vector>

namespace view {

// The last argument 0 keeps a value already set in the environment. Mesa's software rasterizer
// reads this variable when it starts, so the call has to come before the GL context is made.
void preferQuickShaderCompiles() {
    setenv("GALLIVM_PERF", "nopt", 0);
}

// ---- matrices (row vectors) -------------------------------------------------------------

Mat4 operator*(const Mat4& a, const Mat4& b) {
    // With row vectors the left matrix acts first, so world * view * projection takes a point from
    // model space to clip space in reading order.
    Mat4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a.m[i * 4 + k] * b.m[k * 4 + j];
            r.m[i * 4 + j] = s;
        }
    return r;
}

// Treats v as (x, y, z, 1) and divides by the resulting w. A w of 0, as for a point in the eye's
// plane under perspectiveLH, is replaced by 1 to avoid dividing by zero.
Vec3 transformPoint(const Vec3& v, const Mat4& m) {
    float out[4];
    for (int j = 0; j < 4; ++j) out[j] = v.x * m.m[j] + v.y * m.m[4 + j] + v.z * m.m[8 + j] + m.m[12 + j];
    const float w = out[3] != 0 ? out[3] : 1.0f;
    return {out[0] / w, out[1] / w, out[2] / w};
}

namespace {

// Under an upload budget: the least a frame sends of a mesh, and the time a frame may spend
// sending.
constexpr size_t kMinUploadSlice = size_t(256) << 10;
constexpr uint64_t kUploadMicrosPerFrame = 25000;

// Adds the time from its making to its end to a counter.
struct TimeInto {
    // A reference, so the counter must outlive this object. The destructor adds the time on
    // whichever return path the function leaves by.
    uint64_t& total;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    ~TimeInto() {
        total += uint64_t(
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
                .count());
    }
};

Vec3 sub(const Vec3& a, const Vec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
float length(const Vec3& a) {
    return std::sqrt(dot(a, a));
}
// A zero vector stays zero instead of becoming NaN; lookAtLH and setLight0 test for that to choose
// a fallback.
Vec3 normalize(const Vec3& a) {
    const float l = length(a);
    return l > 0 ? Vec3{a.x / l, a.y / l, a.z / l} : Vec3{};
}

} // namespace

// The axes form the columns of the matrix and the last row moves the eye to the origin. An eye at
// (0, 0, -5) looking at the origin gives a last row z of 5, so the origin lies 5 units in front.
Mat4 lookAtLH(const Vec3& eye, const Vec3& target, const Vec3& up) {
    Vec3 z = normalize(sub(target, eye));
    if (length(z) == 0) z = {0, 0, 1};
    // Near the poles the cross product is tiny but still exact and still says which way is right:
    // the orbit camera clamped straight above the model keeps turning with its yaw. Only a view
    // exactly along the up direction has no right vector; any horizontal one will do then.
    Vec3 x = normalize(cross(up, z));
    // The helper axis is switched when the view runs nearly along z, so the second cross product
    // cannot vanish too. Looking straight down, z = (0, -1, 0), gives the right vector (1, 0, 0).
    if (length(x) == 0) x = normalize(cross(std::fabs(z.z) < 0.9f ? Vec3{0, 0, 1} : Vec3{1, 0, 0}, z));
    const Vec3 y = cross(z, x);
    Mat4 v;
    v.m = {x.x, y.x, z.x, 0, x.y, y.y, z.y, 0, x.z, y.z, z.z, 0, -dot(x, eye), -dot(y, eye), -dot(z, eye), 1};
    return v;
}

// Depth nearZ..farZ along +z to -1..1, as perspectiveLH does.
Mat4 orthoLH(float width, float height, float nearZ, float farZ) {
    // An empty or reversed depth range counts as 1 deep, which avoids a division by zero.
    const float depth = farZ > nearZ ? farZ - nearZ : 1.0f;
    Mat4 p;
    // With near 1 and far 11 the depth is 10: z = 1 gives 0.2 - 1.2 = -1, and z = 11 gives 2.2 -
    // 1.2 = 1.
    p.m = {2.0f / width,
           0,
           0,
           0,
           0,
           2.0f / height,
           0,
           0,
           0,
           0,
           2.0f / depth,
           0,
           0,
           0,
           -(farZ + nearZ) / depth,
           1};
    return p;
}

// nearZ and farZ must differ, as their difference is a divisor. The 1 in element 11 copies the
// view depth into w, so the perspective divide makes distant things smaller; after it nearZ lands
// on -1 and farZ on 1.
Mat4 perspectiveLH(float fovYRadians, float aspect, float nearZ, float farZ) {
    // A 60 degree field gives 1 / tan(30 degrees) = 1.732, so a point at height 0.577 and depth 1
    // lands on the top edge.
    const float ys = 1.0f / std::tan(fovYRadians * 0.5f);
    const float xs = ys / (aspect > 0 ? aspect : 1.0f);
    Mat4 p;
    p.m = {xs,
           0,
           0,
           0,
           0,
           ys,
           0,
           0,
           0,
           0,
           (farZ + nearZ) / (farZ - nearZ),
           1,
           0,
           0,
           -2.0f * nearZ * farZ / (farZ - nearZ),
           0};
    return p;
}

// ---- GL objects --------------------------------------------------------------------------

namespace {

// Passes the normal on in two spaces: world space for the lit preview, whose light direction is
// given there, and view space for the engine view, whose lights are relative to the viewer.
// Attribute locations 0, 1 and 2 must match the pointers set up in meshGpu.
const char* kMeshVertex = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_texcoord;
uniform mat4 u_worldViewProjection;
uniform mat4 u_world;
uniform mat4 u_worldView;
out vec3 v_normal;
out vec3 v_viewNormal;
out vec3 v_viewPosition;
out vec2 v_texcoord;
void main() {
    gl_Position = u_worldViewProjection * vec4(a_position, 1.0);
    v_normal = mat3(u_world) * a_normal;
    v_viewNormal = mat3(u_worldView) * a_normal;
    v_viewPosition = (u_worldView * vec4(a_position, 1.0)).xyz;
    v_texcoord = a_texcoord;
}
)";

// The two light arrays hold 8 entries, so kEngineLights must not exceed 8. The engine branch
// returns before the discard below it; the lit branch drops fully transparent pixels, so they
// write no depth, and caps the light at 1: ambient 0.6 plus 0.6 of diffuse light counts as 1. A
// normal of almost zero length gets ambient light alone instead of a division by zero.
const char* kMeshFragment = R"(#version 330 core
in vec3 v_normal;
in vec3 v_viewNormal;
in vec3 v_viewPosition;
in vec2 v_texcoord;
uniform sampler2D u_texture;
uniform vec4 u_color;
uniform vec3 u_ambient;
uniform vec3 u_lightDirection;
uniform vec3 u_lightColor;
uniform int u_flat;
uniform int u_engineLights;
uniform vec3 u_engineAmbient;
uniform vec3 u_engineTowards[8];
uniform vec3 u_engineColors[8];
uniform float u_engineExponent;
uniform vec3 u_engineHighlight;
out vec4 o_color;
void main() {
    vec4 base = texture(u_texture, v_texcoord) * u_color;
    // Engine view: as the engine's stock shaders draw (no clamping of the light, fully
    // transparent pixels still write depth); without lights, the colour as it is.
    if (u_flat != 0) {
        if (u_engineLights == 0) {
            o_color = base;
            return;
        }
        vec3 n = normalize(v_viewNormal);
        vec3 lit = base.rgb * u_engineAmbient;
        for (int i = 0; i < u_engineLights; ++i) {
            vec3 l = normalize(u_engineTowards[i]);
            lit += u_engineColors[i] * base.rgb * max(dot(n, l), 0.0);
            if (u_engineExponent > 0.0) {
                vec3 h = normalize(l + normalize(-v_viewPosition));
                lit += vec3(pow(clamp(dot(n, h), 0.0, 1.0), u_engineExponent)) * u_engineHighlight;
            }
        }
        o_color = vec4(lit, base.a);
        return;
    }
    if (base.a <= 0.0) discard;
    float len = length(v_normal);
    float diffuse = len > 1e-6 ? max(dot(v_normal / len, u_lightDirection), 0.0) : 0.0;
    vec3 light = min(u_ambient + u_lightColor * diffuse, vec3(1.0));
    o_color = vec4(base.rgb * light, base.a);
}
)";

// Line points are already in world space, so there is no world matrix. The locations match the
// attribute setup in init.
const char* kLineVertex = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec4 a_color;
uniform mat4 u_viewProjection;
out vec4 v_color;
void main() {
    gl_Position = u_viewProjection * vec4(a_position, 1.0);
    v_color = a_color;
}
)";

const char* kLineFragment = R"(#version 330 core
in vec4 v_color;
out vec4 o_color;
void main() { o_color = v_color; }
)";

// Returns 0 on failure, with the driver's log in error when the caller gave one. The shader object
// is deleted here in that case, so the caller has nothing to free.
GLuint compileShader(GLenum type, const char* source, std::string* error) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        if (error) *error = std::string("shader compile failed: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Returns 0 when either shader or the link fails, leaving no GL object behind.
GLuint linkProgram(const char* vs, const char* fs, std::string* error) {
    GLuint v = compileShader(GL_VERTEX_SHADER, vs, error);
    if (!v) return 0;
    GLuint f = compileShader(GL_FRAGMENT_SHADER, fs, error);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Shaders attached to a program are just marked for deletion here; GL frees them together with
    // the program.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        if (error) *error = std::string("shader link failed: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// GL objects of one uploaded mesh; lives in MeshData::gpu.
struct GpuMesh {
    // Expires when the renderer replaces or drops its token. The destructor then skips the GL
    // calls, since these names could by now belong to other objects in a new context.
    std::weak_ptr<int> context;
    GLuint vao = 0, vbo = 0, ebo = 0;
    uint32_t indexCount = 0;
    // One position over both buffers: below the vertex size the next bytes are vertices, above it
    // indices. It lets an upload stop in any frame and go on in a later one.
    size_t bytesUp = 0;    // of the vertices, then the indices, sent so far
    bool complete = false; // everything sent: the mesh can be drawn
    // While the token is alive this calls GL, so the last owner of the mesh must let go of it with
    // that context current.
    ~GpuMesh() {
        if (context.expired()) return; // the context and everything in it are gone already
        glDeleteVertexArrays(1, &vao);
        glDeleteBuffers(1, &vbo);
        glDeleteBuffers(1, &ebo);
    }
};

// GL texture of one uploaded image; lives in TextureImage::gpu.
struct GpuTexture {
    // Works as in GpuMesh: once the token has expired, the texture name is not touched.
    std::weak_ptr<int> context;
    GLuint texture = 0;
    ~GpuTexture() {
        if (!context.expired()) glDeleteTextures(1, &texture);
    }
};

// The field order is the vertex format: init points attribute 0 at x and attribute 1 at r.
struct LineVertex {
    float x, y, z;
    float r, g, b, a;
};

} // namespace

struct Renderer3D::Impl {
    GLuint meshProgram = 0, lineProgram = 0;
    // Location -1 is one GL silently ignores, so a uniform that the driver removed as unused does
    // no harm.
    GLint uWorldViewProjection = -1, uWorld = -1, uTexture = -1, uColor = -1, uAmbient = -1,
          uLightDirection = -1, uLightColor = -1, uLineViewProjection = -1, uFlat = -1;
    GLint uWorldView = -1, uEngineLights = -1, uEngineAmbient = -1, uEngineTowards = -1, uEngineColors = -1,
          uEngineExponent = -1, uEngineHighlight = -1;
    GLuint lineVao = 0, lineVbo = 0;
    // Kept between draws so that its memory is reused.
    std::vector<LineVertex> lineScratch;
};

// The int's value has no meaning; the token's identity and lifetime are what the GPU objects
// check.
Renderer3D::Renderer3D() : contextToken_(std::make_shared<int>(0)) {}

// Deletes GL objects, so a renderer that was initialised must be destroyed while its context is
// still current.
Renderer3D::~Renderer3D() {
    releaseGl();
}

// Deletes the renderer's own programs and line buffers, but not meshes and textures: a new token
// makes them stale, and they go with the context. The next draw after another init uploads them
// afresh.
void Renderer3D::releaseGl() {
    if (impl_ && ready_) {
        glDeleteProgram(impl_->meshProgram);
        glDeleteProgram(impl_->lineProgram);
        glDeleteVertexArrays(1, &impl_->lineVao);
        glDeleteBuffers(1, &impl_->lineVbo);
    }
    impl_.reset();
    ready_ = false;
    contextToken_ = std::make_shared<int>(0);
}

// A second call on a ready renderer does nothing and returns true. After a failure the renderer
// stays not ready, and its drawing calls return without touching GL.
bool Renderer3D::init(std::string* error) {
    if (ready_) return true;
    if (epoxy_gl_version() < 33) {
        if (error)
            *error = "OpenGL 3.3 is not available (version " + std::to_string(epoxy_gl_version()) + ")";
        return false;
    }
    // Held locally until everything has succeeded, so impl_ and ready_ are set together.
    auto impl = std::make_unique<Impl>();
    impl->meshProgram = linkProgram(kMeshVertex, kMeshFragment, error);
    if (!impl->meshProgram) return false;
    impl->lineProgram = linkProgram(kLineVertex, kLineFragment, error);
    if (!impl->lineProgram) {
        // Impl has no destructor that frees GL objects, so the first program must be deleted by
        // hand.
        glDeleteProgram(impl->meshProgram);
        return false;
    }
    GLuint p = impl->meshProgram;
    impl->uWorldViewProjection = glGetUniformLocation(p, "u_worldViewProjection");
    impl->uWorld = glGetUniformLocation(p, "u_world");
    impl->uTexture = glGetUniformLocation(p, "u_texture");
    impl->uColor = glGetUniformLocation(p, "u_color");
    impl->uAmbient = glGetUniformLocation(p, "u_ambient");
    impl->uLightDirection = glGetUniformLocation(p, "u_lightDirection");
    impl->uLightColor = glGetUniformLocation(p, "u_lightColor");
    impl->uFlat = glGetUniformLocation(p, "u_flat");
    impl->uWorldView = glGetUniformLocation(p, "u_worldView");
    impl->uEngineLights = glGetUniformLocation(p, "u_engineLights");
    impl->uEngineAmbient = glGetUniformLocation(p, "u_engineAmbient");
    impl->uEngineTowards = glGetUniformLocation(p, "u_engineTowards");
    impl->uEngineColors = glGetUniformLocation(p, "u_engineColors");
    impl->uEngineExponent = glGetUniformLocation(p, "u_engineExponent");
    impl->uEngineHighlight = glGetUniformLocation(p, "u_engineHighlight");
    impl->uLineViewProjection = glGetUniformLocation(impl->lineProgram, "u_viewProjection");

    glGenVertexArrays(1, &impl->lineVao);
    glGenBuffers(1, &impl->lineVbo);
    // The vertex array remembers both attribute pointers and the buffer they read from, so
    // drawLinesWith has to refill the buffer but not describe it again.
    glBindVertexArray(impl->lineVao);
    glBindBuffer(GL_ARRAY_BUFFER, impl->lineVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(LineVertex), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(LineVertex),
                          reinterpret_cast<void*>(offsetof(LineVertex, r)));
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    impl_ = std::move(impl);
    ready_ = true;
    return true;
}

// The size is kept at 1 or more, so a minimised window of height 0 does not lead to a division by
// zero in the aspect ratio.
void Renderer3D::beginFrame(int width, int height) {
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    updateProjection();
    // The upload allowance is counted per frame, so without this reset a used-up budget would hold
    // back later uploads.
    uploadedThisFrame_ = 0;
    deferredUploads_ = 0;
    uploadMicros_ = 0;
    if (!ready_) return;
    glViewport(0, 0, width_, height_);
    // Scissor and depth mask also limit glClear, so state left over from other drawing could leave
    // part of the picture or the depth buffer uncleared.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearColor(background_.r, background_.g, background_.b, background_.a);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void Renderer3D::setCamera(const Vec3& eye, const Vec3& target, const Vec3& up, float fovYRadians,
                           float nearZ, float farZ) {
    view_ = lookAtLH(eye, target, up);
    fovY_ = fovYRadians;
    // Height 0 is the mark for a perspective camera in updateProjection.
    orthoHeight_ = 0.0f;
    nearZ_ = nearZ;
    farZ_ = farZ;
    updateProjection();
}

void Renderer3D::setOrthoCamera(const Vec3& eye, const Vec3& target, const Vec3& up, float viewHeight,
                                float nearZ, float farZ) {
    view_ = lookAtLH(eye, target, up);
    // A height of 0 or less becomes 1, because 0 would switch updateProjection to perspective.
    orthoHeight_ = viewHeight > 0.0f ? viewHeight : 1.0f;
    nearZ_ = nearZ;
    farZ_ = farZ;
    updateProjection();
}

// Called for a new size as well as for a new camera, so beginFrame and the camera setters work in
// either order. At 800 x 600 an orthographic height of 30 gives a width of 40.
void Renderer3D::updateProjection() {
    const float aspect = static_cast<float>(width_) / static_cast<float>(height_);
    projection_ = orthoHeight_ > 0.0f ? orthoLH(orthoHeight_ * aspect, orthoHeight_, nearZ_, farZ_)
                                      : perspectiveLH(fovY_, aspect, nearZ_, farZ_);
}

// The shader takes the dot product of this vector with the normal, so it points towards the light.
// A zero vector falls back to straight up.
void Renderer3D::setLight0(const Vec3& direction, const ColorF& color) {
    const Vec3 d = normalize(direction);
    lightDirection_ = length(d) > 0 ? d : Vec3{0, 1, 0};
    lightColor_ = color;
}

void Renderer3D::applyRasterizer(Rasterizer r) {
    // Polygon mode and culling are global GL state, which is why the draw functions put the
    // polygon mode back to filled when they finish.
    glPolygonMode(GL_FRONT_AND_BACK, r == Rasterizer::wireframeCullNone ? GL_LINE : GL_FILL);
    if (r == Rasterizer::solidCullBack) {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CW); // clockwise on screen is the front in this space
    } else {
        glDisable(GL_CULL_FACE);
    }
}

void Renderer3D::drawLines(std::span<const Line3D> lines) {
    if (!ready_ || lines.empty()) return;
    if (recording_) {
        // The lines, camera and rasterizer are copied, so later changes to them do not alter the
        // recorded picture.
        PictureDraw d;
        d.lines.assign(lines.begin(), lines.end());
        d.view = view_;
        d.projection = projection_;
        d.rasterizer = lineRasterizer_;
        // Two per line, the same measure that drawPicture counts against its limit.
        recording_->indices += 2 * lines.size();
        recording_->draws.push_back(std::move(d));
        return;
    }
    drawLinesWith(lines, lineRasterizer_, view_ * projection_);
}

// Uses impl_ without a check, so callers must have tested ready_.
void Renderer3D::drawLinesWith(std::span<const Line3D> lines, Rasterizer rasterizer,
                               const Mat4& viewProjection) {
    std::vector<LineVertex>& v = impl_->lineScratch;
    v.clear();
    v.reserve(lines.size() * 2);
    for (const Line3D& l : lines) {
        v.push_back({l.from.x, l.from.y, l.from.z, l.color.r, l.color.g, l.color.b, l.color.a});
        v.push_back({l.to.x, l.to.y, l.to.z, l.color.r, l.color.g, l.color.b, l.color.a});
    }
    applyRasterizer(rasterizer);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glEnable(GL_BLEND);
    // Colour is weighted by the source alpha, while alpha itself adds up as coverage: 0.5 drawn
    // over 0.5 gives 0.5 + 0.5 * 0.5 = 0.75. With the colour factors it would come out as 0.5.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(impl_->lineProgram);
    // Matrices are stored row by row for row vectors; handing them to GL untransposed makes GLSL
    // see the transpose, which is exactly the column-vector form M^T * v.
    glUniformMatrix4fv(impl_->uLineViewProjection, 1, GL_FALSE, viewProjection.m.data());
    glBindVertexArray(impl_->lineVao);
    glBindBuffer(GL_ARRAY_BUFFER, impl_->lineVbo);
    // Gives the buffer fresh storage, so the driver need not wait for an earlier draw that still
    // reads the old contents.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(LineVertex)), v.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(v.size()));
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glUseProgram(0);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

// Returns the mesh's vertex array, or 0 while any part of it is still to be sent; indexCount stays
// 0 until then. Each call may send one more slice, within the frame's limits on bytes and time.
unsigned Renderer3D::meshGpu(const convert::MeshData& mesh, uint32_t* indexCount) {
    *indexCount = 0;
    auto* g = static_cast<GpuMesh*>(mesh.gpu.get());
    if (g && g->context.lock() != contextToken_) g = nullptr; // made by a renderer that is gone
    if (g && g->complete) {
        *indexCount = g->indexCount;
        return g->vao;
    }
    const size_t vertexBytes = mesh.vertices.size() * sizeof(convert::PartVertex);
    const size_t indexBytes = mesh.indices.size() * sizeof(uint32_t);
    const size_t left = vertexBytes + indexBytes - (g ? g->bytesUp : 0);
    // What this frame may still send: all of it without a budget; otherwise what the budget has
    // left, but at least one slice in a frame, so every mesh makes progress.
    size_t allowance = left;
    // A budget of 0 means no limit. Otherwise the smaller of two allowances counts: the bytes left
    // in the budget, and the time left times the measured speed. With 10000 microseconds left at
    // 200 bytes each, that second one is 2 MB.
    if (uploadBudget_ > 0) {
        allowance = uploadBudget_ > uploadedThisFrame_ ? uploadBudget_ - uploadedThisFrame_ : 0;
        // No more than the frame's upload time allows at the speed measured so far: copying into
        // fresh pages is many times slower on a busy machine or with memory never touched before.
        const uint64_t timeLeft =
            kUploadMicrosPerFrame > uploadMicros_ ? kUploadMicrosPerFrame - uploadMicros_ : 0;
        allowance = std::min(allowance, size_t(uploadBytesPerMicro_ * double(timeLeft)));
        // The first upload of a frame gets its slice even when the speed estimate allows less, so
        // a low estimate cannot stall uploading for good.
        if (uploadedThisFrame_ == 0) allowance = std::max(allowance, kMinUploadSlice);
        allowance = std::min(allowance, left);
        // Not worth starting a mesh for a sliver of it; a later frame starts it whole.
        if (allowance == 0 || (!g && allowance < std::min(left, kMinUploadSlice))) {
            // Nothing has been created or charged yet, so a later frame can simply try again.
            ++deferredUploads_;
            return 0;
        }
    }
    const auto sliceStart = std::chrono::steady_clock::now();
    const TimeInto timed{uploadMicros_};
    // Charged before sending, so the next mesh or texture in this frame sees what is left.
    uploadedThisFrame_ += allowance;
    if (!g) {
        auto made = std::make_shared<GpuMesh>();
        made->context = contextToken_;
        made->indexCount = static_cast<uint32_t>(mesh.indices.size());
        glGenVertexArrays(1, &made->vao);
        glGenBuffers(1, &made->vbo);
        glGenBuffers(1, &made->ebo);
        glBindVertexArray(made->vao);
        glBindBuffer(GL_ARRAY_BUFFER, made->vbo);
        // A null pointer reserves the full size without copying; the slices below fill it in.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexBytes), nullptr, GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, made->ebo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexBytes), nullptr, GL_STATIC_DRAW);
        const GLsizei stride = sizeof(convert::PartVertex);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(convert::PartVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(convert::PartVertex, normal)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(convert::PartVertex, texcoord)));
        // Unbound so that a later element buffer binding cannot replace the one stored in this
        // vertex array.
        glBindVertexArray(0);
        g = made.get();
        // The mesh now owns the object and g stays a plain pointer to it. An entry left from
        // another context is released here.
        mesh.gpu = std::move(made);
    }
    // Vertices first, then indices, from where the previous slice stopped.
    size_t send = allowance;
    if (g->bytesUp < vertexBytes) {
        // With 300000 vertex bytes and slices of 262144, the first slice is all vertices; the
        // second sends the remaining 37856 and uses what is left of it for indices.
        const size_t n = std::min(send, vertexBytes - g->bytesUp);
        glBindBuffer(GL_ARRAY_BUFFER, g->vbo);
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(g->bytesUp), static_cast<GLsizeiptr>(n),
                        reinterpret_cast<const char*>(mesh.vertices.data()) + g->bytesUp);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        g->bytesUp += n;
        send -= n;
    }
    if (send > 0 && g->bytesUp >= vertexBytes) {
        // Whole indices only, except at the very end (the allowance is cut to what is left).
        const size_t first = (g->bytesUp - vertexBytes) / sizeof(uint32_t);
        // Rounds down to whole indices, so 10 bytes send 2. At least one goes up even for fewer
        // than 4 bytes, otherwise a small remainder would send nothing.
        const size_t count = std::max<size_t>(send / sizeof(uint32_t), 1);
        const size_t end = std::min(mesh.indices.size(), first + count);
        // Corners that name no vertex would make the GPU read past the buffer; point them at
        // vertex 0, which turns their triangles into invisible slivers.
        const uint32_t* indices = mesh.indices.data() + first;
        // Filled just when an index is out of range; the mesh's own data stays unchanged.
        std::vector<uint32_t> checked;
        const size_t vertexCount = mesh.vertices.size();
        if (std::any_of(indices, mesh.indices.data() + end, [&](uint32_t k) { return k >= vertexCount; })) {
            checked.assign(indices, mesh.indices.data() + end);
            for (uint32_t& k : checked)
                if (k >= vertexCount) k = 0;
            indices = checked.data();
        }
        // The element buffer is part of the vertex array's state: bound through it.
        glBindVertexArray(g->vao);
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(first * sizeof(uint32_t)),
                        static_cast<GLsizeiptr>((end - first) * sizeof(uint32_t)), indices);
        glBindVertexArray(0);
        // Taken from the last index sent, not from the allowance, because rounding can make the
        // two differ. The next slice thus starts on an index boundary.
        g->bytesUp = vertexBytes + end * sizeof(uint32_t);
    }
    // Slices long enough to measure teach the speed; it rises by half at most per slice.
    const auto took =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - sliceStart)
            .count();
    // Averages the old speed with the new one: from 1000 bytes per microsecond, a slice at 200
    // gives 600, and one at 3000 would give 2000 but is held to 1500. The floor of 1 keeps the
    // estimate from sinking to zero.
    if (took > 1000)
        uploadBytesPerMicro_ =
            std::max(1.0, std::min(0.5 * uploadBytesPerMicro_ + 0.5 * double(allowance) / double(took),
                                   1.5 * uploadBytesPerMicro_));
    if (g->bytesUp < vertexBytes + indexBytes) {
        ++deferredUploads_; // the rest goes up in the next frames
        return 0;
    }
    g->complete = true;
    // Counts finished meshes, not slices.
    ++meshUploads_;
    *indexCount = g->indexCount;
    return g->vao;
}

// Asks without uploading: false for a mesh that is partly sent or belongs to another context.
bool Renderer3D::meshUploaded(const convert::MeshData& mesh) const {
    const auto* g = static_cast<const GpuMesh*>(mesh.gpu.get());
    return g && g->complete && g->context.lock() == contextToken_;
}

// A texture goes up in one piece, unlike a mesh. Returns 0 when it has to wait for a later frame.
unsigned Renderer3D::textureGpu(const convert::TextureImage& image) {
    if (auto* g = static_cast<GpuTexture*>(image.gpu.get()); g && g->context.lock() == contextToken_)
        return g->texture;
    // Textures count against the upload budget like meshes (a third more for the mipmaps).
    const size_t bytes = size_t(std::max(image.width, 1)) * size_t(std::max(image.height, 1)) * 16 / 3;
    // The first upload of a frame passes whatever its size; otherwise a texture larger than the
    // whole budget would wait for ever. A 1024 x 1024 image counts as about 5.6 million bytes.
    if (uploadBudget_ > 0 && uploadedThisFrame_ > 0 && uploadedThisFrame_ + bytes > uploadBudget_) {
        ++deferredUploads_;
        return 0;
    }
    uploadedThisFrame_ += bytes;
    const TimeInto timed{uploadMicros_};
    auto g = std::make_shared<GpuTexture>();
    g->context = contextToken_;
    glGenTextures(1, &g->texture);
    glBindTexture(GL_TEXTURE_2D, g->texture);
    // The rows are tightly packed, so any row length or alignment set by other code would shift
    // the pixels.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    static const uint8_t kWhite[4] = {255, 255, 255, 255};
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // Besides the size limits, the pixel data must be long enough, or GL would read past its end.
    // Widening before the multiplication keeps large sizes from overflowing int.
    const bool usable = image.width > 0 && image.height > 0 && image.width <= maxSize &&
                        image.height <= maxSize &&
                        image.rgba.size() >= static_cast<size_t>(image.width) * image.height * 4;
    // Empties old errors, so that the check after the upload sees just its own.
    while (glGetError() != GL_NO_ERROR) {
    }
    // Row 0 of the image (its top) goes to t = 0, so texture coordinate (0, 0) is the top left
    // corner as in the documents.
    if (usable)
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     image.rgba.data());
    if (!usable || glGetError() != GL_NO_ERROR) // unusable image: plain white, like a missing one
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, kWhite);
    // The minifying filter set next reads the mipmaps; without them the texture would be
    // incomplete and not sample properly.
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    ++textureUploads_;
    // Read before the move below leaves g empty.
    const GLuint texture = g->texture;
    image.gpu = std::move(g);
    return texture;
}

// Draws or records one index range in the present camera, light and rasterizer state. It does
// nothing until the mesh is complete and the texture is there, and the texture is not requested
// before the mesh is complete.
void Renderer3D::drawMeshRange(const convert::MeshData& mesh, uint32_t start, uint32_t count,
                               const Mat4& world, const convert::TextureImage& texture, const ColorF& color,
                               const EngineLight* engineLight) {
    if (!ready_ || mesh.vertices.empty() || mesh.indices.empty() || count == 0) return;
    uint32_t indexCount = 0;
    const GLuint vao = meshGpu(mesh, &indexCount);
    const GLuint tex = vao ? textureGpu(texture) : 0;
    if (vao == 0 || tex == 0) {
        if (recording_) recording_->complete = false; // a later frame uploads it
        return;
    }
    if (start >= indexCount) return;
    // Cuts a range that runs past the end: of 300 indices, start 290 with count 30 leaves 10.
    // Subtracting avoids the overflow that start + count could have.
    count = std::min(count, indexCount - start);
    // A snapshot of all the state this draw depends on. Direct drawing and replay both go through
    // it, so they give the same result.
    PictureDraw d;
    d.start = start;
    d.count = count;
    d.world = world;
    d.view = view_;
    d.projection = projection_;
    d.color = color;
    d.ambient = ambient_;
    d.lightColor = lightColor_;
    d.lightDirection = lightDirection_;
    d.rasterizer = meshRasterizer_;
    d.flat = shading_ == Shading::flat;
    // Without flat shading the default stays, so a light that is not used cannot make two pictures
    // differ.
    if (d.flat && engineLight) d.engineLight = *engineLight;
    if (recording_) {
        // The picture shares ownership of the GPU objects, so it can still be replayed after the
        // model itself is gone.
        d.mesh = mesh.gpu;
        d.texture = texture.gpu;
        recording_->indices += count;
        recording_->draws.push_back(std::move(d));
        return;
    }
    drawRange(vao, tex, start, count, d);
}

// Takes its drawing state from d, not from the renderer's members, which may have changed since a
// recording. The range comes separately, because drawPicture passes parts of d's range.
void Renderer3D::drawRange(unsigned vao, unsigned tex, uint32_t start, uint32_t count, const PictureDraw& d) {
    applyRasterizer(d.rasterizer);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    glUseProgram(impl_->meshProgram);
    const Mat4 wvp = d.world * d.view * d.projection;
    glUniformMatrix4fv(impl_->uWorldViewProjection, 1, GL_FALSE, wvp.m.data()); // see drawLinesWith
    glUniformMatrix4fv(impl_->uWorld, 1, GL_FALSE, d.world.m.data());
    glUniform4f(impl_->uColor, d.color.r, d.color.g, d.color.b, d.color.a);
    glUniform3f(impl_->uAmbient, d.ambient.r, d.ambient.g, d.ambient.b);
    glUniform3f(impl_->uLightDirection, d.lightDirection.x, d.lightDirection.y, d.lightDirection.z);
    glUniform3f(impl_->uLightColor, d.lightColor.r, d.lightColor.g, d.lightColor.b);
    glUniform1i(impl_->uFlat, d.flat ? 1 : 0);
    const Mat4 worldView = d.world * d.view;
    glUniformMatrix4fv(impl_->uWorldView, 1, GL_FALSE, worldView.m.data());
    const EngineLight& e = d.engineLight;
    // Clamped because the count indexes fixed arrays here and in the shader; the lit view needs
    // none.
    const int lights = d.flat ? std::clamp(e.lightCount, 0, kEngineLights) : 0;
    glUniform1i(impl_->uEngineLights, lights);
    glUniform3f(impl_->uEngineAmbient, e.ambient.r, e.ambient.g, e.ambient.b);
    // glUniform3fv wants plain triples one after another. Unused slots are sent as zeros.
    std::array<float, 3 * kEngineLights> towards{}, colors{};
    for (int i = 0; i < lights; ++i) {
        towards[3 * i] = e.towardsLight[i].x;
        towards[3 * i + 1] = e.towardsLight[i].y;
        towards[3 * i + 2] = e.towardsLight[i].z;
        colors[3 * i] = e.lightColor[i].r;
        colors[3 * i + 1] = e.lightColor[i].g;
        colors[3 * i + 2] = e.lightColor[i].b;
    }
    glUniform3fv(impl_->uEngineTowards, kEngineLights, towards.data());
    glUniform3fv(impl_->uEngineColors, kEngineLights, colors.data());
    glUniform1f(impl_->uEngineExponent, e.specularExponent);
    glUniform3f(impl_->uEngineHighlight, e.highlight.r, e.highlight.g, e.highlight.b);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, tex);
    glUniform1i(impl_->uTexture, 0);
    glBindVertexArray(vao);
    // GL wants a byte offset into the bound element buffer: start 30 means byte 120.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(static_cast<uintptr_t>(start) * sizeof(uint32_t)));
    glBindVertexArray(0);
    glUseProgram(0);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_CULL_FACE);
}

// ---- recorded pictures -------------------------------------------------------------------

namespace {

// Compares exactly, without tolerance, so the smallest change makes pictures differ. A NaN is
// unequal even to itself.
bool sameColor(const ColorF& a, const ColorF& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

bool sameLines(const std::vector<Line3D>& a, const std::vector<Line3D>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].from.x != b[i].from.x || a[i].from.y != b[i].from.y || a[i].from.z != b[i].from.z ||
            a[i].to.x != b[i].to.x || a[i].to.y != b[i].to.y || a[i].to.z != b[i].to.z ||
            !sameColor(a[i].color, b[i].color))
            return false;
    return true;
}

bool sameVec(const Vec3& a, const Vec3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Looks at just the light slots in use; contents beyond lightCount do not matter.
bool sameEngineLight(const EngineLight& a, const EngineLight& b) {
    if (a.lightCount != b.lightCount || !sameColor(a.ambient, b.ambient) ||
        !sameColor(a.highlight, b.highlight) || a.specularExponent != b.specularExponent)
        return false;
    for (int i = 0; i < std::clamp(a.lightCount, 0, kEngineLights); ++i)
        if (!sameVec(a.towardsLight[i], b.towardsLight[i]) || !sameColor(a.lightColor[i], b.lightColor[i]))
            return false;
    return true;
}

// Mesh and texture are compared as GPU objects, not by content, so the same model uploaded again
// counts as a different draw.
bool sameDraw(const PictureDraw& a, const PictureDraw& b) {
    return a.mesh == b.mesh && a.texture == b.texture && a.start == b.start && a.count == b.count &&
           a.world.m == b.world.m && a.view.m == b.view.m && a.projection.m == b.projection.m &&
           sameColor(a.color, b.color) && sameColor(a.ambient, b.ambient) &&
           sameColor(a.lightColor, b.lightColor) && a.lightDirection.x == b.lightDirection.x &&
           a.lightDirection.y == b.lightDirection.y && a.lightDirection.z == b.lightDirection.z &&
           a.rasterizer == b.rasterizer && a.flat == b.flat &&
           sameEngineLight(a.engineLight, b.engineLight) && sameLines(a.lines, b.lines);
}

} // namespace

// True when both pictures would be drawn alike, draw by draw in the same order. A picture that
// lacks draws because of waiting uploads differs from a complete one.
bool samePicture(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height || !sameColor(a.background, b.background) ||
        a.complete != b.complete || a.draws.size() != b.draws.size())
        return false;
    for (size_t i = 0; i < a.draws.size(); ++i)
        if (!sameDraw(a.draws[i], b.draws[i])) return false;
    return true;
}

// Keeps a pointer to into, which must stay in place until endRecording. Size and background are
// taken now, so beginFrame and any background change belong before this call; camera and light are
// taken with each draw.
void Renderer3D::beginRecording(Picture& into) {
    into = Picture{};
    into.width = width_;
    into.height = height_;
    into.background = background_;
    recording_ = &into;
}

void Renderer3D::endRecording() {
    recording_ = nullptr;
}

// Replays from the cursor until about maxIndices indices are drawn and returns where to go on; the
// picture is finished when the cursor's draw equals the number of draws. It neither clears nor
// sets the viewport.
PictureCursor Renderer3D::drawPicture(const Picture& picture, PictureCursor at, uint64_t maxIndices) {
    if (!ready_) {
        // Reports the end at once, so a caller that loops until the picture is finished does not
        // hang.
        at.draw = picture.draws.size();
        return at;
    }
    const uint64_t limit = maxIndices == 0 ? UINT64_MAX : maxIndices;
    uint64_t drawn = 0;
    while (at.draw < picture.draws.size() && drawn < limit) {
        const PictureDraw& d = picture.draws[at.draw];
        if (!d.lines.empty()) {
            // A batch of lines is not split, so it can take the count past the limit.
            drawLinesWith(d.lines, d.rasterizer, d.view * d.projection);
            drawn += 2 * d.lines.size();
            ++at.draw;
            continue;
        }
        auto* mesh = static_cast<GpuMesh*>(d.mesh.get());
        auto* texture = static_cast<GpuTexture*>(d.texture.get());
        const uint32_t left = d.count - at.offset;
        // Whole triangles, and at least one, so every call makes progress.
        uint32_t part = uint32_t(std::min<uint64_t>(left, std::max<uint64_t>(limit - drawn, 3)));
        // With a limit of 100 and 300 indices left, this cuts 100 to 99. The loop then runs again
        // with 1 remaining, which is raised to 3, and stops at 102. The final part of a draw goes
        // out as it is, even if it is no multiple of 3.
        if (part < left) part -= part % 3;
        if (mesh && texture && mesh->context.lock() == contextToken_ &&
            texture->context.lock() == contextToken_)
            drawRange(mesh->vao, texture->texture, d.start + at.offset, part, d);
        // Counted even when the objects belong to an earlier context and were skipped, so that the
        // cursor still moves on.
        drawn += part;
        at.offset += part;
        if (at.offset >= d.count) {
            ++at.draw;
            at.offset = 0;
        }
    }
    // Adds to what the cursor brought along, giving the total over all calls for this picture.
    at.indicesDrawn += drawn;
    return at;
}

} // namespace view
