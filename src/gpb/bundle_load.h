// Reads a whole .gpb file into the bundle records, for showing it: the meshes (any vertex layout,
// parts with 8, 16 or 32-bit indices), the nodes with their transforms, parents, children and
// skins, the scene and the animation set. Camera and light data are skipped (their type bytes are
// kept), as the listing does. Materials are not in a .gpb (see material_read.h).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "gpb/bundle.h"

namespace gpb {

struct BundleLoad {
    bool ok = true;
    // What stopped the read and where: "<what> at byte <offset> ...". The records keep everything
    // read before it.
    std::string error;
    size_t errorOffset = 0;
    uint8_t versionMajor = 0, versionMinor = 0;
    // Per node of bundle.nodes (in file order, each before its children): the index of the node it
    // is nested in, -1 for a node of the scene or a node object of its own. Parents always come
    // before their children, so walking the list in order visits every parent first.
    std::vector<int32_t> parents;
    // Per node of bundle.nodes: the index in bundle.meshes of the mesh its "#id" reference names,
    // -1 for none (no reference, or one that names no mesh).
    std::vector<int32_t> meshOfNode;
    // Things read but not usable, one line each (a mesh reference that names no mesh, ...).
    std::vector<std::string> notes;
};

// Fills bundle (which should be empty) from data, a whole .gpb file. Never reads outside data;
// every count is checked against the bytes left before anything is allocated for it, so memory
// stays within a small multiple of the file's size. Nested nodes are read without recursion.
// The ids of objects are those of the first reference entry whose offset is the object's first
// byte ("" when no entry names it); a node's childIds are the ids of the nodes nested in it.
BundleLoad loadBundle(std::span<const uint8_t> data, GpbBundle& bundle);

// Reads the file at path (readBundleFileBytes), then loads it as above. A file that is not read
// gives ok false and the reason in error, with errorOffset 0.
BundleLoad loadBundleFile(const std::string& path, GpbBundle& bundle);

// Vertex count and values per vertex of a mesh of either representation.
size_t meshVertexCount(const GpbMesh& mesh);
uint32_t meshValuesPerVertex(const GpbMesh& mesh);

} // namespace gpb
