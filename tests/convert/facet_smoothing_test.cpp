// Normals smoothed across an edge only where its faces meet under the object's facet angle.
#include "convert/converted_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

mqo::MqoFace quad(int32_t a, int32_t b, int32_t c, int32_t d) {
    mqo::MqoFace f;
    for (int32_t i : {a, b, c, d}) f.indices.push_back(i);
    return f;
}

// A unit cube, faces wound outwards as the modeller writes them.
mqo::MqoObject cube() {
    mqo::MqoObject o;
    o.name = "cube";
    o.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    o.faces = {quad(0, 3, 2, 1), quad(4, 5, 6, 7), quad(0, 1, 5, 4),
               quad(2, 3, 7, 6), quad(1, 2, 6, 5), quad(0, 4, 7, 3)};
    return o;
}

// Two unit squares sharing the edge x = 0, the second turned up by angle degrees about it.
mqo::MqoObject fold(double angle) {
    const double r = angle * 0.017453292519943295;
    mqo::MqoObject o;
    o.name = "fold";
    o.vertices = {{0, 0, 0},
                  {0, 0, 1},
                  {-1, 0, 1},
                  {-1, 0, 0},
                  {std::cos(r), std::sin(r), 1},
                  {std::cos(r), std::sin(r), 0}};
    o.faces = {quad(0, 3, 2, 1), quad(0, 1, 4, 5)};
    return o;
}

convert::ConvertedModel converted(mqo::MqoObject object, double facet, int32_t shading,
                                  const convert::ConvertOptions& options) {
    object.facet = facet;
    object.shading = shading;
    mqo::MqoDocument doc;
    doc.path = "/nonexistent/a.mqo";
    doc.materials.emplace_back();
    doc.objects = {object};
    convert::ConvertedModel model;
    EXPECT_TRUE(convert::convertDocument(model, 1.0, doc, options, convert::loadTexturePathOnly));
    return model;
}

// The distinct (position, normal) pairs the triangles use, normals rounded to a thousandth.
std::set<std::tuple<float, float, float, long, long, long>>
cornerNormals(const convert::ConvertedModel& model) {
    std::set<std::tuple<float, float, float, long, long, long>> out;
    const convert::PartMesh& mesh = model.parts[0].mesh;
    for (uint32_t i : mesh.indices) {
        const convert::PartVertex& v = mesh.vertices[i];
        out.emplace(v.position.x, v.position.y, v.position.z, std::lround(v.normal.x * 1000),
                    std::lround(v.normal.y * 1000), std::lround(v.normal.z * 1000));
    }
    return out;
}

} // namespace

TEST(FacetSmoothing, SmoothsOnlyUnderTheAngle) {
    const convert::ConvertOptions everyEdge{.splitMode = 2}, byFacet{.splitMode = 2, .smoothByFacet = true};
    struct Case {
        const char* what;
        mqo::MqoObject object;
        double facet;
        int32_t shading;
        convert::ConvertOptions options;
        size_t normals; // distinct position and normal pairs
    } cases[] = {
        {"cube at 59.5: every corner its face's normal", cube(), 59.5, 1, byFacet, 24},
        {"cube at 91: smooth", cube(), 91.0, 1, byFacet, 8},
        {"cube, smoothed across every edge", cube(), 59.5, 1, everyEdge, 8},
        {"cube with flat shading", cube(), 180.0, 0, byFacet, 24},
        {"30-degree fold at 45: smooth", fold(30.0), 45.0, 1, byFacet, 6},
        {"30-degree fold at 20: split at the fold", fold(30.0), 20.0, 1, byFacet, 8},
        {"fold at 0: split", fold(30.0), 0.0, 1, byFacet, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const convert::ConvertedModel model = converted(c.object, c.facet, c.shading, c.options);
        EXPECT_EQ(cornerNormals(model).size(), c.normals);
        for (const convert::PartVertex& v : model.parts[0].mesh.vertices)
            EXPECT_NEAR(v.normal.x * v.normal.x + v.normal.y * v.normal.y + v.normal.z * v.normal.z, 1.0,
                        1e-5);
    }

    // The split cube's corner normals are its faces' own: axis directions.
    const convert::ConvertedModel split = converted(cube(), 59.5, 1, byFacet);
    for (const convert::PartVertex& v : split.parts[0].mesh.vertices)
        EXPECT_NEAR(std::fabs(v.normal.x) + std::fabs(v.normal.y) + std::fabs(v.normal.z), 1.0f, 1e-6f);
    // The smooth fold's shared edge has the mean of the two faces' normals: 15 degrees from each.
    const convert::ConvertedModel smooth = converted(fold(30.0), 45.0, 1, byFacet);
    for (const convert::PartVertex& v : smooth.parts[0].mesh.vertices)
        if (v.position.x == 0.0f) {
            EXPECT_NEAR(std::acos(std::fabs(v.normal.y)) * 57.29578f, 15.0f, 0.01f);
        }
}

// Where smoothing stops, texture coordinates still split vertices as before: a corner takes the
// vertex of its smooth group, and a copy of that for a coordinate of its own, so every corner of a
// face of the split fold keeps that face's normal whatever its coordinates.
TEST(FacetSmoothing, TextureCoordinatesSplitWithinAGroup) {
    mqo::MqoObject o = fold(90.0);
    o.faces[0].uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    o.faces[1].uv = {{0.5f, 0.5f}, {1, 0}, {1, 1}, {0.25f, 1}};
    const convert::ConvertedModel model = converted(o, 59.5, 1, {.splitMode = 2, .smoothByFacet = true});
    const convert::PartMesh& mesh = model.parts[0].mesh;
    ASSERT_EQ(mesh.indices.size(), 12u); // face 0's two triangles, then face 1's
    for (size_t face = 0; face < 2; ++face) {
        const convert::Vec3f n = mesh.vertices[mesh.indices[face * 6]].normal;
        for (size_t k = face * 6; k < face * 6 + 6; ++k) {
            const convert::PartVertex& v = mesh.vertices[mesh.indices[k]];
            EXPECT_NEAR(v.normal.x, n.x, 1e-6f);
            EXPECT_NEAR(v.normal.y, n.y, 1e-6f);
            EXPECT_NEAR(v.normal.z, n.z, 1e-6f);
            EXPECT_GE(v.texcoord.x, 0.0f);
        }
    }
}
