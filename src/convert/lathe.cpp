/*
 * Sweeps the two-corner faces of lathe objects around an axis into closed bands of quads,
 * replacing the object's vertices and faces in place. The entry point picks the objects; for each,
 * one pass over the lines appends the turned copies of their vertices, and a second joins
 * neighbouring copies into faces. The second pass relies on the first having numbered the copies.
 */
#include "convert/lathe.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace convert {

namespace {

// v turned by angle about the axis (0 x, 1 y, 2 z), right-handed.
mqo::Vec3d turned(const mqo::Vec3d& v, int axis, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    switch (axis) {
    case 0:
        return {v.x, c * v.y - s * v.z, s * v.y + c * v.z};
    case 2:
        return {c * v.x - s * v.y, s * v.x + c * v.y, v.z};
    default:
        return {c * v.x + s * v.z, v.y, -s * v.x + c * v.z};
    }
}

double distanceFromAxis(const mqo::Vec3d& v, int axis) {
    switch (axis) {
    case 0:
        return std::hypot(v.y, v.z);
    case 2:
        return std::hypot(v.x, v.y);
    default:
        return std::hypot(v.x, v.z);
    }
}

void turnObject(mqo::MqoObject& object) {
    // An axis number outside 0 to 2 falls back to 1, the y axis.
    const int axis = object.latheAxis >= 0 && object.latheAxis <= 2 ? object.latheAxis : 1;
    const int steps = std::min(object.latheSeg, kMaxLatheSteps);
    const size_t count = object.vertices.size();
    // The profile's extent decides what lies on the axis.
    double extent = 0.0;
    for (const mqo::Vec3d& v : object.vertices)
        if (std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z))
            extent = std::max({extent, std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
    const double onAxis = extent * 1e-7;

    // Each profile vertex used by a line gets one copy per step, one on the axis a single one.
    std::vector<int32_t> first(count, -1);
    std::vector<bool> single(count, false);
    // The original vertices stay in front, so the indices of faces kept as they are remain valid.
    std::vector<mqo::Vec3d> vertices = object.vertices;
    for (const mqo::MqoFace& face : object.faces) {
        if (face.indices.size() != 2) continue;
        for (int32_t i : face.indices) {
            if (i < 0 || size_t(i) >= count || first[size_t(i)] >= 0) continue;
            const mqo::Vec3d& v = object.vertices[size_t(i)];
            single[size_t(i)] = distanceFromAxis(v, axis) <= onAxis;
            first[size_t(i)] = int32_t(vertices.size());
            const int copies = single[size_t(i)] ? 1 : steps;
            for (int k = 0; k < copies; ++k) vertices.push_back(turned(v, axis, 2.0 * M_PI * k / steps));
        }
    }
    // Wraps the last step onto the first copy: with 8 steps and first 3, step 7 gives 10 and step
    // 8 gives 3 again.
    auto at = [&](int32_t i, int k) {
        return single[size_t(i)] ? first[size_t(i)] : first[size_t(i)] + k % steps;
    };

    std::vector<mqo::MqoFace> faces;
    for (const mqo::MqoFace& face : object.faces) {
        if (face.indices.size() != 2) {
            if (face.indices.size() > 2) faces.push_back(face);
            continue;
        }
        const int32_t a = face.indices[0], b = face.indices[1];
        if (a < 0 || b < 0 || size_t(a) >= count || size_t(b) >= count || a == b) continue;
        if (single[size_t(a)] && single[size_t(b)]) continue; // a line along the axis sweeps nothing
        for (int k = 0; k < steps; ++k) {
            mqo::MqoFace quad;
            quad.material = face.material;
            // An end on the axis yields the same index for both steps, so dropping repeats leaves
            // a triangle there.
            for (int32_t corner : {at(a, k), at(a, k + 1), at(b, k + 1), at(b, k)})
                if (std::find(quad.indices.begin(), quad.indices.end(), corner) == quad.indices.end())
                    quad.indices.push_back(corner);
            faces.push_back(std::move(quad));
        }
    }
    object.vertices = std::move(vertices);
    object.faces = std::move(faces);
    object.vertexUids.clear(); // the swept vertices have none
    // Clearing the flag keeps a second call from sweeping the object again.
    object.lathe = 0;
}

} // namespace

size_t turnLatheObjects(mqo::MqoDocument& document) {
    size_t turned = 0;
    for (mqo::MqoObject& object : document.objects) {
        // Fewer than three steps enclose no volume; such an object keeps its lines and its flag,
        // and is not counted.
        if (object.lathe == 0 || object.latheSeg < 3) continue;
        turnObject(object);
        ++turned;
    }
    return turned;
}

} // namespace convert
