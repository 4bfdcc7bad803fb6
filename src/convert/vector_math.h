#pragma once
// Arithmetic on the three-component vectors of documents and models (mqo::Vec3d, convert::Vec3f):
// any struct with x, y and z. Each expression is written once, in the order its callers rely on
// (face splitting compares results to the last bit).

namespace convert {

template <class V> inline V sub(const V& a, const V& b) {
    return V{a.x - b.x, a.y - b.y, a.z - b.z};
}
template <class V> inline auto dot(const V& a, const V& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
template <class V> inline V cross(const V& u, const V& v) {
    return V{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
}

} // namespace convert
