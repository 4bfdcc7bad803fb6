// Faces whose outline touches itself split into triangles that cover the face and nothing else.
#include "convert/converted_model.h"
#include "convert/face_split.h"
#include "convert/hole_split.h"
#include "mqo/mqo_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using mqo::Vec3d;

Vec3d sub(const Vec3d& a, const Vec3d& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3d cross(const Vec3d& u, const Vec3d& v) {
    return {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
}
double dot(const Vec3d& a, const Vec3d& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Twice the polygon's vector area (Newell): its length is twice the area the outline encloses.
Vec3d doubleArea(const std::vector<Vec3d>& p) {
    Vec3d n{};
    for (size_t k = 0; k < p.size(); ++k) {
        const Vec3d c = cross(p[k], p[(k + 1) % p.size()]);
        n = {n.x + c.x, n.y + c.y, n.z + c.z};
    }
    return n;
}

// The triangles' area, each counted against the face's direction: a triangle turned the other way
// (covering something twice or outside) takes its area off, so the sum equals the face's area
// only when they cover it once and nothing else.
void expectCoversTheFace(const std::vector<Vec3d>& p, const std::vector<convert::Triangle>& tris) {
    const Vec3d n = doubleArea(p);
    const double face = std::sqrt(dot(n, n));
    const Vec3d unit{n.x / face, n.y / face, n.z / face};
    double covered = 0.0, absolute = 0.0;
    for (const convert::Triangle& t : tris) {
        const double a = dot(cross(sub(p[t[1]], p[t[0]]), sub(p[t[2]], p[t[0]])), unit);
        covered += a;
        absolute += std::fabs(a);
    }
    EXPECT_NEAR(covered, face, 1e-9 * face);
    EXPECT_NEAR(absolute, face, 1e-9 * face);
}

// (x, y) in a tilted plane, so the split works in the face's own plane.
std::vector<Vec3d> tilted(const std::vector<std::pair<double, double>>& xy) {
    std::vector<Vec3d> out;
    for (const auto& [x, y] : xy) out.push_back({x + 0.5 * y, 0.8 * y, 0.6 * y - 0.25 * x + 3.0});
    return out;
}

} // namespace

TEST(HoleSplit, TouchingOutlinesCoverTheFaceOnly) {
    struct Case {
        const char* what;
        std::vector<std::pair<double, double>> outline;
    } cases[] = {
        {"square hole through a keyhole bridge",
         {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}, {1, 1}, {1, 3}, {3, 3}, {3, 1}, {1, 1}}},
        {"two squares touching at a corner",
         {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}, {0, 1}}},
        {"bridge and hole edge in collinear runs",
         {{0, 0},
          {2, 0},
          {2, 0.5},
          {2, 1},
          {1, 1},
          {1, 3},
          {3, 3},
          {3, 1},
          {2, 1},
          {2, 0.5},
          {2, 0},
          {4, 0},
          {4, 4},
          {0, 4}}},
        {"hole opening onto the rim through a notch (the mug's rim)",
         {{0, 0},
          {4, 0},
          {4, 4},
          {2, 4},
          {2.5, 3},
          {3, 3},
          {3, 1},
          {1, 1},
          {1, 3},
          {1.5, 3},
          {2, 4},
          {0, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Vec3d> p = tilted(c.outline);
        std::vector<Vec3d> scratch;
        EXPECT_TRUE(convert::outlineTouchesItself(p.data(), int32_t(p.size()), scratch));
        std::vector<convert::Triangle> tris;
        ASSERT_TRUE(convert::splitTouchingPolygon(p.data(), int32_t(p.size()), tris));
        expectCoversTheFace(p, tris);
    }
    // An outline that does not touch itself keeps the usual splitting.
    const std::vector<Vec3d> square = tilted({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    std::vector<Vec3d> scratch;
    EXPECT_FALSE(convert::outlineTouchesItself(square.data(), 4, scratch));
}

// The autocsg sample's mug: its rim is one 66-corner face round the hole. Converted, its triangles
// cover the rim alone; the classic splitting covers the hole as well.
TEST(HoleSplit, TheMugRimStaysOpen) {
    const std::filesystem::path path =
        std::filesystem::path(VARNHOLT_CORPUS_DIR) / "mqo/mqo-jsmacro/scripts/autocsg_sample.mqo";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no corpus";
    mqo::MqoDocument doc;
    ASSERT_EQ(mqo::loadMqoFile(path.string(), doc).status, mqo::LoadStatus::ok);
    for (const mqo::MqoObject& object : doc.objects) {
        for (const mqo::MqoFace& face : object.faces) {
            if (face.indices.size() != 66) continue;
            std::vector<Vec3d> p;
            for (int32_t i : face.indices) p.push_back(object.vertices[i]);
            std::vector<convert::Triangle> tris;
            ASSERT_TRUE(convert::splitTouchingPolygon(p.data(), 66, tris));
            expectCoversTheFace(p, tris);
            for (int32_t mode : {0, 1, 2}) {
                std::vector<convert::Triangle> classic = convert::splitFace(object, face, mode);
                double covered = 0.0;
                const Vec3d n = doubleArea(p);
                for (const convert::Triangle& t : classic)
                    covered += std::fabs(dot(cross(sub(p[t[1]], p[t[0]]), sub(p[t[2]], p[t[0]])), n));
                EXPECT_GT(covered / dot(n, n), 1.01) << "mode " << mode << " no longer fills the hole";
            }
            return;
        }
    }
    FAIL() << "no 66-corner face";
}
