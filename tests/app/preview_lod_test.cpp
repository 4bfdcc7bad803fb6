// The coarse copy drawn while the view moves: far fewer triangles, every index valid, the material
// ranges in place; none for a model that is small already.
#include "app/preview_lod.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// One object: a wavy n x n grid of quads with two materials in alternate rows.
convert::ConvertedModel gridModel(int n) {
    mqo::MqoDocument doc;
    doc.materials.resize(2);
    mqo::MqoObject& object = doc.objects.emplace_back();
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x)
            object.vertices.push_back({double(x), double(y), double((x * y) % 7) * 0.1});
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            mqo::MqoFace& face = object.faces.emplace_back();
            const int a = y * (n + 1) + x;
            face.indices = {a, a + 1, a + n + 2, a + n + 1};
            face.material = y % 2;
        }
    convert::ConvertedModel model;
    convert::convertDocument(model, 1.0, doc, {}, {});
    return model;
}

TEST(PreviewLod, CoarseCopyHasFewerValidTrianglesPerMaterial) {
    const convert::ConvertedModel model = gridModel(200); // 80,000 triangles
    const app::PreviewLod lod = app::buildPreviewLod(model, 8000);
    ASSERT_EQ(lod.meshes.size(), 1u);
    const convert::MeshData& mesh = *lod.meshes[0];
    EXPECT_GT(mesh.indices.size() / 3, 1000u);
    EXPECT_LT(mesh.indices.size() / 3, 24000u);
    EXPECT_LT(mesh.vertices.size(), model.parts[0].mesh.vertices.size() / 4);
    for (uint32_t i : mesh.indices) ASSERT_LT(i, mesh.vertices.size());
    ASSERT_EQ(lod.ranges[0].size(), 2u);
    EXPECT_EQ(lod.ranges[0][0].first, 0u);
    EXPECT_EQ(lod.ranges[0][1].first, lod.ranges[0][0].second);
    EXPECT_EQ(lod.ranges[0][1].first + lod.ranges[0][1].second, mesh.indices.size());
    EXPECT_GT(lod.ranges[0][1].second, 0u);

    EXPECT_TRUE(app::buildPreviewLod(gridModel(10), 8000).empty()); // 200 triangles: drawn as they are
}

// A curved surface covers more grid cells than its box suggests; the copy still keeps about the
// count asked for (a band around a cylinder, as tall as it is wide).
TEST(PreviewLod, CurvedSurfaceKeepsAboutTheAskedCount) {
    mqo::MqoDocument doc;
    doc.materials.resize(1);
    mqo::MqoObject& object = doc.objects.emplace_back();
    const int around = 400, up = 100;
    for (int y = 0; y <= up; ++y)
        for (int x = 0; x < around; ++x) {
            const double a = 2 * M_PI * x / around;
            object.vertices.push_back({std::cos(a), 2.0 * y / up, std::sin(a)});
        }
    for (int y = 0; y < up; ++y)
        for (int x = 0; x < around; ++x) {
            mqo::MqoFace& face = object.faces.emplace_back();
            const int a = y * around + x, b = y * around + (x + 1) % around;
            face.indices = {a, b, b + around, a + around};
        }
    convert::ConvertedModel model;
    convert::convertDocument(model, 1.0, doc, {}, {});
    const app::PreviewLod lod = app::buildPreviewLod(model, 8000); // of 80,000 triangles
    ASSERT_EQ(lod.meshes.size(), 1u);
    EXPECT_GT(lod.meshes[0]->indices.size() / 3, 4000u);
    EXPECT_LE(lod.meshes[0]->indices.size() / 3, 10000u);
}

} // namespace
