// Lathe objects: the profile lines become the surface they sweep about the axis.
#include "convert/lathe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>

namespace {

mqo::MqoDocument latheOf(std::vector<mqo::Vec3d> profile, int axis, int steps) {
    mqo::MqoDocument d;
    mqo::MqoObject o;
    o.lathe = 3;
    o.latheAxis = axis;
    o.latheSeg = steps;
    o.vertices = std::move(profile);
    for (size_t i = 0; i + 1 < o.vertices.size(); ++i) {
        mqo::MqoFace line;
        line.indices = {int32_t(i), int32_t(i + 1)};
        o.faces.push_back(line);
    }
    d.objects.push_back(std::move(o));
    return d;
}

// Each edge of a closed surface is shared by exactly two faces, once each way round.
bool closedSurface(const mqo::MqoObject& o) {
    std::map<std::pair<int32_t, int32_t>, int> edges;
    for (const mqo::MqoFace& f : o.faces)
        for (size_t i = 0; i < f.indices.size(); ++i)
            ++edges[{f.indices[i], f.indices[(i + 1) % f.indices.size()]}];
    for (const auto& [edge, n] : edges)
        if (n != 1 || edges.count({edge.second, edge.first}) != 1) return false;
    return true;
}

TEST(Lathe, AProfileSweepsItsVerticesAndFacesOncePerStep) {
    struct Row {
        const char* what;
        std::vector<mqo::Vec3d> profile;
        int axis;
        size_t vertices, triangles, quads;
        bool closed;
    };
    const Row rows[] = {
        // From the axis out and back to it (a spindle about y): closed, with triangles at the poles.
        {"closed about y",
         {{0, 0, 0}, {2, 1, 0}, {2, 3, 0}, {0, 4, 0}},
         1,
         4 + 1 + 12 + 12 + 1,
         24,
         12,
         true},
        // A tube off the axis (about x): open at both ends, quads only.
        {"open about x", {{0, 1, 0}, {1, 2, 0}, {2, 1, 0}}, 0, 3 + 3 * 12, 0, 24, false},
    };
    for (const Row& row : rows) {
        mqo::MqoDocument d = latheOf(row.profile, row.axis, 12);
        ASSERT_EQ(convert::turnLatheObjects(d), 1u) << row.what;
        const mqo::MqoObject& o = d.objects[0];
        EXPECT_EQ(o.vertices.size(), row.vertices) << row.what;
        size_t triangles = 0, quads = 0;
        for (const mqo::MqoFace& f : o.faces) (f.indices.size() == 3 ? triangles : quads) += 1;
        EXPECT_EQ(triangles, row.triangles) << row.what;
        EXPECT_EQ(quads, row.quads) << row.what;
        EXPECT_EQ(closedSurface(o), row.closed) << row.what;
        // Every swept vertex keeps the distance from the axis and the place along it of one of the
        // profile's.
        auto onAxis = [&](const mqo::Vec3d& v) { return row.axis == 0 ? v.x : v.y; };
        auto radius = [&](const mqo::Vec3d& v) {
            return row.axis == 0 ? std::hypot(v.y, v.z) : std::hypot(v.x, v.z);
        };
        for (size_t i = row.profile.size(); i < o.vertices.size(); ++i) {
            bool found = false;
            for (const mqo::Vec3d& p : row.profile)
                found = found || (std::fabs(onAxis(p) - onAxis(o.vertices[i])) < 1e-9 &&
                                  std::fabs(radius(p) - radius(o.vertices[i])) < 1e-9);
            EXPECT_TRUE(found) << row.what << " vertex " << i;
        }
    }
}

TEST(Lathe, OtherObjectsAndTooFewStepsAreLeftAlone) {
    mqo::MqoDocument d = latheOf({{0, 0, 0}, {1, 1, 0}}, 1, 2);
    d.objects.push_back(latheOf({{0, 0, 0}, {1, 1, 0}}, 1, 8).objects[0]);
    d.objects[1].lathe = 0;
    EXPECT_EQ(convert::turnLatheObjects(d), 0u);
    EXPECT_EQ(d.objects[0].faces.size(), 1u);
    EXPECT_EQ(d.objects[1].faces.size(), 1u);
}

} // namespace
