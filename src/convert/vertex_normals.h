// Vertex normals weighted by angle, for counter-clockwise triangles (float32, like the mesh).
#pragma once

#include <cstddef>
#include <cstdint>

#include "convert/converted_model.h"

namespace convert {

// Adds to accum[i0], accum[i1], accum[i2] the triangle's unit normal
// normalize((p1 - p0) x (p2 - p0)) times its angle at that corner.
void accumulateTriangleNormal(const Vec3f& p0, const Vec3f& p1, const Vec3f& p2, Vec3f& n0, Vec3f& n1,
                              Vec3f& n2);

// v / |v|, or (0, 0, 0) for a zero vector.
Vec3f normalizeOrZero(const Vec3f& v);

// Computes every vertex's normal from the triangles in indices (three per triangle, each below
// count): the angle-weighted sum of face normals, normalised; (0, 0, 0) for unused vertices.
void computeVertexNormals(PartVertex* vertices, size_t count, const uint32_t* indices, size_t indexCount);

} // namespace convert
