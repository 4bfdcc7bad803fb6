#include "convert/mirror.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace convert {

namespace {

constexpr int32_t kAxisBits = 7;

double coordinate(const mqo::Vec3d& v, int axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

mqo::Vec3d reflected(mqo::Vec3d v, int32_t mask) {
    if (mask & 1) v.x = -v.x;
    if (mask & 2) v.y = -v.y;
    if (mask & 4) v.z = -v.z;
    return v;
}

// The planes a vertex lies on, within the joining distance.
int32_t planesNear(const mqo::Vec3d& v, int32_t axes, double distance) {
    int32_t near = 0;
    for (int axis = 0; axis < 3; ++axis)
        if ((axes & (1 << axis)) && std::fabs(coordinate(v, axis)) <= distance) near |= 1 << axis;
    return near;
}

bool oddCount(int32_t mask) {
    return ((mask & 1) + ((mask >> 1) & 1) + ((mask >> 2) & 1)) % 2 == 1;
}

} // namespace

bool hasMirror(const mqo::MqoObject& object) {
    return (object.mirror == 1 || object.mirror == 2) && (object.mirror_axis & kAxisBits) != 0;
}

mqo::MqoObject mirroredObject(const mqo::MqoObject& object) {
    mqo::MqoObject out = object;
    if (!hasMirror(object)) return out;
    const int32_t axes = object.mirror_axis & kAxisBits;
    const bool joined = object.mirror == 2;
    // A negative or NaN distance joins nothing.
    const double distance = joined && object.mirror_dis > 0.0 ? object.mirror_dis : 0.0;
    const size_t vertexCount = object.vertices.size();
    // Corner numbers are 32-bit: a copy that could not be numbered is not made.
    if (vertexCount > size_t(INT32_MAX) / (size_t(kAxisBits) + 1)) return out;

    std::vector<int32_t> near(vertexCount, 0);
    if (joined)
        for (size_t v = 0; v < vertexCount; ++v) near[v] = planesNear(object.vertices[v], axes, distance);

    // copyOf[mask][v]: the vertex that stands for v reflected about the planes in mask. Masks are
    // visited in increasing order, so the smaller mask a shared vertex falls back to is done.
    std::vector<std::vector<int32_t>> copyOf(kAxisBits + 1);
    copyOf[0].resize(vertexCount);
    for (size_t v = 0; v < vertexCount; ++v) copyOf[0][v] = static_cast<int32_t>(v);
    for (int32_t mask = 1; mask <= kAxisBits; ++mask) {
        if ((mask & axes) != mask) continue;
        std::vector<int32_t>& map = copyOf[mask];
        map.resize(vertexCount);
        for (size_t v = 0; v < vertexCount; ++v) {
            const int32_t own = mask & ~near[v];
            if (own != mask) {
                map[v] = copyOf[own][v];
            } else {
                map[v] = static_cast<int32_t>(out.vertices.size());
                out.vertices.push_back(reflected(object.vertices[v], mask));
            }
        }
    }

    const int64_t count = static_cast<int64_t>(vertexCount);
    for (int32_t mask = 1; mask <= kAxisBits; ++mask) {
        if ((mask & axes) != mask) continue;
        const std::vector<int32_t>& map = copyOf[mask];
        const bool reverse = oddCount(mask);
        for (const mqo::MqoFace& face : object.faces) {
            mqo::MqoFace copy = face;
            bool allShared = true;
            for (int32_t& index : copy.indices) {
                if (index < 0 || index >= count) {
                    allShared = false;
                    continue;
                }
                const int32_t mapped = map[index];
                if (mapped >= count) allShared = false;
                index = mapped;
            }
            if (allShared && !copy.indices.empty()) continue;
            if (reverse) {
                std::reverse(copy.indices.begin() + (copy.indices.empty() ? 0 : 1), copy.indices.end());
                // Per-corner lists follow their corners when they have one entry per corner.
                if (copy.uv.size() == copy.indices.size() && copy.uv.size() > 1)
                    std::reverse(copy.uv.begin() + 1, copy.uv.end());
                if (copy.crs.size() == copy.indices.size() && copy.crs.size() > 1)
                    std::reverse(copy.crs.begin() + 1, copy.crs.end());
            }
            out.faces.push_back(std::move(copy));
        }
    }
    return out;
}

} // namespace convert
