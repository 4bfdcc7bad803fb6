/*
 * Adds each triangle's unit normal, weighted by the corner's angle, into one sum per vertex, then
 * normalises the sums. Triangles that share a vertex index are smoothed together, while copies of
 * a vertex under other indices keep their own normal.
 */
#include "convert/vertex_normals.h"

#include "convert/vector_math.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace convert {
namespace {

inline float angleBetween(const Vec3f& a, const Vec3f& b) {
    // Rounding can carry the dot product of two unit vectors just past 1, where acos gives NaN. A
    // zero-length edge normalises to zero, so its angle is pi/2.
    return std::acos(std::clamp(dot(normalizeOrZero(a), normalizeOrZero(b)), -1.0f, 1.0f));
}
inline void addScaled(Vec3f& acc, const Vec3f& n, float w) {
    acc.x += n.x * w;
    acc.y += n.y * w;
    acc.z += n.z * w;
}

} // namespace

Vec3f normalizeOrZero(const Vec3f& v) {
    const float len = std::sqrt(dot(v, v));
    // Zero also when the length overflowed: the sums of huge coordinates carry no direction.
    if (!(len > 0.0f) || !std::isfinite(len)) return Vec3f{};
    return Vec3f{v.x / len, v.y / len, v.z / len};
}

void accumulateTriangleNormal(const Vec3f& p0, const Vec3f& p1, const Vec3f& p2, Vec3f& n0, Vec3f& n1,
                              Vec3f& n2) {
    const Vec3f e01 = sub(p1, p0), e02 = sub(p2, p0), e12 = sub(p2, p1);
    const Vec3f face = normalizeOrZero(cross(e01, e02));
    // Each angle lies between the two edges leaving its corner, hence the reversed ones: (0,0,0),
    // (1,0,0), (0,1,0) weigh pi/2, pi/4 and pi/4.
    const Vec3f e10{-e01.x, -e01.y, -e01.z}, e20{-e02.x, -e02.y, -e02.z}, e21{-e12.x, -e12.y, -e12.z};
    addScaled(n0, face, angleBetween(e01, e02));
    addScaled(n1, face, angleBetween(e12, e10));
    addScaled(n2, face, angleBetween(e20, e21));
}

void computeVertexNormals(PartVertex* vertices, size_t count, const uint32_t* indices, size_t indexCount) {
    std::vector<Vec3f> sums(count);
    for (size_t t = 0; t + 2 < indexCount; t += 3) {
        const uint32_t a = indices[t], b = indices[t + 1], c = indices[t + 2];
        accumulateTriangleNormal(vertices[a].position, vertices[b].position, vertices[c].position, sums[a],
                                 sums[b], sums[c]);
    }
    for (size_t i = 0; i < count; ++i) vertices[i].normal = normalizeOrZero(sums[i]);
}

} // namespace convert
