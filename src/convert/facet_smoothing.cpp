#include "convert/facet_smoothing.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

#include "convert/vertex_normals.h"

namespace convert {

namespace {

inline float dot(const Vec3f& a, const Vec3f& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

uint32_t findRoot(std::vector<uint32_t>& parent, uint32_t i) {
    while (parent[i] != i) {
        parent[i] = parent[parent[i]];
        i = parent[i];
    }
    return i;
}

} // namespace

void smoothByFacet(const std::vector<mqo::MqoFace>& faces, const std::vector<Triangle>& triangles,
                   const std::vector<uint32_t>& faceTriangleStart, double facetDegrees,
                   std::vector<PartVertex>& vertices, std::vector<uint32_t>& cornerStart,
                   std::vector<uint32_t>& cornerVertex, FacetScratch& s) {
    const size_t faceCount = faces.size();
    const size_t vertexCount = vertices.size();
    cornerStart.resize(faceCount + 1);
    uint32_t corners = 0;
    for (size_t f = 0; f < faceCount; ++f) {
        cornerStart[f] = corners;
        corners += static_cast<uint32_t>(faces[f].indices.size());
    }
    cornerStart[faceCount] = corners;

    // Each corner's share of the angle-weighted normal, and each face's own direction.
    s.cornerSums.assign(corners, Vec3f{});
    s.faceNormals.assign(faceCount, Vec3f{});
    for (size_t f = 0; f < faceCount; ++f) {
        const mqo::MqoFace& face = faces[f];
        Vec3f* sums = s.cornerSums.data() + cornerStart[f];
        Vec3f direction{};
        for (uint32_t t = faceTriangleStart[f]; t < faceTriangleStart[f + 1]; ++t) {
            const Triangle& tri = triangles[t];
            const Vec3f& p0 = vertices[face.indices[tri[0]]].position;
            const Vec3f& p1 = vertices[face.indices[tri[1]]].position;
            const Vec3f& p2 = vertices[face.indices[tri[2]]].position;
            accumulateTriangleNormal(p0, p1, p2, sums[tri[0]], sums[tri[1]], sums[tri[2]]);
            const Vec3f u{p1.x - p0.x, p1.y - p0.y, p1.z - p0.z}, v{p2.x - p0.x, p2.y - p0.y, p2.z - p0.z};
            direction.x += u.y * v.z - u.z * v.y;
            direction.y += u.z * v.x - u.x * v.z;
            direction.z += u.x * v.y - u.y * v.x;
        }
        s.faceNormals[f] = normalizeOrZero(direction);
    }

    // The corners at each vertex, of faces with triangles only.
    s.aroundStart.assign(vertexCount + 1, 0);
    for (size_t f = 0; f < faceCount; ++f) {
        if (faceTriangleStart[f] == faceTriangleStart[f + 1]) continue;
        for (int32_t v : faces[f].indices) ++s.aroundStart[static_cast<size_t>(v) + 1];
    }
    std::partial_sum(s.aroundStart.begin(), s.aroundStart.end(), s.aroundStart.begin());
    s.around.resize(s.aroundStart[vertexCount]);
    std::vector<uint32_t> fill(s.aroundStart.begin(), s.aroundStart.end() - 1);
    std::vector<uint32_t> cornerFace(corners);
    for (size_t f = 0; f < faceCount; ++f) {
        for (uint32_t c = cornerStart[f]; c < cornerStart[f + 1]; ++c)
            cornerFace[c] = static_cast<uint32_t>(f);
        if (faceTriangleStart[f] == faceTriangleStart[f + 1]) continue;
        const auto& idx = faces[f].indices;
        for (size_t k = 0; k < idx.size(); ++k)
            s.around[fill[static_cast<size_t>(idx[k])]++] = cornerStart[f] + uint32_t(k);
    }

    // Two corners at a vertex are joined when their faces share an edge from it and meet under the
    // angle; the joined sets are the smooth groups.
    const double cosLimit = std::cos(facetDegrees * 0.017453292519943295);
    const bool all = facetDegrees >= 180.0;
    cornerVertex.assign(corners, 0);
    s.group.resize(s.around.size());
    s.target.resize(s.around.size());
    s.sums.resize(s.around.size());
    std::iota(s.group.begin(), s.group.end(), 0u);
    auto neighbours = [&](uint32_t c, int32_t& prev, int32_t& next) {
        const uint32_t f = cornerFace[c];
        const auto& idx = faces[f].indices;
        const size_t n = idx.size(), k = c - cornerStart[f];
        prev = idx[(k + n - 1) % n];
        next = idx[(k + 1) % n];
    };
    std::vector<std::pair<int32_t, uint32_t>>& edges = s.edges; // (the edge's other end, entry in around)
    auto join = [&](uint32_t i, uint32_t j) {
        const Vec3f& a = s.faceNormals[cornerFace[s.around[i]]];
        const Vec3f& b = s.faceNormals[cornerFace[s.around[j]]];
        if (!all && !(double(dot(a, b)) > cosLimit)) return;
        const uint32_t ri = findRoot(s.group, i), rj = findRoot(s.group, j);
        if (ri != rj) s.group[std::max(ri, rj)] = std::min(ri, rj);
    };
    for (size_t v = 0; v < vertexCount; ++v) {
        const uint32_t begin = s.aroundStart[v], end = s.aroundStart[v + 1];
        if (begin == end) continue;
        // Corners whose faces share an edge from v are found by sorting the edges' other ends.
        edges.clear();
        for (uint32_t i = begin; i < end; ++i) {
            int32_t prev, next;
            neighbours(s.around[i], prev, next);
            edges.emplace_back(prev, i);
            if (next != prev) edges.emplace_back(next, i);
        }
        std::sort(edges.begin(), edges.end());
        for (size_t r = 0; r < edges.size();) {
            size_t e = r + 1;
            while (e < edges.size() && edges[e].first == edges[r].first) ++e;
            // An edge of two faces (the usual case) or a few; one shared by very many faces is
            // joined along its run only, which keeps the cost in proportion to the corners.
            const bool few = e - r <= 8;
            for (size_t a = r; a < e; ++a)
                for (size_t b = a + 1; b < (few ? e : std::min(e, a + 2)); ++b)
                    join(edges[a].second, edges[b].second);
            r = e;
        }
        // One mesh vertex per group: the first keeps the document's vertex, the others are copies.
        // A group's normal is the sum of its corners' shares.
        bool firstTaken = false;
        for (uint32_t i = begin; i < end; ++i) {
            const uint32_t root = findRoot(s.group, i);
            if (root == i) {
                uint32_t target = static_cast<uint32_t>(v);
                if (firstTaken) {
                    target = static_cast<uint32_t>(vertices.size());
                    vertices.push_back(vertices[v]);
                }
                firstTaken = true;
                s.target[i] = target;
                s.sums[i] = Vec3f{};
            }
            const Vec3f& share = s.cornerSums[s.around[i]];
            Vec3f& sum = s.sums[root];
            sum.x += share.x;
            sum.y += share.y;
            sum.z += share.z;
            cornerVertex[s.around[i]] = s.target[root];
        }
        for (uint32_t i = begin; i < end; ++i)
            if (s.group[i] == i) vertices[s.target[i]].normal = normalizeOrZero(s.sums[i]);
    }
}

} // namespace convert
