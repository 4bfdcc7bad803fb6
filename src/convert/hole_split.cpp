#include "convert/hole_split.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace convert {

namespace {

using mqo::Vec3d;

struct P2 {
    double x = 0.0, y = 0.0;
};

inline double orient(const P2& a, const P2& b, const P2& c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Larger faces keep the usual splitting: every ear test looks at all the corners left.
constexpr int32_t kMaxCorners = 4096;

// Distances below tolerance (a ten-thousandth of the face's size: documents write four decimals)
// count as zero, and directions closer than a thousandth of a radian to an edge run along it, so
// corners meant to lie on one line (a bridge along a hole's edge) are taken as such.
constexpr double kDistance = 1e-4;
constexpr double kDirection = 1e-3;

struct Ring {
    std::vector<P2> p;
    std::vector<int32_t> prev, next;
    double tolerance = 0.0; // distances this small are zero
    double eps = 0.0;       // orientations this small count as zero (straight on)

    // Signed distance of x from the line s -> t, positive on its left.
    static double side(const P2& s, const P2& t, const P2& x) {
        const double len = std::hypot(t.x - s.x, t.y - s.y);
        return len > 0.0 ? orient(s, t, x) / len : 0.0;
    }

    // Whether direction d from point x (on the boundary of triangle a, b, c, counter-clockwise)
    // points into the triangle's inside.
    bool entersTriangle(const P2& x, const P2& d, const P2& a, const P2& b, const P2& c) const {
        const P2* v[3] = {&a, &b, &c};
        const P2 to{x.x + d.x, x.y + d.y};
        const double length = std::hypot(d.x, d.y);
        for (int e = 0; e < 3; ++e) {
            const P2& s = *v[e];
            const P2& t = *v[(e + 1) % 3];
            const double at = side(s, t, x);
            if (at > tolerance) continue; // inside this edge's half-plane, away from it
            if (side(s, t, to) - at <= kDirection * length) return false; // along it or outwards
        }
        return true;
    }

    bool strictlyInside(const P2& x, const P2& a, const P2& b, const P2& c) const {
        return side(a, b, x) > tolerance && side(b, c, x) > tolerance && side(c, a, x) > tolerance;
    }

    bool onBoundary(const P2& x, const P2& a, const P2& b, const P2& c) const {
        return side(a, b, x) >= -tolerance && side(b, c, x) >= -tolerance && side(c, a, x) >= -tolerance;
    }

    bool near(const P2& x, const P2& y) const { return std::hypot(x.x - y.x, x.y - y.y) <= tolerance; }

    // Whether corner c (with its ring neighbours) is an ear: convex, and no other corner of the
    // ring in its triangle or reaching into it from its boundary.
    bool isEar(int32_t c) const {
        const int32_t a = prev[c], b = next[c];
        const P2 &pa = p[a], &pc = p[c], &pb = p[b];
        if (!(orient(pa, pc, pb) > eps)) return false;
        for (int32_t k = next[b]; k != a; k = next[k]) {
            const P2& x = p[k];
            if (strictlyInside(x, pa, pc, pb)) return false;
            if (!onBoundary(x, pa, pc, pb)) continue;
            const P2 toPrev{p[prev[k]].x - x.x, p[prev[k]].y - x.y};
            const P2 toNext{p[next[k]].x - x.x, p[next[k]].y - x.y};
            if (entersTriangle(x, toPrev, pa, pc, pb) || entersTriangle(x, toNext, pa, pc, pb)) return false;
            // A corner inside the new edge from a to b that only touches it would be cut off.
            if (!near(x, pa) && !near(x, pb) && std::fabs(side(pa, pb, x)) <= tolerance) return false;
        }
        return true;
    }
};

} // namespace

bool outlineTouchesItself(const mqo::Vec3d* corners, int32_t n, std::vector<mqo::Vec3d>& scratch) {
    if (n < 4) return false;
    auto same = [](const Vec3d& a, const Vec3d& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    // Most faces are small: each pair compared, nothing sorted.
    if (n <= 16) {
        for (int32_t i = 0; i < n; ++i)
            for (int32_t k = i + 1; k < n; ++k)
                if (same(corners[i], corners[k])) return true;
        return false;
    }
    scratch.assign(corners, corners + n);
    std::sort(scratch.begin(), scratch.end(), [](const Vec3d& a, const Vec3d& b) {
        return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
    });
    for (int32_t k = 1; k < n; ++k)
        if (same(scratch[k - 1], scratch[k])) return true;
    return false;
}

bool splitTouchingPolygon(const mqo::Vec3d* corners, int32_t n, std::vector<Triangle>& out) {
    if (n < 3 || n > kMaxCorners) return false;
    // The plane: Newell's normal, the outline's area-weighted direction (a hole's loop, going the
    // other way round, takes its share off).
    Vec3d normal{};
    double extent = 0.0;
    for (int32_t k = 0; k < n; ++k) {
        const Vec3d& a = corners[k];
        const Vec3d& b = corners[(k + 1) % n];
        normal.x += (a.y - b.y) * (a.z + b.z);
        normal.y += (a.z - b.z) * (a.x + b.x);
        normal.z += (a.x - b.x) * (a.y + b.y);
        extent = std::max({extent, std::fabs(a.x - corners[0].x), std::fabs(a.y - corners[0].y),
                           std::fabs(a.z - corners[0].z)});
    }
    const double length = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
    if (!(length > 0.0) || !std::isfinite(length) || !(extent > 0.0)) return false;
    const Vec3d N{normal.x / length, normal.y / length, normal.z / length};
    // A frame (U, V, N), right-handed, so the outline runs counter-clockwise in (U, V).
    const Vec3d helper = std::fabs(N.x) < 0.9 ? Vec3d{1, 0, 0} : Vec3d{0, 1, 0};
    Vec3d U{helper.y * N.z - helper.z * N.y, helper.z * N.x - helper.x * N.z,
            helper.x * N.y - helper.y * N.x};
    const double ul = std::sqrt(U.x * U.x + U.y * U.y + U.z * U.z);
    U = Vec3d{U.x / ul, U.y / ul, U.z / ul};
    const Vec3d V{N.y * U.z - N.z * U.y, N.z * U.x - N.x * U.z, N.x * U.y - N.y * U.x};

    Ring ring;
    ring.p.resize(n);
    ring.prev.resize(n);
    ring.next.resize(n);
    for (int32_t k = 0; k < n; ++k) {
        const Vec3d d{corners[k].x - corners[0].x, corners[k].y - corners[0].y, corners[k].z - corners[0].z};
        ring.p[k] = P2{d.x * U.x + d.y * U.y + d.z * U.z, d.x * V.x + d.y * V.y + d.z * V.z};
        ring.prev[k] = (k + n - 1) % n;
        ring.next[k] = (k + 1) % n;
    }
    ring.eps = extent * extent * 1e-12;
    ring.tolerance = extent * kDistance;

    const size_t first = out.size();
    int32_t left = n;
    int32_t c = 0;
    int32_t tried = 0; // corners looked at since the last one was taken
    auto remove = [&](int32_t k) {
        ring.next[ring.prev[k]] = ring.next[k];
        ring.prev[ring.next[k]] = ring.prev[k];
        --left;
        tried = 0;
    };
    while (left > 3) {
        const int32_t a = ring.prev[c], b = ring.next[c];
        const double turn = orient(ring.p[a], ring.p[c], ring.p[b]);
        if (std::fabs(turn) <= ring.eps) {
            // Straight on, or back the way it came (a bridge's end): no area to cover here.
            remove(c);
            c = b;
            continue;
        }
        if (ring.isEar(c)) {
            out.push_back(Triangle{a, c, b});
            remove(c);
            c = b;
            continue;
        }
        c = b;
        if (++tried > left) {
            out.resize(first); // no ear anywhere: the outline crosses itself
            return false;
        }
    }
    const int32_t a = ring.prev[c], b = ring.next[c];
    if (orient(ring.p[a], ring.p[c], ring.p[b]) > ring.eps) out.push_back(Triangle{a, c, b});
    // Triangles keep polygon order: the smallest corner number first, the rest following it round.
    for (size_t t = first; t < out.size(); ++t) {
        Triangle& tri = out[t];
        std::rotate(tri.begin(), std::min_element(tri.begin(), tri.end()), tri.end());
    }
    return true;
}

} // namespace convert
