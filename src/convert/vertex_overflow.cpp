/*
 * Tests positions as the mesh will store them and, for an object where some overflow, builds a
 * reduced copy and the counts for its warning. The yes-or-no check stops at the first misfit and
 * copies nothing. The reduction takes two passes, since faces can only be renumbered once the
 * vertex pass has filled the table from old to new indices.
 */
#include "convert/vertex_overflow.h"

#include <cmath>
#include <vector>

namespace convert {

namespace {

// As the mesh narrows it (see meshPosition in convert_document.cpp).
bool fits(const mqo::Vec3d& p, double scale) {
    // The product is formed in double before narrowing, so 1e39 fails at scale 1 but fits at scale
    // 0.01 (1e37). NaN fails too.
    return std::isfinite(static_cast<float>(p.x * scale)) && std::isfinite(static_cast<float>(p.y * scale)) &&
           std::isfinite(static_cast<float>(-p.z * scale));
}

} // namespace

bool verticesFitMesh(const mqo::MqoObject& object, double scale) {
    for (const mqo::Vec3d& p : object.vertices)
        if (!fits(p, scale)) return false;
    return true;
}

mqo::MqoObject withoutOverflowingVertices(const mqo::MqoObject& object, double scale,
                                          VertexOverflow& report) {
    report = {};
    mqo::MqoObject out = object;
    out.vertices.clear();
    out.faces.clear();
    const int64_t count = static_cast<int64_t>(object.vertices.size());
    // With vertex 1 of four left out the table reads 0, -1, 1, 2: a face on 0, 2, 3 becomes 0, 1,
    // 2.
    std::vector<int32_t> renumbered(object.vertices.size(), -1); // -1: left out
    for (int64_t i = 0; i < count; ++i) {
        const mqo::Vec3d& p = object.vertices[size_t(i)];
        if (fits(p, scale)) {
            renumbered[size_t(i)] = static_cast<int32_t>(out.vertices.size());
            out.vertices.push_back(p);
        } else if (report.vertices++ == 0) {
            report.firstVertex = i;
        }
    }
    out.faces.reserve(object.faces.size());
    for (const mqo::MqoFace& face : object.faces) {
        bool usesLeftOut = false;
        for (int32_t index : face.indices)
            usesLeftOut = usesLeftOut || (index >= 0 && index < count && renumbered[size_t(index)] < 0);
        if (usesLeftOut) {
            ++report.faces;
            continue;
        }
        mqo::MqoFace kept = face;
        // Only a corner that was already out of range becomes -1 here, as faces with a left-out
        // vertex were skipped above.
        for (int32_t& index : kept.indices)
            index = index >= 0 && index < count ? renumbered[size_t(index)] : -1;
        out.faces.push_back(std::move(kept));
    }
    return out;
}

io::Diagnostic vertexOverflowDiagnostic(const mqo::MqoObject& object, const VertexOverflow& report) {
    io::Diagnostic entry;
    entry.kind = io::kind::kVertexOverflow;
    entry.object = object.name;
    entry.count = report.vertices;
    entry.text = "vertex " + std::to_string(report.firstVertex) +
                 " left out: a coordinate is beyond the range of a 32-bit float; " +
                 std::to_string(report.faces) + (report.faces == 1 ? " face" : " faces") +
                 " of the object using such vertices left out too";
    return entry;
}

} // namespace convert
