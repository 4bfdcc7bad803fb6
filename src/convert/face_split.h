// Splitting Metasequoia polygons into triangles. Each triangle is three corner numbers (positions in
// the face's index list) listed in polygon order. Mode 0: fan from corner 0; mode 1: fan from the
// best-scoring corner; any other mode: ear clipping in the face's plane for six or more corners,
// compared with the best fan.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "mqo/document.h"

namespace convert {

using Triangle = std::array<int32_t, 3>;

// Reused buffers, so splitting many faces allocates once.
struct SplitScratch {
    std::vector<mqo::Vec3d> fanNormal, projected, edgeDir, triNormal;
    std::vector<double> edgeLength, turn;
    std::vector<int32_t> work;
};

// Splits the polygon whose corner k lies at corners[k] (document coordinates, float64).
// Appends its triangles to out (out is not cleared).
void splitPolygon(const mqo::Vec3d* corners, int32_t n, int32_t mode, std::vector<Triangle>& out,
                  SplitScratch& scratch);

// The triangles of face. A face naming a vertex outside object.vertices gets none.
std::vector<Triangle> splitFace(const mqo::MqoObject& object, const mqo::MqoFace& face, int32_t mode);

// The fan from corner apex: (a, a+j+1, a+j+2) mod n for j = 0..n-3.
std::vector<Triangle> fanSplit(const mqo::MqoFace& face, int32_t apex);

} // namespace convert
