// Which faces of an object conversion leaves out, and why, for the diagnostics list.
#pragma once

#include "io/diagnostics.h"
#include "mqo/document.h"

namespace convert {

// Adds one entry per kind of left-out face in object (fewer than three corners, a corner outside
// the vertex list, a material outside the material list), with the first such face and how many
// there are. A face is counted once, under the first of those reasons that applies.
void reportLeftOutFaces(const mqo::MqoObject& object, size_t materialCount, io::Diagnostics& diagnostics);

} // namespace convert
