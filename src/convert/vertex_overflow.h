// Vertices whose position does not fit the mesh: positions are scaled and narrowed to 32-bit
// floats, and a document coordinate such as 1e39 (or 1e999, read as infinity) becomes infinity
// there, which would put infinite vertices and NaN bounds into the bundle and the preview. Such
// vertices, and the faces that use them, are left out and reported.
#pragma once

#include <cstdint>
#include <optional>

#include "io/diagnostics.h"
#include "mqo/document.h"

namespace convert {

// True when every vertex of object, scaled by scale and narrowed to float, is finite.
bool verticesFitMesh(const mqo::MqoObject& object, double scale);

struct VertexOverflow {
    int64_t firstVertex = -1; // 0-based number of the first vertex left out
    uint64_t vertices = 0;    // how many vertices were left out
    uint64_t faces = 0;       // how many faces used one of them
};

// A copy of object without the vertices that do not fit and without the faces that use one;
// the other faces' corners are renumbered (a corner that named no vertex still names none).
mqo::MqoObject withoutOverflowingVertices(const mqo::MqoObject& object, double scale, VertexOverflow& report);

// The warning for an object's left-out vertices.
io::Diagnostic vertexOverflowDiagnostic(const mqo::MqoObject& object, const VertexOverflow& report);

} // namespace convert
