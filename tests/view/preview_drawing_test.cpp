// Preview drawing on a real (software) OpenGL context: grid, material colours, controls, and real
// models drawn with culling (outer faces must face the camera) and unmirrored textures.
#include "view/preview_drawing.h"

#include "convert/converted_model.h"
#include "convert/preview_model.h"
#include "mqo/mqo_file.h"
#include "offscreen_gl.h"
#include "platform/image_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

using view::Rasterizer;

const std::string kRobot = VARNHOLT_SOURCE_DIR "/samples/robot.mqo";
const std::string kCorpus = VARNHOLT_CORPUS_DIR "/mqo/";

// What the grid must show, whatever order or construction draws it: a square of silver lines every
// 50 units across 1000 on the ground, the two through the origin stopping there so that the axes
// (red x, green y, blue -z, each 500 long from the origin) are not hidden under them.
TEST(PreviewGrid, SquareOfGroundLinesAndTheThreeAxes) {
    const std::vector<view::Line3D> lines = view::gridLines();
    const float silver = 192 / 255.0f;
    int alongX = 0, alongZ = 0, axes = 0;
    std::vector<float> xs, zs;
    for (const view::Line3D& l : lines) {
        const bool ground = l.from.y == 0.0f && l.to.y == 0.0f;
        const bool silverLine = l.color.r == silver && l.color.g == silver && l.color.b == silver;
        if (ground && silverLine && l.from.x == l.to.x) {
            ++alongZ;
            xs.push_back(l.from.x);
            const float far = std::max(std::fabs(l.from.z), std::fabs(l.to.z));
            EXPECT_EQ(far, 500.0f);
            // The line through the origin runs only up to it; the others span the square.
            EXPECT_EQ(std::fabs(l.from.z - l.to.z), l.from.x == 0.0f ? 500.0f : 1000.0f) << l.from.x;
        } else if (ground && silverLine && l.from.z == l.to.z) {
            ++alongX;
            zs.push_back(l.from.z);
            EXPECT_EQ(std::fabs(l.from.x - l.to.x), l.from.z == 0.0f ? 500.0f : 1000.0f) << l.from.z;
        } else {
            ++axes;
            EXPECT_EQ(l.from.x, 0.0f);
            EXPECT_EQ(l.from.y, 0.0f);
            EXPECT_EQ(l.from.z, 0.0f);
            if (l.to.x == 500.0f)
                EXPECT_EQ(l.color.r, 1.0f);
            else if (l.to.y == 500.0f)
                EXPECT_EQ(l.color.g, 128 / 255.0f);
            else {
                EXPECT_EQ(l.to.z, -500.0f);
                EXPECT_EQ(l.color.b, 1.0f);
            }
        }
    }
    EXPECT_EQ(alongZ, 21);
    EXPECT_EQ(alongX, 21);
    EXPECT_EQ(axes, 3);
    std::sort(xs.begin(), xs.end());
    std::sort(zs.begin(), zs.end());
    for (size_t i = 0; i < xs.size(); ++i) EXPECT_EQ(xs[i], -500.0f + 50.0f * static_cast<float>(i));
    EXPECT_EQ(xs, zs);
}

TEST(PreviewControls, MaterialColourAmbientTextAndLights) {
    convert::ConvertedMaterial m;
    m.diffuse = {0.8, 0.1, 0.0, 0.3};
    m.ambient = {0.6, 0.1, 0.0, 1.0};
    m.emissive = {0.0, 0.05, -0.5, 1.0};
    const view::ColorF c = view::materialDrawColor(m);
    EXPECT_EQ(c.r, 1.0f); // 1.4 clamped
    EXPECT_NEAR(c.g, 0.25f, 1e-6f);
    EXPECT_EQ(c.b, 0.0f); // negative clamped
    EXPECT_EQ(c.a, 1.0f); // the material's own alpha is not used

    const std::pair<double, const char*> texts[] = {{0, "0.00"},   {7, "0.07"},    {50, "0.50"},
                                                    {100, "1.00"}, {49.5, "0.50"}, {12.49, "0.12"},
                                                    {99.6, "1.00"}};
    for (const auto& [value, text] : texts) EXPECT_EQ(view::ambientText(value), text) << value;

    view::Renderer3D renderer; // state only; no GL needed
    EXPECT_EQ(view::applyAmbientSlider(100, renderer), "1.00");
    EXPECT_EQ(renderer.ambientLight().r, 1.0f);
    view::applyAmbientSlider(0, renderer);
    EXPECT_EQ(renderer.ambientLight().g, 0.0f);
    // v * 0.01 is taken in double, then narrowed: the light is the float nearest to v / 100.
    const std::pair<double, float> lights[] = {{86, 0.86f}, {99, 0.99f}, {7.2, 0.07f}, {91, 0.91f}};
    for (const auto& [value, light] : lights) {
        view::applyAmbientSlider(value, renderer);
        EXPECT_EQ(renderer.ambientLight().b, light) << value;
    }

    view::applyWireframe(true, renderer);
    EXPECT_EQ(renderer.meshRasterizer(), Rasterizer::wireframeCullNone);
    view::applyWireframe(false, renderer);
    EXPECT_EQ(renderer.meshRasterizer(), Rasterizer::solidCullBack);

    mqo::MqoDocument doc;
    view::applyDocumentLights(doc, renderer); // no light: slot 0 unchanged
    EXPECT_NEAR(renderer.light0Direction().z, -0.816f / std::sqrt(0.408f * 0.408f * 2 + 0.816f * 0.816f),
                1e-5f);
    EXPECT_NEAR(renderer.light0Direction().x, 0.408f / std::sqrt(0.408f * 0.408f * 2 + 0.816f * 0.816f),
                1e-5f);
    doc.scene.dirlights.resize(2);
    doc.scene.dirlights[1].dir = {0, 0, 2};
    doc.scene.dirlights[1].color = {0.5, 0.25, 1, 1};
    view::applyDocumentLights(doc, renderer); // the last light wins, z flipped
    EXPECT_EQ(renderer.light0Direction().z, -1.0f);
    EXPECT_EQ(renderer.light0Color().g, 0.25f);
}

// Dragged to the pitch limit the eye stands straight above (or below) the orbit centre; the view
// must still turn with yaw, continuing the views just short of the limit instead of snapping to
// one fixed orientation.
TEST(PreviewCamera, ViewsAtThePitchLimitKeepTurningWithYaw) {
    view::Renderer3D renderer; // state only; no GL needed
    auto rightVector = [&](double pitch, double yaw) {
        view::OrbitCamera camera;
        camera.pitch = pitch;
        camera.yaw = yaw;
        view::applyCamera(camera, renderer);
        const view::Mat4& v = renderer.view();
        return view::Vec3{v.m[0], v.m[4], v.m[8]};
    };
    const double limit = 1.5707963267948966;
    for (double pitch : {limit, -limit})
        for (double yaw : {-1.0471963267948966, 0.0, 0.4, 2.5, -3.0}) {
            const view::Vec3 at = rightVector(pitch, yaw);
            const view::Vec3 near = rightVector(pitch > 0 ? pitch - 0.01 : pitch + 0.01, yaw);
            EXPECT_NEAR(at.x, near.x, 1e-3f) << pitch << " " << yaw;
            EXPECT_NEAR(at.y, near.y, 1e-3f) << pitch << " " << yaw;
            EXPECT_NEAR(at.z, near.z, 1e-3f) << pitch << " " << yaw;
        }
}

struct LoadedModel {
    convert::ConvertedModel model;
    convert::PreviewModel preview;
    bool ok = false;
};

LoadedModel loadModel(const std::string& path, double scale = 1.0) {
    LoadedModel m;
    mqo::MqoDocument doc;
    if (mqo::loadMqoFile(path, doc).status != mqo::LoadStatus::ok) return m;
    convert::convertDocument(m.model, scale, doc, convert::ConvertOptions{.splitMode = 2},
                             platform::loadTextureImage);
    convert::buildPreviewModel(m.model, m.preview);
    m.preview.model = 0;
    convert::updatePose(m.preview);
    m.ok = true;
    return m;
}

class PreviewRender : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!gl.ok()) GTEST_SKIP() << "no OpenGL context: " << gl.error();
        std::string error;
        ASSERT_TRUE(renderer.init(&error)) << error;
    }
    void draw(const LoadedModel& m, bool grid, const view::OrbitCamera& camera) {
        renderer.beginFrame(gl.width(), gl.height());
        view::drawPreview(renderer, camera, grid, std::span(&m.model, 1), std::span(&m.preview, 1));
        gl.read();
    }
    // Looks at the model's bounding box from the direction (dx, dy, dz), far enough to see it all.
    void frame(const LoadedModel& m, view::Vec3 dir) {
        float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
        for (const convert::MeshHandle& mesh : m.model.meshes)
            for (const convert::PartVertex& v : mesh->vertices) {
                const float p[3] = {v.position.x, v.position.y, v.position.z};
                for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], p[k]), hi[k] = std::max(hi[k], p[k]);
            }
        const view::Vec3 c{(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
        const float r = std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) +
                                  (hi[2] - lo[2]) * (hi[2] - lo[2])) /
                        2;
        const float len = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z), d = r * 1.8f / len;
        renderer.setCamera({c.x + dir.x * d, c.y + dir.y * d, c.z + dir.z * d}, c, {0, 1, 0}, 1.0471976f,
                           r * 0.01f, r * 10);
    }
    void drawFramed(const LoadedModel& m, view::Vec3 dir, Rasterizer rasterizer) {
        renderer.beginFrame(gl.width(), gl.height());
        frame(m, dir);
        renderer.setMeshRasterizer(rasterizer);
        view::drawModels(renderer, std::span(&m.model, 1), std::span(&m.preview, 1));
        gl.read();
    }
    int modelPixels() const {
        int n = 0;
        const view::ColorF bg = renderer.background();
        for (int y = 0; y < gl.height(); ++y)
            for (int x = 0; x < gl.width(); ++x) {
                const testgl::Rgba p = gl.at(x, y);
                n += std::abs(p.r - int(bg.r * 255 + 0.5f)) + std::abs(p.g - int(bg.g * 255 + 0.5f)) +
                         std::abs(p.b - int(bg.b * 255 + 0.5f)) >
                     6;
            }
        return n;
    }

    testgl::OffscreenGl gl{400, 300};
    view::Renderer3D renderer;
};

// The robot seen from the front: the red eye (left in the image) must be on the viewer's left,
// the chest lamp (top left of its plate) upper left of the chest, and the orange legs below.
TEST_F(PreviewRender, SampleRobotFromTheFrontIsUprightAndNotMirrored) {
    LoadedModel robot = loadModel(kRobot);
    ASSERT_TRUE(robot.ok);
    ASSERT_EQ(robot.model.parts.size(), 10u);
    renderer.setAmbientLight({1, 1, 1, 1});
    view::OrbitCamera front;
    front.pitch = 0;
    front.yaw = -1.5707963267948966; // eye on -z: the robot's front (document +z)
    front.distance = 450;
    draw(robot, false, front);
    gl.save("preview_robot_front");

    int redX = 0, redN = 0, blueX = 0, blueN = 0, lampY = 0, lampN = 0, orangeY = 0, orangeN = 0;
    for (int y = 0; y < gl.height(); ++y)
        for (int x = 0; x < gl.width(); ++x) {
            const testgl::Rgba p = gl.at(x, y);
            if (p.r > 180 && p.g < 80 && p.b < 80) redX += x, ++redN;
            if (p.b > 180 && p.r < 80 && p.g < 100) blueX += x, ++blueN;
            if (p.r > 220 && p.g > 190 && p.b < 80) lampY += y, ++lampN;
            if (p.r > 200 && p.g > 80 && p.g < 160 && p.b < 60) orangeY += y, ++orangeN;
        }
    ASSERT_GT(redN, 20);
    ASSERT_GT(blueN, 20);
    ASSERT_GT(lampN, 10);
    ASSERT_GT(orangeN, 100);
    EXPECT_LT(redX / redN, blueX / blueN);       // red eye left of the blue one
    EXPECT_LT(redX / redN, gl.width() / 2);      // and left of the centre
    EXPECT_LT(lampY / lampN, orangeY / orangeN); // lamp above the legs: not upside down
}

// Closed real models: with back faces culled the picture must match the one drawn without culling
// (the outer faces are the front ones). Reversed winding, as a wrong convention would give, shows
// the inside instead and changes the picture a lot.
TEST_F(PreviewRender, OuterFacesOfRealModelsFaceTheCamera) {
    struct Case {
        std::string path;
        view::Vec3 dir;
    } cases[] = {
        {kRobot, {0.4f, 0.5f, -1}},
        {kCorpus + "blender-mqo/mqo_files/texture.mqo", {0.6f, 0.7f, -1}},
        {kCorpus + "lsbattle/Phoenix/Phoenix.mqo", {-0.5f, 0.6f, -1}},
        {kCorpus + "mcheli/models/tanks/kv-2.mqo", {0.8f, 0.5f, -1}},
        {kCorpus + "mcheli/models/helicopters/oh-1.mqo", {-1, 0.3f, -0.4f}},
    };
    renderer.setAmbientLight({0.5f, 0.5f, 0.5f, 1});
    for (const Case& c : cases) {
        if (!std::filesystem::exists(c.path)) continue; // corpus absent
        SCOPED_TRACE(c.path);
        LoadedModel m = loadModel(c.path);
        ASSERT_TRUE(m.ok);
        drawFramed(m, c.dir, Rasterizer::solidCullBack);
        const std::vector<uint8_t> culled = gl.pixels();
        const int covered = modelPixels();
        gl.save("preview_cull_" + std::filesystem::path(c.path).stem().string());
        drawFramed(m, c.dir, Rasterizer::solidCullNone);
        const std::vector<uint8_t> both = gl.pixels();
        ASSERT_GT(covered, 2000);
        // Open surfaces (thin single-sided parts) may differ a little when seen from behind.
        const int differing = testgl::countDifferent(culled, both, 24);
        EXPECT_LT(differing, covered / 20) << "culled vs both sides: " << differing << " of " << covered;

        // The same model with every triangle reversed.
        for (convert::MeshHandle& mesh : m.model.meshes) {
            auto flipped = std::make_shared<convert::MeshData>(*mesh);
            flipped->gpu.reset();
            for (size_t i = 0; i + 2 < flipped->indices.size(); i += 3)
                std::swap(flipped->indices[i + 1], flipped->indices[i + 2]);
            mesh = flipped;
        }
        drawFramed(m, c.dir, Rasterizer::solidCullBack);
        const int flippedDiffering = testgl::countDifferent(gl.pixels(), both, 24);
        EXPECT_GT(flippedDiffering, covered / 5);
        EXPECT_GT(flippedDiffering, differing * 5);
        std::printf("%s: covered %d, culled vs both %d, reversed winding vs both %d\n", c.path.c_str(),
                    covered, differing, flippedDiffering);
    }
}

// A textured triangle of a real model, seen from the side its winding makes the front and drawn
// alone: points inside it show the texel at their own texture coordinate, not at the mirrored one.
TEST_F(PreviewRender, RealTexturesAreNotMirrored) {
    const std::string path = kCorpus + "shaders4metaseq/example1.mqo";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no corpus";
    LoadedModel m = loadModel(path);
    ASSERT_TRUE(m.ok);
    renderer.setAmbientLight({1, 1, 1, 1}); // full light: the pixel is the texel
    const convert::MeshData& mesh = *m.model.meshes[0];
    const convert::TextureImage& tex = *m.model.textures[0];
    ASSERT_GT(tex.width, 2);
    const convert::MaterialGroup& group = m.model.parts[0].materialGroups[0];
    ASSERT_GE(group.indices.size(), 3u);

    int matches = 0, mirroredMatches = 0, samples = 0;
    for (size_t t = 0; t + 2 < group.indices.size(); t += 3) {
        const convert::PartVertex* v[3] = {&mesh.vertices[group.indices[t]],
                                           &mesh.vertices[group.indices[t + 1]],
                                           &mesh.vertices[group.indices[t + 2]]};
        auto P = [&](int k) { return view::Vec3{v[k]->position.x, v[k]->position.y, v[k]->position.z}; };
        const view::Vec3 a = P(0), b = P(1), c = P(2);
        const view::Vec3 e1{b.x - a.x, b.y - a.y, b.z - a.z}, e2{c.x - a.x, c.y - a.y, c.z - a.z};
        view::Vec3 n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
        const float nl = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        n = {n.x / nl, n.y / nl, n.z / nl};
        const view::Vec3 centre{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3};
        const float size = std::max(std::sqrt(e1.x * e1.x + e1.y * e1.y + e1.z * e1.z),
                                    std::sqrt(e2.x * e2.x + e2.y * e2.y + e2.z * e2.z)) *
                           1.6f;
        renderer.beginFrame(gl.width(), gl.height());
        const view::Vec3 up = std::fabs(n.y) > 0.9f ? view::Vec3{0, 0, 1} : view::Vec3{0, 1, 0};
        renderer.setCamera({centre.x + n.x * size, centre.y + n.y * size, centre.z + n.z * size}, centre, up,
                           1.0471976f, size * 0.01f, size * 10);
        renderer.setMeshRasterizer(Rasterizer::solidCullBack);
        renderer.drawMeshRange(mesh, static_cast<uint32_t>(group.start + t), 3, view::Mat4{}, tex,
                               {1, 1, 1, 1});
        gl.read();
        if (t == 0) gl.save("preview_texture_triangle_example1");
        const view::Mat4 vp = renderer.view() * renderer.projection();
        const float u0 = std::min({v[0]->texcoord.x, v[1]->texcoord.x, v[2]->texcoord.x});
        const float u1 = std::max({v[0]->texcoord.x, v[1]->texcoord.x, v[2]->texcoord.x});
        const float v0 = std::min({v[0]->texcoord.y, v[1]->texcoord.y, v[2]->texcoord.y});
        const float v1 = std::max({v[0]->texcoord.y, v[1]->texcoord.y, v[2]->texcoord.y});
        // Bilinear fetch with repeat, as the renderer samples a magnified texture.
        auto texel = [&](float u, float vv) {
            const float fx = u * float(tex.width) - 0.5f, fy = vv * float(tex.height) - 0.5f;
            const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
            const float ax = fx - float(x0), ay = fy - float(y0);
            float acc[3] = {0, 0, 0};
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const int x = ((x0 + dx) % tex.width + tex.width) % tex.width;
                    const int y = ((y0 + dy) % tex.height + tex.height) % tex.height;
                    const float w = (dx ? ax : 1 - ax) * (dy ? ay : 1 - ay);
                    const uint8_t* p = tex.rgba.data() + (size_t(y) * tex.width + x) * 4;
                    for (int k = 0; k < 3; ++k) acc[k] += w * float(p[k]);
                }
            return testgl::Rgba{int(acc[0] + 0.5f), int(acc[1] + 0.5f), int(acc[2] + 0.5f), 255};
        };
        auto close = [](const testgl::Rgba& p, const testgl::Rgba& q) {
            return std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) < 60;
        };
        for (int i = 1; i < 40; ++i)
            for (int j = 1; i + j < 40; ++j) {
                const float w1 = float(i) / 40.0f, w2 = float(j) / 40.0f, w0 = 1 - w1 - w2;
                const view::Vec3 p{w0 * a.x + w1 * b.x + w2 * c.x, w0 * a.y + w1 * b.y + w2 * c.y,
                                   w0 * a.z + w1 * b.z + w2 * c.z};
                const float u = w0 * v[0]->texcoord.x + w1 * v[1]->texcoord.x + w2 * v[2]->texcoord.x;
                const float vv = w0 * v[0]->texcoord.y + w1 * v[1]->texcoord.y + w2 * v[2]->texcoord.y;
                const testgl::Rgba want = texel(u, vv);
                const testgl::Rgba mirrored = texel(u0 + u1 - u, vv), flipped = texel(u, v0 + v1 - vv);
                if (close(want, mirrored) || close(want, flipped)) continue; // this point cannot tell
                const view::Vec3 ndc = view::transformPoint(p, vp);
                const int px = int((ndc.x * 0.5f + 0.5f) * float(gl.width())),
                          py = int((0.5f - ndc.y * 0.5f) * float(gl.height()));
                if (px < 0 || py < 0 || px >= gl.width() || py >= gl.height()) continue;
                const testgl::Rgba got = gl.at(px, py);
                ++samples;
                matches += close(got, want);
                mirroredMatches += close(got, mirrored) || close(got, flipped);
            }
    }
    ASSERT_GT(samples, 50);
    std::printf("texture samples %d matches %d mirrored %d\n", samples, matches, mirroredMatches);
    EXPECT_GT(matches, samples * 9 / 10) << matches << " of " << samples;
    EXPECT_LT(mirroredMatches, samples / 5) << mirroredMatches << " of " << samples;
}

// The default view of the robot with and without the grid, solid and wireframe.
TEST_F(PreviewRender, GridAndWireframeTogglesChangeThePicture) {
    LoadedModel robot = loadModel(kRobot);
    ASSERT_TRUE(robot.ok);
    const view::OrbitCamera camera; // the start view
    draw(robot, true, camera);
    gl.save("preview_robot_default");
    const std::vector<uint8_t> withGrid = gl.pixels();
    // The red x axis runs to the right of the picture's centre from the origin.
    int red = 0;
    for (int y = 0; y < gl.height(); ++y)
        for (int x = 0; x < gl.width(); ++x) {
            const testgl::Rgba p = gl.at(x, y);
            red += p.r > 200 && p.g < 40 && p.b < 40;
        }
    EXPECT_GT(red, 30);

    draw(robot, false, camera);
    gl.save("preview_robot_no_grid");
    const std::vector<uint8_t> noGrid = gl.pixels();
    EXPECT_GT(testgl::countDifferent(withGrid, noGrid), 1000);

    view::applyWireframe(true, renderer);
    draw(robot, false, camera);
    gl.save("preview_robot_wireframe");
    EXPECT_GT(testgl::countDifferent(noGrid, gl.pixels()), 2000);
    const int wirePixels = modelPixels();
    view::applyWireframe(false, renderer);
    draw(robot, false, camera);
    EXPECT_LT(wirePixels, modelPixels() / 2); // edges only
}

// The turntable: every node's extra rotation about y turns the whole robot.
TEST_F(PreviewRender, PosedModelTurns) {
    LoadedModel robot = loadModel(kRobot);
    ASSERT_TRUE(robot.ok);
    view::OrbitCamera camera;
    draw(robot, false, camera);
    const std::vector<uint8_t> rest = gl.pixels();
    const float a = 1.2f;
    for (convert::PartNode& node : robot.preview.nodes)
        node.animRotation = {0, std::sin(a / 2), 0, std::cos(a / 2)};
    convert::updatePose(robot.preview);
    draw(robot, true, camera);
    gl.save("preview_robot_turned");
    EXPECT_GT(testgl::countDifferent(rest, gl.pixels()), 2000);
}

} // namespace

namespace {

// Every model of the corpus draws without a GL error; each picture goes to
// build/screenshots/corpus/ for a look. Models whose faces name no material draw nothing.
TEST_F(PreviewRender, EveryCorpusModelDraws) {
    const std::filesystem::path root = VARNHOLT_CORPUS_DIR;
    if (!std::filesystem::exists(root / "mqo")) GTEST_SKIP() << "no corpus";
    std::vector<std::filesystem::path> files;
    for (const char* dir : {"mqo", "mqoz"})
        for (const auto& e : std::filesystem::recursive_directory_iterator(root / dir))
            if (e.path().extension() == ".mqo" || e.path().extension() == ".mqoz") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 30u);
    int drawn = 0;
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        LoadedModel m = loadModel(file.string());
        if (!m.ok) continue; // a file the reader refuses is the reader's test
        size_t vertices = 0;
        for (const convert::MeshHandle& mesh : m.model.meshes) vertices += mesh->vertices.size();
        if (vertices == 0) continue;
        drawFramed(m, {0.5f, 0.6f, -1}, Rasterizer::solidCullBack);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        std::filesystem::create_directories(std::filesystem::path(VARNHOLT_BINARY_DIR) / "screenshots" /
                                            "corpus");
        gl.save("corpus/" + file.parent_path().filename().string() + "_" + file.stem().string());
        drawn += modelPixels() > 0;
    }
    EXPECT_GE(drawn, 20);
}

} // namespace
