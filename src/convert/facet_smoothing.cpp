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

    // The per-corner and per-face lists below are this call's own, freed when it returns: the
    // conversion's peak is when every core holds one object, so they are not kept for the next.
    // Each corner's share of the angle-weighted normal, and each face's own direction.
    std::vector<Vec3f> cornerSums(corners), faceNormals(faceCount);
    for (size_t f = 0; f < faceCount; ++f) {
        const mqo::MqoFace& face = faces[f];
        Vec3f* sums = cornerSums.data() + cornerStart[f];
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
        faceNormals[f] = normalizeOrZero(direction);
    }

    // The corners at each vertex, of faces with triangles only, in corner order. Counted into each
    // vertex's slot and summed, every slot holds its vertex's end; filling backwards from there
    // leaves it at the vertex's start, so no second per-vertex array is needed.
    std::vector<uint32_t> aroundStart(vertexCount + 1, 0);
    for (size_t f = 0; f < faceCount; ++f) {
        if (faceTriangleStart[f] == faceTriangleStart[f + 1]) continue;
        for (int32_t v : faces[f].indices) ++aroundStart[static_cast<size_t>(v)];
    }
    std::partial_sum(aroundStart.begin(), aroundStart.end(), aroundStart.begin());
    std::vector<uint32_t> around(aroundStart[vertexCount]);
    for (size_t f = faceCount; f-- > 0;) {
        if (faceTriangleStart[f] == faceTriangleStart[f + 1]) continue;
        const auto& idx = faces[f].indices;
        for (size_t k = idx.size(); k-- > 0;)
            around[--aroundStart[static_cast<size_t>(idx[k])]] = cornerStart[f] + uint32_t(k);
    }

    // Two corners at a vertex are joined when their faces share an edge from it and meet under the
    // angle; the joined sets are the smooth groups.
    const double cosLimit = std::cos(facetDegrees * 0.017453292519943295);
    const bool all = facetDegrees >= 180.0;
    cornerVertex.assign(corners, 0);
    auto neighbours = [&](uint32_t c, uint32_t f, int32_t& prev, int32_t& next) {
        const auto& idx = faces[f].indices;
        const size_t n = idx.size(), k = c - cornerStart[f];
        prev = idx[(k + n - 1) % n];
        next = idx[(k + 1) % n];
    };
    // (the edge's other end, entry in the vertex's run of around)
    std::vector<std::pair<int32_t, uint32_t>>& edges = s.edges;
    const uint32_t* run = nullptr; // the current vertex's corners
    auto join = [&](uint32_t i, uint32_t j) {
        const Vec3f& a = faceNormals[s.face[i]];
        const Vec3f& b = faceNormals[s.face[j]];
        if (!all && !(double(dot(a, b)) > cosLimit)) return;
        const uint32_t ri = findRoot(s.group, i), rj = findRoot(s.group, j);
        if (ri != rj) s.group[std::max(ri, rj)] = std::min(ri, rj);
    };
    for (size_t v = 0; v < vertexCount; ++v) {
        const uint32_t begin = aroundStart[v], end = aroundStart[v + 1];
        if (begin == end) continue;
        // Groups, targets and sums live only while their vertex is handled: sized to its corners,
        // not to the object's.
        const uint32_t count = end - begin;
        run = around.data() + begin;
        if (s.group.size() < count) {
            s.group.resize(count);
            s.target.resize(count);
            s.sums.resize(count);
            s.face.resize(count);
        }
        std::iota(s.group.begin(), s.group.begin() + count, 0u);
        // Corners whose faces share an edge from v are found by sorting the edges' other ends.
        edges.clear();
        for (uint32_t i = 0; i < count; ++i) {
            // A corner's face is looked up in the face starts rather than kept per corner.
            s.face[i] = static_cast<uint32_t>(
                std::upper_bound(cornerStart.begin(), cornerStart.end(), run[i]) - cornerStart.begin() - 1);
            int32_t prev, next;
            neighbours(run[i], s.face[i], prev, next);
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
        for (uint32_t i = 0; i < count; ++i) {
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
            const Vec3f& share = cornerSums[run[i]];
            Vec3f& sum = s.sums[root];
            sum.x += share.x;
            sum.y += share.y;
            sum.z += share.z;
            cornerVertex[run[i]] = s.target[root];
        }
        for (uint32_t i = 0; i < count; ++i)
            if (s.group[i] == i) vertices[s.target[i]].normal = normalizeOrZero(s.sums[i]);
    }
}

} // namespace convert
