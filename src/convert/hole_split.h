// Faces whose outline touches itself: a keyhole bridge into a hole (the same corner visited twice),
// corners that repeat a position, runs of corners on one line. Such an outline is weakly simple:
// it never crosses itself but meets itself, and a fan or the plain ear clipping would cover the
// hole. These faces are split by ear clipping that keeps to the face: a corner is an ear only when
// no part of the outline reaches into its triangle, touching corners included.
#pragma once

#include <cstdint>
#include <vector>

#include "convert/face_split.h"
#include "mqo/document.h"

namespace convert {

// Whether two corners of the outline share a position (one vertex visited twice, or two vertices at
// one place). scratch is reused between faces.
bool outlineTouchesItself(const mqo::Vec3d* corners, int32_t n, std::vector<mqo::Vec3d>& scratch);

// Appends triangles (corner numbers in polygon order) that cover the polygon and nothing else;
// corners where the outline runs straight on or turns back on itself are covered with no area
// of their own. False, appending nothing, when the polygon cannot be split so (it crosses itself,
// has no plane, or is too large for the quadratic search), for the caller's usual splitting.
bool splitTouchingPolygon(const mqo::Vec3d* corners, int32_t n, std::vector<Triangle>& out);

} // namespace convert
