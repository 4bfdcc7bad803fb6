// Differential test: the splitter against an independent Python evaluation of the same rules, on
// polygons whose fan scores tie mathematically (planar quads and n-gons in tilted planes), concave
// and non-planar polygons, straight corners and coincident corners.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "convert/face_split.h"

namespace {

using mqo::Vec3d;

// One input for the splitter. Modes 1 and 2 are the only values makePolygons gives, so the plain
// fan of mode 0 is not compared here.
struct Polygon {
    int mode;
    std::vector<Vec3d> corners;
};

// Builds 480 polygons: 400 random ones cycling through five kinds, then 40 grid shapes entered
// once per mode. All random draws come from one generator in sequence, so adding or moving a draw
// changes every polygon after it.
std::vector<Polygon> makePolygons() {
    std::mt19937 rng(20261215);
    std::uniform_real_distribution<double> unitRange(-1.0, 1.0);
    std::uniform_int_distribution<int> small(-4, 4);
    std::vector<Polygon> polygons;
    // The axes a and b are neither unit length nor perpendicular, so a circle becomes an ellipse.
    // The map is affine: points stay in one plane up to rounding, and a convex outline stays
    // convex.
    const auto tilted = [&](double u, double v, const Vec3d& a, const Vec3d& b, const Vec3d& o) {
        return Vec3d{o.x + u * a.x + v * b.x, o.y + u * a.y + v * b.y, o.z + u * a.z + v * b.z};
    };
    for (int i = 0; i < 400; ++i) {
        const int kind = i % 5;
        // Kind 0 is always a quad; the others run from 4 to 14 corners. For example i = 52 gives 4
        // + 10 % 11 = 14, and i = 57 wraps round to 4.
        const int n = kind == 0 ? 4 : 4 + (i / 5) % 11;
        const Vec3d a{unitRange(rng), unitRange(rng), unitRange(rng)};
        const Vec3d b{unitRange(rng), unitRange(rng), unitRange(rng)};
        const Vec3d o{unitRange(rng) * 10, unitRange(rng) * 10, unitRange(rng) * 10};
        std::vector<Vec3d> corners;
        for (int k = 0; k < n; ++k) {
            const double angle = 6.283185307179586 * k / n;
            double radius = 1.0;
            if (kind == 1 || kind == 3) radius = 0.3 + 0.7 * (unitRange(rng) + 1.0) / 2.0; // star: concave
            if (kind == 4) {
                // Integer grid points, many straight corners and ties.
                corners.push_back(Vec3d{double(small(rng)), double(small(rng)), double(k % 2)});
                continue;
            }
            Vec3d p = tilted(radius * std::cos(angle), radius * std::sin(angle), a, b, o);
            if (kind == 3) p.z += 0.05 * unitRange(rng); // not planar
            corners.push_back(p);
        }
        // With n = 7, corner 3 becomes a copy of corner 2, which leaves a zero-length edge. Quads
        // of this kind keep four distinct corners.
        if (kind == 2 && n > 4) corners[n / 2] = corners[n / 2 - 1]; // coincident corners
        polygons.push_back({1 + i % 2, corners});
    }
    // Planar quads and hexagons on an axis-aligned grid rotated into a tilted plane.
    for (int i = 0; i < 40; ++i) {
        // Turns the grid about the y axis by 0.1 radian per step. Coordinates that tie exactly at
        // i = 0 then carry rounding errors, which can decide between equal scores.
        const double c = std::cos(0.1 * i), s = std::sin(0.1 * i);
        std::vector<Vec3d> corners;
        const int grid[6][2] = {{0, 0}, {2, 0}, {3, 1}, {2, 2}, {0, 2}, {-1, 1}};
        const int n = i % 2 ? 6 : 4;
        for (int k = 0; k < n; ++k) {
            const double x = grid[k][0], y = grid[k][1];
            corners.push_back(Vec3d{x * c, y, x * s});
        }
        polygons.push_back({2, corners});
        polygons.push_back({1, corners});
    }
    return polygons;
}

// Gives text such as "0 1 2 | 0 2 3", compared character by character with a line of the script's
// output. No triangles give an empty string.
std::string format(const std::vector<convert::Triangle>& tris) {
    std::string out;
    for (size_t i = 0; i < tris.size(); ++i) {
        if (i) out += " | ";
        out +=
            std::to_string(tris[i][0]) + " " + std::to_string(tris[i][1]) + " " + std::to_string(tris[i][2]);
    }
    return out;
}

TEST(FaceSplitReference, SameTrianglesAsAnIndependentEvaluation) {
    if (std::system("python3 -c pass >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 not available";
    const std::vector<Polygon> polygons = makePolygons();
    const std::string input = std::string(VARNHOLT_BINARY_DIR) + "/face_split_reference_input.txt";
    {
        // The enclosing block closes the stream, so the file is flushed to disk before the script
        // opens it.
        std::ofstream out(input);
        char buffer[64];
        for (const Polygon& p : polygons) {
            // One line per polygon: mode, corner count, then three numbers per corner, so a quad
            // has 14 fields.
            out << p.mode << ' ' << p.corners.size();
            for (const Vec3d& v : p.corners) {
                for (double x : {v.x, v.y, v.z}) {
                    // Seventeen significant digits bring back the identical double when read, so
                    // both sides split the same corners. The longest result is about 25
                    // characters, well within the buffer.
                    std::snprintf(buffer, sizeof buffer, " %.17g", x);
                    out << buffer;
                }
            }
            out << '\n';
        }
    }
    const std::string command = "python3 '" + std::string(VARNHOLT_SOURCE_DIR) +
                                "/tests/convert/face_split_reference.py' < '" + input + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char chunk[4096];
    while (size_t got = std::fread(chunk, 1, sizeof chunk, pipe)) output.append(chunk, got);
    // Reached after reading to end of file; a script that exits with an error fails here, before
    // its partial output is compared.
    ASSERT_EQ(::pclose(pipe), 0);

    std::istringstream lines(output);
    std::string expected;
    size_t differences = 0, fansReplaced = 0;
    // Shared by all polygons, so a small one is split with buffers left over from a larger one.
    convert::SplitScratch scratch;
    for (size_t i = 0; i < polygons.size(); ++i) {
        ASSERT_TRUE(std::getline(lines, expected)) << "reference stopped at polygon " << i;
        std::vector<convert::Triangle> tris;
        const Polygon& p = polygons[i];
        convert::splitPolygon(p.corners.data(), static_cast<int32_t>(p.corners.size()), p.mode, tris,
                              scratch);
        if (format(tris) != expected) {
            ++differences;
            // Not fatal, so the loop goes on and reports every polygon that differs.
            ADD_FAILURE() << "polygon " << i << " mode " << p.mode << ": got " << format(tris)
                          << ", expected " << expected;
        }
        // Counts results that start at a corner other than 0: a fan from another apex or, in mode
        // 2, a clipped ear such as 1 2 3.
        if (!tris.empty() && tris[0][0] != 0) ++fansReplaced;
    }
    EXPECT_EQ(differences, 0u);
    EXPECT_GT(fansReplaced, 20u); // the table reaches apexes other than corner 0
}

} // namespace
