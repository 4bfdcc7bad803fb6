// 4x4 float32 matrices for row vectors: a point v maps to v * M, so the translation is the last row
// and a product A * B applies A first.
#pragma once

#include "convert/converted_model.h"

namespace convert {

struct Mat4f {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}; // m[row][column]
};

Mat4f mat4Multiply(const Mat4f& a, const Mat4f& b);

// Identity with the last row (t.x, t.y, t.z, 1).
Mat4f mat4Translation(const Vec3f& t);

// Rotation matrix of a unit quaternion for row vectors: v * mat4Rotation(q) = quatRotate(q, v).
Mat4f mat4Rotation(const Quatf& q);

// v * M for the point (v, 1), without the perspective divide.
Vec3f mat4TransformPoint(const Mat4f& m, const Vec3f& v);

} // namespace convert
