// Smoothing as the modeller draws it: a vertex's normal is averaged over the faces around it that
// meet across an edge at less than the object's smoothing angle (facet); where smoothing stops the
// vertex is split, each smooth group of corners getting a copy with its own normal.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "convert/converted_model.h"
#include "convert/face_split.h"
#include "mqo/document.h"

namespace convert {

// Kept between objects: sized to the corners at one vertex, never to an object's.
struct FacetScratch {
    // For the vertex being handled, per corner of its run:
    std::vector<uint32_t> group; // its group's first entry
    std::vector<uint32_t> face;  // its face
    std::vector<std::pair<int32_t, uint32_t>> edges;
    std::vector<uint32_t> target; // per group's first entry: its mesh vertex
    std::vector<Vec3f> sums;      // per group's first entry: its normal's sum
};

// vertices holds one entry per document vertex (position set). cornerStart gets, per face + 1, the
// index of its first corner; cornerVertex, for each corner of a face with triangles, the mesh
// vertex it uses: the document vertex itself for the first group around it, an appended copy for
// each further group. Faces without triangles get entries too, never used. faceTriangleStart has
// faces + 1 entries into triangles (corner numbers within the face).
void smoothByFacet(const std::vector<mqo::MqoFace>& faces, const std::vector<Triangle>& triangles,
                   const std::vector<uint32_t>& faceTriangleStart, double facetDegrees,
                   std::vector<PartVertex>& vertices, std::vector<uint32_t>& cornerStart,
                   std::vector<uint32_t>& cornerVertex, FacetScratch& scratch);

} // namespace convert
