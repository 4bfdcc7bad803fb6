// The face splitter as it was before it was made near-linear: the plain pass-by-pass evaluation
// of the rules, quadratic in the corners. Tests hold the fast splitter to exactly its triangles.
#pragma once

#include <cmath>
#include <vector>

#include "convert/face_split.h"

// Every expression is evaluated as written; the test target is built with -ffp-contract=off.
namespace face_split_before {
namespace {

using convert::SplitScratch;
using convert::Triangle;

using mqo::Vec3d;

inline Vec3d sub(const Vec3d& a, const Vec3d& b) {
    return Vec3d{a.x - b.x, a.y - b.y, a.z - b.z};
}
inline double dot(const Vec3d& a, const Vec3d& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3d cross(const Vec3d& u, const Vec3d& v) {
    return Vec3d{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
}
inline double length(const Vec3d& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
// Each component divided by the length; a zero vector gives NaN components.
inline Vec3d unit(const Vec3d& v) {
    const double len = length(v);
    return Vec3d{v.x / len, v.y / len, v.z / len};
}
// -1, 0 or +1; NaN gives 0.
inline double signOf(double d) {
    return d > 0.0 ? 1.0 : (d < 0.0 ? -1.0 : 0.0);
}

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;

void appendFan(int32_t n, int32_t apex, std::vector<Triangle>& out) {
    for (int32_t j = 0; j + 2 < n; ++j) out.push_back(Triangle{apex, (apex + j + 1) % n, (apex + j + 2) % n});
}

// Fan normals of apex s: G[j] = unit(U[j] x U[j+1]), U[j] = unit(P[s+j+1] - P[s]).
// Calls visit(j, G[j]) for j = 0..n-3.
template <typename Visit> void fanNormals(const Vec3d* P, int32_t n, int32_t s, Visit&& visit) {
    Vec3d previous = unit(sub(P[(s + 1) % n], P[s]));
    for (int32_t j = 0; j + 2 < n; ++j) {
        const Vec3d next = unit(sub(P[(s + j + 2) % n], P[s]));
        visit(j, unit(cross(previous, next)));
        previous = next;
    }
}

// The apex whose fan has the largest smallest dot product between neighbouring fan normals.
int32_t bestFanApex(const Vec3d* P, int32_t n, double& bestScore) {
    int32_t bestApex = 0;
    bestScore = -2.0;
    for (int32_t s = 0; s < n; ++s) {
        double score = 2.0;
        Vec3d last{};
        fanNormals(P, n, s, [&](int32_t j, const Vec3d& g) {
            if (j > 0) {
                const double d = dot(last, g);
                if (d < score) score = d;
            }
            last = g;
        });
        if (score > bestScore) {
            bestScore = score;
            bestApex = s;
        }
    }
    return bestApex;
}

// Ear clipping in the face's plane, then compared with the best fan. n >= 6.
void projectionSplit(const Vec3d* P, int32_t n, int32_t bestApex, double bestScore,
                     std::vector<Triangle>& out, SplitScratch& scratch) {
    const int32_t g = n - 2;
    scratch.fanNormal.resize(g);
    scratch.projected.resize(n);
    scratch.edgeDir.resize(n);
    scratch.edgeLength.resize(n);
    scratch.turn.resize(n);
    scratch.triNormal.resize(g);
    Vec3d* G = scratch.fanNormal.data();
    Vec3d* Q = scratch.projected.data();
    Vec3d* F = scratch.edgeDir.data();
    double* edgeLength = scratch.edgeLength.data();
    double* t = scratch.turn.data();
    Vec3d* triNormal = scratch.triNormal.data();

    // Plane normal from the fan normals of the last apex.
    fanNormals(P, n, n - 1, [&](int32_t j, const Vec3d& v) { G[j] = v; });
    Vec3d kept{};
    int32_t fewestZeros = n;
    for (int32_t k = 0; k < g; ++k) {
        int32_t zeros = 0;
        Vec3d sum{0.0, 0.0, 0.0};
        for (int32_t m = 0; m < g; ++m) {
            const double d = dot(G[m], G[k]);
            if (d == 0.0) ++zeros;
            const double s = signOf(d);
            sum = Vec3d{sum.x + s * G[m].x, sum.y + s * G[m].y, sum.z + s * G[m].z};
        }
        if (zeros < fewestZeros) {
            fewestZeros = zeros;
            kept = sum;
        }
        if (zeros == 0) break;
    }
    const Vec3d N = unit(kept);

    // Projection frame; a NaN N.z compares unequal to nothing, so it takes the second branch.
    const Vec3d A = (N.z > 0.0 || N.z < 0.0) ? unit(Vec3d{N.z, 0.0, -N.x}) : Vec3d{0.0, 0.0, -1.0};
    const Vec3d B = unit(cross(N, A));
    for (int32_t k = 0; k < n; ++k) Q[k] = Vec3d{dot(A, P[k]), dot(B, P[k]), dot(N, P[k])};

    std::vector<int32_t>& W = scratch.work;
    W.resize(n);
    for (int32_t k = 0; k < n; ++k) W[k] = k;
    int32_t m = n;
    const size_t firstTriangle = out.size();

    for (int32_t pass = 0; pass < n && m >= 3; ++pass) {
        for (int32_t c = 0; c < m; ++c) {
            const Vec3d& a = Q[W[c]];
            const Vec3d& b = Q[W[(c + 1) % m]];
            const Vec3d e{b.x - a.x, b.y - a.y, 0.0};
            const double len = length(e);
            edgeLength[c] = len;
            F[c] = Vec3d{e.x / len, e.y / len, e.z / len}; // z: 0, or NaN for a zero-length edge
        }
        int32_t pos = 0, neg = 0;
        double sPos = 0.0, sNeg = 0.0;
        for (int32_t c = 0; c < m; ++c) {
            const Vec3d& fp = F[(c + m - 1) % m];
            const Vec3d& fc = F[c];
            t[c] = -(fp.x * fc.y - fp.y * fc.x);
            // Beyond +-1 (a nearly straight corner) acos gives NaN, and so does every sum it enters.
            const double theta = std::acos(-dot(fp, fc));
            if (t[c] > 0.0) {
                ++pos;
                sPos += theta;
            } else if (t[c] < 0.0) {
                ++neg;
                sNeg += theta;
            }
        }
        if (pos == 0 || neg == 0) {
            for (int32_t j = 0; j + 2 < m; ++j) out.push_back(Triangle{W[0], W[j + 1], W[j + 2]});
            break;
        }
        const double target = static_cast<double>(m - 2);
        double o = 0.0;
        if (std::round((neg * kTwoPi + sPos - sNeg) / kPi) == target)
            o = 1.0;
        else if (std::round((pos * kTwoPi + sNeg - sPos) / kPi) == target)
            o = -1.0;

        int32_t ear = -1;
        for (int32_t c = 0; c < m && ear < 0; ++c) {
            if (signOf(t[c]) != o) continue;
            if (m <= 3) {
                ear = c;
                break;
            }
            const int32_t p = (c + m - 1) % m;
            const Vec3d& qc = Q[W[c]];
            const Vec3d& fc = F[c];
            const Vec3d& fp = F[p];
            const double invC = edgeLength[c] > 0.0 ? 1.0 / edgeLength[c] : 0.0;
            const double invP = edgeLength[p] > 0.0 ? 1.0 / edgeLength[p] : 0.0;
            bool rejected = false;
            for (int32_t k = 2; k <= m - 2 && !rejected; ++k) {
                const Vec3d v = sub(Q[W[(c + k) % m]], qc);
                const double a = dot(v, fc) * invC;
                const double b = dot(v, Vec3d{-fp.x, -fp.y, -fp.z}) * invP;
                rejected = a >= 0.0 && b >= 0.0 && a + b <= 1.0;
            }
            if (!rejected) ear = c;
        }
        if (ear < 0) ear = 1;
        out.push_back(Triangle{W[(ear + m - 1) % m], W[ear], W[(ear + 1) % m]});
        W.erase(W.begin() + ear);
        --m;
    }

    // Smallest dot product between the normals of clipped triangles that share an edge.
    const int32_t count = static_cast<int32_t>(out.size() - firstTriangle);
    const Triangle* tris = out.data() + firstTriangle;
    for (int32_t i = 0; i < count; ++i) {
        const Vec3d& p0 = P[tris[i][0]];
        const Vec3d& p1 = P[tris[i][1]];
        const Vec3d& p2 = P[tris[i][2]];
        triNormal[i] = unit(cross(sub(p2, p1), sub(p1, p0)));
    }
    double clippedScore = 2.0;
    for (int32_t i = 0; i < count; ++i) {
        for (int32_t j = i + 1; j < count; ++j) {
            int32_t common = 0;
            for (int32_t a = 0; a < 3; ++a)
                for (int32_t b = 0; b < 3; ++b) common += tris[i][a] == tris[j][b];
            if (common < 2) continue;
            const double d = dot(triNormal[i], triNormal[j]);
            if (d < clippedScore) clippedScore = d;
        }
    }
    if (bestScore > clippedScore) {
        out.resize(firstTriangle);
        appendFan(n, bestApex, out);
    }
}

} // namespace

inline void splitPolygon(const mqo::Vec3d* corners, int32_t n, int32_t mode, std::vector<Triangle>& out,
                         SplitScratch& scratch) {
    if (n < 3) return;
    if (n == 3 || mode == 0) {
        appendFan(n, 0, out);
        return;
    }
    double bestScore = -2.0;
    const int32_t apex = bestFanApex(corners, n, bestScore);
    if (n <= 5 || mode == 1) {
        appendFan(n, apex, out);
        return;
    }
    projectionSplit(corners, n, apex, bestScore, out, scratch);
}

} // namespace face_split_before
