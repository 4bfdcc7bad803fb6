// The splitter against the plain quadratic evaluation of the same rules (face_split_before.h), on
// polygons from quads to thousands of corners: convex, star-shaped, spiral and comb-shaped,
// tilted and folded, on integer grids full of ties and straight corners, with coincident corners,
// with signed zeros and with coordinates large enough to overflow. Every triangle must be the same.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "convert/face_split.h"
#include "face_split_before.h"

namespace {

using mqo::Vec3d;

std::vector<Vec3d> makePolygon(int kind, int n, std::mt19937& rng) {
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> small(-6, 6);
    const Vec3d a{unit(rng), unit(rng), unit(rng)}, b{unit(rng), unit(rng), unit(rng)};
    std::vector<Vec3d> corners;
    for (int k = 0; k < n; ++k) {
        const double angle = 6.283185307179586 * k / n;
        double u = std::cos(angle), v = std::sin(angle);
        switch (kind) {
        case 0:
            break; // convex
        case 1:
            u *= 0.3 + 0.35 * (unit(rng) + 1.0), v *= u / std::cos(angle);
            break; // star
        case 2: {  // spiral out and back
            const double r = k < n / 2 ? 1.0 + k : 1.0 + (n - k) + 0.5;
            u = r * std::cos(angle * 3), v = r * std::sin(angle * 3);
            break;
        }
        case 3:
            u = k, v = (k % 2) ? 10.0 : (k % 4 ? 1.0 : 2.0);
            if (k == n - 1) v = -5.0;
            break; // comb
        case 4:
            u = small(rng), v = small(rng);
            break; // grid: ties, straight corners
        case 5:
            if (k % 3 == 1) {
                u = std::cos(angle - 6.283185307179586 / n), v = std::sin(angle - 6.283185307179586 / n);
            }
            break; // coincident
        default:
            break;
        }
        Vec3d p{u * a.x + v * b.x, u * a.y + v * b.y, u * a.z + v * b.z};
        if (kind == 4 || kind == 3) p = Vec3d{u, v, 0.0};
        if (kind == 6) p = Vec3d{unit(rng), unit(rng), unit(rng)};       // no plane at all
        if (kind == 7) p.z += 0.05 * unit(rng);                          // folded
        if (kind == 8) p = Vec3d{p.x * 1e200, p.y * 1e200, p.z * 1e200}; // overflows
        if (kind == 9) {                                                 // signed zeros, repeats
            static constexpr double values[] = {0.0, -0.0, 1.0, -1.0, 2.0};
            std::uniform_int_distribution<int> pick(0, 4);
            p = Vec3d{values[pick(rng)], values[pick(rng)], values[pick(rng)]};
        }
        corners.push_back(p);
    }
    return corners;
}

} // namespace

TEST(FaceSplitLarge, SameTrianglesAsThePlainEvaluation) {
    std::mt19937 rng(915);
    struct Size {
        int n, count;
    };
    const Size sizes[] = {{4, 400}, {5, 100}, {6, 40},  {9, 40},  {17, 30},
                          {40, 20}, {130, 6}, {400, 2}, {1200, 1}};
    convert::SplitScratch scratch, scratchBefore;
    int compared = 0;
    for (const Size& size : sizes) {
        for (int kind = 0; kind <= 9; ++kind) {
            for (int i = 0; i < size.count; ++i) {
                const std::vector<Vec3d> corners = makePolygon(kind, size.n, rng);
                for (int mode : {1, 2}) {
                    std::vector<convert::Triangle> got, expected;
                    const int32_t n = static_cast<int32_t>(corners.size());
                    convert::splitPolygon(corners.data(), n, mode, got, scratch);
                    face_split_before::splitPolygon(corners.data(), n, mode, expected, scratchBefore);
                    ASSERT_EQ(got, expected) << "kind " << kind << ", " << n << " corners, mode " << mode;
                    ++compared;
                }
            }
        }
    }
    EXPECT_GT(compared, 0);
}
