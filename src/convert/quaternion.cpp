/*
 * Supplies the float32 rotation arithmetic as functions without state, with quatRotate built from
 * quatMultiply and quatConjugate. No result is normalised, so rounding error from long chains of
 * products stays in them.
 */
#include "convert/quaternion.h"

#include <cmath>

namespace convert {

Quatf quatMultiply(const Quatf& a, const Quatf& b) {
    Quatf r;
    r.w = a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z;
    r.x = a.w * b.x + b.w * a.x + (a.y * b.z - a.z * b.y);
    r.y = a.w * b.y + b.w * a.y + (a.z * b.x - a.x * b.z);
    r.z = a.w * b.z + b.w * a.z + (a.x * b.y - a.y * b.x);
    return r;
}

Quatf quatConjugate(const Quatf& q) {
    return Quatf{-q.x, -q.y, -q.z, q.w};
}

// The vector travels as a quaternion with w = 0. A q that is not of unit length would also scale
// the result, by its length squared.
Vec3f quatRotate(const Quatf& q, const Vec3f& v) {
    const Quatf r = quatMultiply(quatMultiply(q, Quatf{v.x, v.y, v.z, 0.0f}), quatConjugate(q));
    return Vec3f{r.x, r.y, r.z};
}

// A roll of pi with no pitch or yaw gives sz = 1 and cz = 0, hence (0, 0, 1, 0) up to rounding.
Quatf quatRollPitchYaw(float pitch, float yaw, float roll) {
    const float sx = std::sin(pitch * 0.5f), cx = std::cos(pitch * 0.5f);
    const float sy = std::sin(yaw * 0.5f), cy = std::cos(yaw * 0.5f);
    const float sz = std::sin(roll * 0.5f), cz = std::cos(roll * 0.5f);
    Quatf q;
    q.x = cx * sy * sz + sx * cy * cz;
    q.y = cx * sy * cz - sx * cy * sz;
    q.z = cx * cy * sz - sx * sy * cz;
    q.w = cx * cy * cz + sx * sy * sz;
    return q;
}

Quatf quatRotationY(float angle) {
    return Quatf{0.0f, std::sin(angle / 2.0f), 0.0f, std::cos(angle / 2.0f)};
}

} // namespace convert
