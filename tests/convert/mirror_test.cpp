#include "convert/mirror.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "convert/converted_model.h"
#include "mqo/mqo_file.h"

namespace {

using mqo::MqoFace;
using mqo::MqoObject;
using mqo::Vec3d;

// Texture coordinates as a test writes them; the face rounds them to float32 as the reader does.
struct Vec2 {
    double x = 0.0, y = 0.0;
};

MqoFace face(std::vector<int32_t> indices, std::vector<Vec2> uv = {}) {
    MqoFace f;
    f.indices.assign(indices.begin(), indices.end());
    for (const Vec2& t : uv) f.uv.push_back({static_cast<float>(t.x), static_cast<float>(t.y)});
    return f;
}

// A square in the plane z = 1 whose left edge lies at x = left; it faces +z.
MqoObject square(double left, int32_t mirror, int32_t axes, double distance = 0.0) {
    MqoObject o;
    o.name = "half";
    o.vertices = {{left, 0, 1}, {left + 1, 0, 1}, {left + 1, 1, 1}, {left, 1, 1}};
    o.faces = {face({0, 1, 2, 3}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}})};
    o.mirror = mirror;
    o.mirror_axis = axes;
    o.mirror_dis = distance;
    return o;
}

// The face normal (Newell) of a face of o, to tell which way it faces.
Vec3d normalOf(const MqoObject& o, const MqoFace& f) {
    Vec3d n;
    for (size_t k = 0; k < f.indices.size(); ++k) {
        const Vec3d& a = o.vertices[f.indices[k]];
        const Vec3d& b = o.vertices[f.indices[(k + 1) % f.indices.size()]];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return n;
}

TEST(Mirror, CopiesPerAxisCombination) {
    struct Case {
        const char* what;
        MqoObject object;
        size_t vertices, faces;
        // For each face in order: the sign of its normal's z (faces keep facing away from the
        // z plane they were reflected about) and of the centre's x.
        std::vector<std::pair<int, int>> facing;
    };
    const Case cases[] = {
        {"no mirror", square(1, 0, 1), 4, 1, {{1, 1}}},
        {"mirror without axes", square(1, 1, 0), 4, 1, {{1, 1}}},
        {"unknown mirror mode", square(1, 3, 1), 4, 1, {{1, 1}}},
        {"X apart", square(1, 1, 1), 8, 2, {{1, 1}, {1, -1}}},
        {"Y apart", square(1, 1, 2), 8, 2, {{1, 1}, {1, 1}}},
        {"Z apart: the copy faces -z", square(1, 1, 4), 8, 2, {{1, 1}, {-1, 1}}},
        {"X and Y: the XY copy is a turn, not a reflection",
         square(1, 1, 3),
         16,
         4,
         {{1, 1}, {1, -1}, {1, 1}, {1, -1}}},
        {"X and Z", square(1, 1, 5), 16, 4, {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}}},
        {"all three",
         square(1, 1, 7),
         32,
         8,
         {{1, 1}, {1, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}, {-1, 1}, {-1, -1}}},
        {"X joined, far from the plane: like apart", square(1, 2, 1, 0.5), 8, 2, {{1, 1}, {1, -1}}},
        {"X joined, left edge on the plane: shared", square(0, 2, 1, 0.0), 6, 2, {{1, 1}, {1, -1}}},
        {"X joined, left edge within the distance", square(0.25, 2, 1, 0.5), 6, 2, {{1, 1}, {1, -1}}},
        {"X apart, left edge on the plane: not shared", square(0, 1, 1, 0.5), 8, 2, {{1, 1}, {1, -1}}},
        // The square's bottom edge lies on the Y plane too: of the XY copy only one corner is new.
        {"X and Y joined at both planes", square(0, 2, 3, 0.0), 9, 4, {{1, 1}, {1, -1}, {1, 1}, {1, -1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MqoObject whole = convert::mirroredObject(c.object);
        ASSERT_EQ(whole.vertices.size(), c.vertices);
        ASSERT_EQ(whole.faces.size(), c.faces);
        ASSERT_EQ(c.facing.size(), c.faces);
        for (size_t f = 0; f < whole.faces.size(); ++f) {
            const MqoFace& copy = whole.faces[f];
            const Vec3d n = normalOf(whole, copy);
            double cx = 0;
            for (int32_t i : copy.indices) cx += whole.vertices[i].x;
            EXPECT_EQ(n.z > 0 ? 1 : -1, c.facing[f].first) << "face " << f;
            EXPECT_EQ(cx > 0 ? 1 : -1, c.facing[f].second) << "face " << f;
            // Texture coordinates stay with their corners: the corner at the square's
            // (left, 0) corner keeps (0, 0) whichever way the corners are listed.
            ASSERT_EQ(copy.uv.size(), copy.indices.size());
            for (size_t k = 0; k < copy.indices.size(); ++k) {
                const Vec3d& p = whole.vertices[copy.indices[k]];
                const double u = std::fabs(p.x) - (std::fabs(c.object.vertices[0].x));
                EXPECT_NEAR(copy.uv[k].x, std::fabs(u) < 1e-9 ? 0.0 : 1.0, 1e-9);
                EXPECT_EQ(copy.uv[k].y, std::fabs(p.y));
            }
        }
    }
}

// A face lying on the mirror plane of a joined mirror would come back as itself reversed: it is
// not copied, and faces naming missing vertices are copied as they are.
TEST(Mirror, FacesOnThePlaneAndBrokenFaces) {
    MqoObject o;
    o.vertices = {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}};
    o.faces = {face({0, 1, 2}), face({0, 1, 3}), face({0, 1, 9})};
    o.mirror = 2;
    o.mirror_axis = 1;
    const MqoObject whole = convert::mirroredObject(o);
    EXPECT_EQ(whole.vertices.size(), 5u);
    ASSERT_EQ(whole.faces.size(), 5u);
    EXPECT_EQ(std::vector<int32_t>(whole.faces[3].indices.begin(), whole.faces[3].indices.end()),
              (std::vector<int32_t>{0, 4, 1}));
    EXPECT_EQ(std::vector<int32_t>(whole.faces[4].indices.begin(), whole.faces[4].indices.end()),
              (std::vector<int32_t>{0, 9, 1}));
}

mqo::MqoDocument documentWith(MqoObject object) {
    mqo::MqoDocument doc;
    doc.path = "/nonexistent/a.mqo";
    doc.materials.resize(1);
    doc.objects = {std::move(object)};
    return doc;
}

std::vector<float> flatten(const convert::ConvertedModel& model) {
    std::vector<float> out;
    for (const convert::ConvertedPart& part : model.parts) {
        for (const convert::PartVertex& v : part.mesh.vertices)
            out.insert(out.end(), {v.position.x, v.position.y, v.position.z, v.normal.x, v.normal.y,
                                   v.normal.z, v.texcoord.x, v.texcoord.y});
        for (uint32_t i : part.mesh.indices) out.push_back(float(i));
    }
    return out;
}

// Conversion mirrors unless told not to; an object without a mirror is the same either way; a
// joined seam gives one smooth normal across it.
TEST(Mirror, ConversionAppliesItUnlessToldNot) {
    convert::ConvertedModel plain, mirrored, unmirrored;
    const mqo::MqoDocument flat = documentWith(square(1, 0, 1));
    convert::convertDocument(plain, 1.0, flat, convert::ConvertOptions{.splitMode = 2}, {});
    convert::convertDocument(unmirrored, 1.0, flat, convert::ConvertOptions{.splitMode = 2, .mirror = false},
                             {});
    EXPECT_EQ(flatten(plain), flatten(unmirrored));

    // Two squares folded along the plane x = 0 like a roof: joined, the ridge corners are shared
    // and their normal points straight up (or down, as the stored half's normal does in y).
    MqoObject roof;
    roof.vertices = {{0, 1, 0}, {1, 0, 0}, {1, 0, 1}, {0, 1, 1}};
    roof.faces = {face({0, 3, 2, 1})};
    roof.mirror = 2;
    roof.mirror_axis = 1;
    convert::convertDocument(mirrored, 1.0, documentWith(roof), convert::ConvertOptions{.splitMode = 2}, {});
    convert::convertDocument(unmirrored, 1.0, documentWith(roof),
                             convert::ConvertOptions{.splitMode = 2, .mirror = false}, {});
    ASSERT_EQ(unmirrored.parts[0].mesh.vertices.size(), 4u);
    const float up = unmirrored.parts[0].mesh.vertices[0].normal.y > 0 ? 1.0f : -1.0f;
    const convert::PartMesh& mesh = mirrored.parts[0].mesh;
    ASSERT_EQ(mesh.vertices.size(), 6u);
    EXPECT_EQ(mesh.indices.size(), 12u);
    for (const convert::PartVertex& v : mesh.vertices) {
        if (v.position.x != 0.0f) continue;
        EXPECT_NEAR(v.normal.x, 0.0f, 1e-6);
        EXPECT_NEAR(v.normal.y, up, 1e-6);
    }
}

// The corpus files that mirror: every mirrored part is symmetric about its planes, and joined
// seams have no corner twice.
TEST(Mirror, CorpusModelsAreWhole) {
    const std::filesystem::path root = std::filesystem::path(VARNHOLT_CORPUS_DIR) / "mqo";
    if (!std::filesystem::is_directory(root)) GTEST_SKIP() << "no corpus";
    const char* files[] = {"vastspace/mods/surface/models/A10.mqo",
                           "driving-sim/mqo/fto.mqo",
                           "driving-sim/mqo/ambulance.mqo",
                           "mqoparser/sample/medaka/medaka.mqo",
                           "blender-mqo/mqo_files/mirrored_multiple_axes.mqo",
                           "ur-fictional/assets/minecraft/models/ModelTrain_UR_322X00_M.mqo"};
    int mirroredObjects = 0;
    for (const char* file : files) {
        SCOPED_TRACE(file);
        mqo::MqoDocument doc;
        ASSERT_EQ(mqo::loadMqoFile((root / file).string(), doc).status, mqo::LoadStatus::ok);
        for (const MqoObject& object : doc.objects) {
            if (!convert::hasMirror(object)) continue;
            SCOPED_TRACE(object.name);
            ++mirroredObjects;
            const MqoObject whole = convert::mirroredObject(object);
            for (int axis = 0; axis < 3; ++axis) {
                if (!(object.mirror_axis & (1 << axis)) || object.vertices.empty()) continue;
                auto coordinate = [axis](const Vec3d& v) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; };
                auto [lo, hi] = std::minmax_element(
                    whole.vertices.begin(), whole.vertices.end(),
                    [&](const Vec3d& a, const Vec3d& b) { return coordinate(a) < coordinate(b); });
                double maxAbs = 0.0;
                for (const Vec3d& v : object.vertices) maxAbs = std::max(maxAbs, std::fabs(coordinate(v)));
                EXPECT_NEAR(coordinate(*lo), -coordinate(*hi), 1e-9 + object.mirror_dis) << "axis " << axis;
                EXPECT_NEAR(std::max(-coordinate(*lo), coordinate(*hi)), maxAbs, 1e-9);
            }
            if (object.mirror == 2) {
                // Corners near a plane are shared: no two corners of the whole object sit at the
                // same place unless the stored half already had them twice.
                std::set<std::tuple<double, double, double>> stored, all;
                for (const Vec3d& v : object.vertices) stored.insert({v.x, v.y, v.z});
                size_t repeats = object.vertices.size() - stored.size();
                for (const Vec3d& v : whole.vertices) all.insert({v.x, v.y, v.z});
                EXPECT_LE(whole.vertices.size() - all.size(),
                          repeats * ((object.mirror_axis & 7) == 7 ? 8 : 4));
            }
        }
    }
    EXPECT_GE(mirroredObjects, 6);
}

} // namespace
