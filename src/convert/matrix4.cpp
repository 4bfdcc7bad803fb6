/*
 * Builds and combines the matrices that pose a part. Translation and rotation each start from the
 * identity that Mat4f defaults to and fill only their own cells, so their products keep (0, 0, 0,
 * 1) as last column.
 */
#include "convert/matrix4.h"

namespace convert {

Mat4f mat4Multiply(const Mat4f& a, const Mat4f& b) {
    Mat4f r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] =
                a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    return r;
}

Mat4f mat4Translation(const Vec3f& t) {
    Mat4f r;
    r.m[3][0] = t.x;
    r.m[3][1] = t.y;
    r.m[3][2] = t.z;
    return r;
}

// Nothing is normalised here, so q must be a unit quaternion. With x = y = 0 and z = w = 0.7071,
// m[0][1] is 1 and m[0][0] is 0, so (1, 0, 0) goes to (0, 1, 0).
Mat4f mat4Rotation(const Quatf& q) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    Mat4f r;
    r.m[0][0] = 1.0f - 2.0f * (y * y + z * z);
    r.m[0][1] = 2.0f * (x * y + z * w);
    r.m[0][2] = 2.0f * (x * z - y * w);
    r.m[1][0] = 2.0f * (x * y - z * w);
    r.m[1][1] = 1.0f - 2.0f * (x * x + z * z);
    r.m[1][2] = 2.0f * (y * z + x * w);
    r.m[2][0] = 2.0f * (x * z + y * w);
    r.m[2][1] = 2.0f * (y * z - x * w);
    r.m[2][2] = 1.0f - 2.0f * (x * x + y * y);
    return r;
}

Vec3f mat4TransformPoint(const Mat4f& m, const Vec3f& v) {
    return Vec3f{v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + m.m[3][0],
                 v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + m.m[3][1],
                 v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + m.m[3][2]};
}

} // namespace convert
