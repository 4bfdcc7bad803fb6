// The 3D renderer on a real (software) OpenGL context: left-handed row-vector matrices, culling of
// back faces, texture orientation, lighting, lines and upload-once GPU resources.
#include "view/renderer3d.h"

#include "offscreen_gl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using view::ColorF;
using view::Mat4;
using view::Rasterizer;
using view::Renderer3D;
using view::Vec3;

TEST(Renderer3DMath, LeftHandedViewAndProjection) {
    // Camera on -z looking at the origin: +x is to the right, +z goes away from the viewer.
    const Mat4 view = view::lookAtLH({0, 0, -10}, {0, 0, 0}, {0, 1, 0});
    const Vec3 origin = view::transformPoint({0, 0, 0}, view);
    EXPECT_NEAR(origin.z, 10.0f, 1e-5f);
    const Vec3 right = view::transformPoint({1, 0, 0}, view);
    EXPECT_GT(right.x, 0.0f);
    const Vec3 up = view::transformPoint({0, 1, 0}, view);
    EXPECT_GT(up.y, 0.0f);

    const Mat4 proj = view::perspectiveLH(1.0471976f, 1.0f, 0.1f, 1000.0f);
    EXPECT_NEAR(view::transformPoint({0, 0, 0.1f}, proj).z, -1.0f, 1e-4f);
    EXPECT_NEAR(view::transformPoint({0, 0, 1000.0f}, proj).z, 1.0f, 1e-4f);
    // A point on the upper edge of the 60 degree field of view lands on y = 1.
    EXPECT_NEAR(view::transformPoint({0, std::tan(0.5235988f) * 5.0f, 5.0f}, proj).y, 1.0f, 1e-4f);

    // Looking straight down the up direction still gives a usable (finite) matrix.
    const Mat4 down = view::lookAtLH({0, 100, 0}, {0, 0, 0}, {0, 1, 0});
    for (float v : down.m) EXPECT_TRUE(std::isfinite(v));
    EXPECT_NEAR(view::transformPoint({0, 0, 0}, down).z, 100.0f, 1e-3f);
}

// A 4x4 quad in the z = 0 plane, corners top-left, top-right, bottom-right, bottom-left as seen
// from -z: clockwise on screen, so a front face for a camera on -z.
std::shared_ptr<convert::MeshData> quad(bool clockwise) {
    auto mesh = std::make_shared<convert::MeshData>();
    const convert::Vec3f n{0, 0, -1};
    mesh->vertices = {
        {{-2, 2, 0}, n, {0, 0}}, {{2, 2, 0}, n, {1, 0}}, {{2, -2, 0}, n, {1, 1}}, {{-2, -2, 0}, n, {0, 1}}};
    mesh->indices =
        clockwise ? std::vector<uint32_t>{0, 1, 2, 0, 2, 3} : std::vector<uint32_t>{2, 1, 0, 3, 2, 0};
    return mesh;
}

// 2x2 image: red, green on the top row; blue, white below.
std::shared_ptr<convert::TextureImage> cornersTexture() {
    auto t = std::make_shared<convert::TextureImage>();
    t->width = 2;
    t->height = 2;
    t->rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    return t;
}

class Renderer3DTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!gl.ok()) GTEST_SKIP() << "no OpenGL context: " << gl.error();
        std::string error;
        ASSERT_TRUE(renderer.init(&error)) << error;
        renderer.setBackground({0, 0, 0, 1});
        renderer.beginFrame(gl.width(), gl.height());
        renderer.setCamera({0, 0, -10}, {0, 0, 0}, {0, 1, 0}, 1.0471976f, 0.1f, 1000.0f);
        renderer.setAmbientLight({1, 1, 1, 1});
    }
    // Pixels of the quad's area that are not background.
    int coveredPixels() const {
        int n = 0;
        for (int y = 0; y < gl.height(); ++y)
            for (int x = 0; x < gl.width(); ++x) {
                const testgl::Rgba p = gl.at(x, y);
                if (p.r + p.g + p.b > 30) ++n;
            }
        return n;
    }
    testgl::OffscreenGl gl{200, 200};
    Renderer3D renderer;
};

TEST_F(Renderer3DTest, TextureIsUprightAndNotMirrored) {
    auto mesh = quad(true);
    auto tex = cornersTexture();
    renderer.drawMeshRange(*mesh, 0, 6, Mat4{}, *tex, {1, 1, 1, 1});
    gl.read();
    gl.save("renderer3d_texture_quad");
    // Quadrant centres of the quad on screen (it spans about 65..135 in both directions).
    const testgl::Rgba tl = gl.at(83, 83), tr = gl.at(117, 83), bl = gl.at(83, 117), br = gl.at(117, 117);
    EXPECT_GT(tl.r, 200);
    EXPECT_LT(tl.g + tl.b, 60);
    EXPECT_GT(tr.g, 200);
    EXPECT_LT(tr.r + tr.b, 60);
    EXPECT_GT(bl.b, 200);
    EXPECT_LT(bl.r + bl.g, 60);
    EXPECT_GT(br.r + br.g + br.b, 700);
}

TEST_F(Renderer3DTest, SolidCullsBackFacesWireframeAndNoCullDoNot) {
    auto front = quad(true), back = quad(false);
    auto white = convert::TextureHandle(convert::makeWhiteTexture());
    struct Case {
        Rasterizer rasterizer;
        bool clockwise;
        bool visible;
    } cases[] = {
        {Rasterizer::solidCullBack, true, true},      {Rasterizer::solidCullBack, false, false},
        {Rasterizer::solidCullNone, false, true},     {Rasterizer::wireframeCullNone, true, true},
        {Rasterizer::wireframeCullNone, false, true},
    };
    int solidCoverage = 0;
    for (const Case& c : cases) {
        renderer.beginFrame(gl.width(), gl.height());
        renderer.setMeshRasterizer(c.rasterizer);
        renderer.drawMeshRange(c.clockwise ? *front : *back, 0, 6, Mat4{}, *white, {1, 1, 1, 1});
        gl.read();
        const int covered = coveredPixels();
        SCOPED_TRACE(testing::Message()
                     << "rasterizer " << int(c.rasterizer) << " clockwise " << c.clockwise);
        if (!c.visible) {
            EXPECT_EQ(covered, 0);
        } else if (c.rasterizer == Rasterizer::wireframeCullNone) {
            // Only the edges: a thin outline, much less than the filled square.
            EXPECT_GT(covered, 100);
            EXPECT_LT(covered, solidCoverage / 4);
            if (c.clockwise) gl.save("renderer3d_wireframe_quad");
        } else {
            EXPECT_GT(covered, 60 * 60);
            solidCoverage = covered;
        }
    }
}

TEST_F(Renderer3DTest, LightingAmbientAndDirectional) {
    auto mesh = quad(true);
    auto white = convert::TextureHandle(convert::makeWhiteTexture());
    auto centre = [&](const ColorF& ambient, const Vec3& lightDir) {
        renderer.beginFrame(gl.width(), gl.height());
        renderer.setAmbientLight(ambient);
        renderer.setLight0(lightDir, {1, 1, 1, 1});
        renderer.drawMeshRange(*mesh, 0, 6, Mat4{}, *white, {1, 0.5f, 0.25f, 1});
        gl.read();
        return gl.at(100, 100);
    };
    // The quad faces -z (towards the camera).
    const testgl::Rgba lit = centre({0, 0, 0, 1}, {0, 0, -1});
    EXPECT_NEAR(lit.r, 255, 2);
    EXPECT_NEAR(lit.g, 128, 2);
    EXPECT_NEAR(lit.b, 64, 2);
    const testgl::Rgba away = centre({0, 0, 0, 1}, {0, 0, 1});
    EXPECT_LE(away.r + away.g + away.b, 3);
    const testgl::Rgba ambientOnly = centre({0.5f, 0.5f, 0.5f, 1}, {0, 0, 1});
    EXPECT_NEAR(ambientOnly.r, 128, 2);
    const testgl::Rgba slanted = centre({0, 0, 0, 1}, {0, 1, -1}); // 45 degrees: cos = 0.707
    EXPECT_NEAR(slanted.r, 180, 3);
}

TEST_F(Renderer3DTest, WorldMatrixAndRangesSelectWhatIsDrawn) {
    auto mesh = quad(true);
    auto tex = cornersTexture();
    // Only the second triangle (top-left, bottom-right, bottom-left), moved 3 units right.
    Mat4 world;
    world.m[12] = 3.0f;
    renderer.drawMeshRange(*mesh, 3, 3, world, *tex, {1, 1, 1, 1});
    // A range past the end is cut, not read beyond the buffer.
    renderer.drawMeshRange(*mesh, 6, 30, Mat4{}, *tex, {1, 1, 1, 1});
    gl.read();
    EXPECT_EQ(gl.at(100, 100).r + gl.at(100, 100).g + gl.at(100, 100).b, 0); // old centre empty
    // Moved centre: 3 units at depth 10 is about 3 / 5.77 * 100 = 52 pixels to the right.
    const testgl::Rgba bottomLeft = gl.at(152 - 17, 117);
    EXPECT_GT(bottomLeft.b, 200);
    const testgl::Rgba topRight = gl.at(152 + 17, 83); // in the first triangle: not drawn
    EXPECT_EQ(topRight.r + topRight.g + topRight.b, 0);
}

TEST_F(Renderer3DTest, LinesAreDrawnInTheirColours) {
    const view::Line3D lines[] = {{{-3, 1, 0}, {3, 1, 0}, {1, 0, 0, 1}},
                                  {{-3, -1, 0}, {3, -1, 0}, {0, 0, 1, 1}}};
    renderer.drawLines(lines);
    gl.read();
    int red = 0, blue = 0;
    for (int y = 0; y < gl.height(); ++y)
        for (int x = 0; x < gl.width(); ++x) {
            const testgl::Rgba p = gl.at(x, y);
            red += p.r > 200 && p.b < 50;
            blue += p.b > 200 && p.r < 50;
        }
    EXPECT_GT(red, 80);
    EXPECT_GT(blue, 80);
    // The red line is above the centre (y up), the blue one below.
    EXPECT_GT(gl.at(100, 83).r + gl.at(100, 82).r + gl.at(100, 84).r, 200);
}

TEST_F(Renderer3DTest, ResourcesUploadOnceAndOutliveTheRenderer) {
    auto mesh = quad(true);
    auto tex = cornersTexture();
    for (int i = 0; i < 3; ++i) renderer.drawMeshRange(*mesh, 0, 6, Mat4{}, *tex, {1, 1, 1, 1});
    EXPECT_EQ(renderer.meshUploads(), 1);
    EXPECT_EQ(renderer.textureUploads(), 1);
    EXPECT_NE(mesh->gpu, nullptr);
    EXPECT_NE(tex->gpu, nullptr);

    // A copy of the handle shares the upload; dropping every handle frees it without error.
    convert::MeshHandle shared = mesh;
    renderer.drawMeshRange(*shared, 0, 6, Mat4{}, *tex, {1, 1, 1, 1});
    EXPECT_EQ(renderer.meshUploads(), 1);
    shared.reset();
    mesh.reset();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // A second renderer (as after a context change) uploads its own copy; the first one's objects
    // are released when the image goes, even after that renderer is gone.
    {
        Renderer3D other;
        ASSERT_TRUE(other.init());
        auto mesh2 = quad(true);
        other.drawMeshRange(*mesh2, 0, 6, Mat4{}, *tex, {1, 1, 1, 1});
        EXPECT_EQ(other.textureUploads(), 1);
    }
    tex.reset();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A mesh bigger than a frame's upload goes up over several frames, is left out until it is
// whole, and then draws the same pixels as uploaded at once (a corner naming no vertex included).
TEST_F(Renderer3DTest, BigMeshGoesUpInSlicesAndDrawsOnlyWhenWhole) {
    auto mesh = std::make_shared<convert::MeshData>();
    const int n = 200; // 40,401 vertices and 240,000 indices: about 2.2 MB
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x)
            mesh->vertices.push_back({{-2 + 4.0f * float(x) / float(n), 2 - 4.0f * float(y) / float(n), 0},
                                      {0, 0, -1},
                                      {float(x) / float(n), float(y) / float(n)}});
    for (uint32_t y = 0; y < n; ++y)
        for (uint32_t x = 0; x < n; ++x) {
            const uint32_t a = y * (n + 1) + x;
            mesh->indices.insert(mesh->indices.end(), {a, a + 1, a + n + 2, a, a + n + 2, a + n + 1});
        }
    mesh->indices[mesh->indices.size() - 2] = 999999;
    auto tex = cornersTexture();
    const uint32_t count = uint32_t(mesh->indices.size());
    renderer.drawMeshRange(*mesh, 0, count, Mat4{}, *tex, {1, 1, 1, 1});
    gl.read();
    std::vector<testgl::Rgba> atOnce;
    for (int y = 0; y < gl.height(); ++y)
        for (int x = 0; x < gl.width(); ++x) atOnce.push_back(gl.at(x, y));
    ASSERT_GT(coveredPixels(), 1000);

    auto copy = std::make_shared<convert::MeshData>();
    copy->vertices = mesh->vertices;
    copy->indices = mesh->indices;
    Renderer3D sliced;
    ASSERT_TRUE(sliced.init());
    sliced.setBackground({0, 0, 0, 1});
    sliced.setAmbientLight({1, 1, 1, 1});
    sliced.setUploadBudget(1); // the least slice a frame
    int frames = 0;
    for (; frames < 100; ++frames) {
        sliced.beginFrame(gl.width(), gl.height());
        sliced.setCamera({0, 0, -10}, {0, 0, 0}, {0, 1, 0}, 1.0471976f, 0.1f, 1000.0f);
        sliced.drawMeshRange(*copy, 0, count, Mat4{}, *tex, {1, 1, 1, 1});
        gl.read();
        if (sliced.deferredUploads() == 0) break; // mesh and texture up: drawn
        EXPECT_EQ(coveredPixels(), 0) << "drawn before it was whole, frame " << frames;
    }
    EXPECT_GE(frames, 4);
    EXPECT_TRUE(sliced.meshUploaded(*copy));
    EXPECT_EQ(sliced.meshUploads(), 1);
    int differing = 0;
    for (int y = 0, i = 0; y < gl.height(); ++y)
        for (int x = 0; x < gl.width(); ++x, ++i) {
            const testgl::Rgba p = gl.at(x, y), q = atOnce[size_t(i)];
            differing += p.r != q.r || p.g != q.g || p.b != q.b || p.a != q.a;
        }
    EXPECT_EQ(differing, 0);
}

TEST_F(Renderer3DTest, BrokenInputsDrawSafely) {
    // An index naming no vertex, an image whose pixels are missing, and an empty mesh.
    auto mesh = quad(true);
    mesh->indices[2] = 1000;
    auto broken = std::make_shared<convert::TextureImage>();
    broken->width = 64;
    broken->height = 64; // no pixels
    renderer.drawMeshRange(*mesh, 0, 6, Mat4{}, *broken, {1, 1, 1, 1});
    convert::MeshData empty;
    renderer.drawMeshRange(empty, 0, 3, Mat4{}, *broken, {1, 1, 1, 1});
    gl.read();
    // The intact triangle is drawn in white (the unusable image counts as plain white).
    const testgl::Rgba p = gl.at(83, 117);
    EXPECT_GT(p.r + p.g + p.b, 700);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
