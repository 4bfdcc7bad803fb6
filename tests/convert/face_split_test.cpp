#include "convert/face_split.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using convert::Triangle;
using mqo::Vec3d;

std::vector<Triangle> split(const std::vector<Vec3d>& corners, int mode) {
    std::vector<Triangle> out;
    convert::SplitScratch scratch;
    convert::splitPolygon(corners.data(), static_cast<int32_t>(corners.size()), mode, out, scratch);
    return out;
}

std::vector<Vec3d> flat(std::initializer_list<std::pair<double, double>> xy) {
    std::vector<Vec3d> out;
    for (auto [x, y] : xy) out.push_back(Vec3d{x, y, 0.0});
    return out;
}

struct SplitCase {
    std::string name;
    std::vector<Vec3d> corners;
    std::vector<int> modes;
    std::vector<Triangle> expected;
};

const std::vector<int> kAllModes = {0, 1, 2, 7, -1};

// Dart (arrowhead) with the reflex corner at position 1: the only fans whose triangles face the
// same way use the diagonal 1-3.
const std::vector<Vec3d> kDart = flat({{-2, -1}, {0, 0}, {2, -1}, {0, 3}});

// Planar, concave; corner 1 lies on the straight line between corners 0 and 2, corner 4 is reflex.
const std::vector<Vec3d> kConcaveWithStraightCorner = flat({{0, 0}, {2, 0}, {4, 0}, {4, 4}, {2, 1}, {0, 4}});

std::vector<SplitCase> splitCases() {
    const auto square = flat({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    const auto hexagon = flat({{2, 0}, {1, 1.7}, {-1, 1.7}, {-2, 0}, {-1, -1.7}, {1, -1.7}});
    const Vec3d same{1.0, 2.0, 3.0};
    return {
        {"triangle", flat({{0, 0}, {1, 0}, {0, 1}}), kAllModes, {{0, 1, 2}}},
        {"twoCorners", flat({{0, 0}, {1, 0}}), kAllModes, {}},
        {"oneCorner", flat({{0, 0}}), kAllModes, {}},
        {"quadFan", square, {0}, {{0, 1, 2}, {0, 2, 3}}},
        {"quadPlanarAllTie", square, {1, 2}, {{0, 1, 2}, {0, 2, 3}}},
        {"dartSimple", kDart, {0}, {{0, 1, 2}, {0, 2, 3}}},
        {"dartBestFan", kDart, {1, 2, 7, -1}, {{1, 2, 3}, {1, 3, 0}}},
        {"convexHexagon", hexagon, {0, 1, 2}, {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5}}},
        // The clipped triangles (0 1 2: zero area), (0 2 3), (0 3 4), (0 4 5) score -1; the fan
        // from corner 1 scores 1 and replaces them.
        {"concaveStraightCorner",
         kConcaveWithStraightCorner,
         {2},
         {{1, 2, 3}, {1, 3, 4}, {1, 4, 5}, {1, 5, 0}}},
        // Corner 2 lies on the line from corner 1 to corner 3: the first pass clips it as the
        // zero-area triangle (1 2 3), and the clipped triangles stay.
        {"concaveStraightCornerClipped",
         flat({{2, 0}, {2, 3}, {0, 2}, {-2, 1}, {-2, -1}, {-1, -4}, {4, -5}}),
         {2},
         {{1, 2, 3}, {0, 1, 3}, {0, 3, 4}, {0, 4, 5}, {0, 5, 6}}},
        {"coincidentQuad", {same, same, Vec3d{0, 0, 0}, same}, {0, 1, 2}, {{0, 1, 2}, {0, 2, 3}}},
        {"allCoincidentHexagon",
         std::vector<Vec3d>(6, same),
         {1, 2},
         {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5}}},
    };
}

TEST(FaceSplit, Table) {
    for (const SplitCase& c : splitCases()) {
        for (int mode : c.modes) {
            EXPECT_EQ(split(c.corners, mode), c.expected) << c.name << " mode " << mode;
        }
    }
}

TEST(FaceSplit, CoincidentCornersGiveInRangeTriangles) {
    // Two coincident pairs in an otherwise concave octagon: NaNs all over, no crash, n - 2 triangles.
    const Vec3d a{0, 0, 0}, b{3, 0, 0}, c{3, 3, 0}, d{1, 1, 0};
    const std::vector<Vec3d> corners = {a, a, b, b, c, d, d, Vec3d{0, 3, 1}};
    for (int mode : kAllModes) {
        const auto tris = split(corners, mode);
        ASSERT_EQ(tris.size(), corners.size() - 2) << mode;
        for (const Triangle& t : tris)
            for (int32_t k : t) EXPECT_TRUE(k >= 0 && k < 8) << mode;
    }
}

TEST(FaceSplit, FaceWrapperLeavesOutCornersOutsideTheObject) {
    mqo::MqoObject object;
    object.vertices = flat({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    mqo::MqoFace face;
    for (int32_t bad : {4, -1, 1000}) {
        face.indices = {0, 1, bad, 3};
        EXPECT_TRUE(convert::splitFace(object, face, 2).empty()) << bad;
    }
    face.indices = {0, 1, 2, 3};
    EXPECT_EQ(convert::splitFace(object, face, 0), (std::vector<Triangle>{{0, 1, 2}, {0, 2, 3}}));
    EXPECT_EQ(convert::fanSplit(face, 2), (std::vector<Triangle>{{2, 3, 0}, {2, 0, 1}}));
}

} // namespace
