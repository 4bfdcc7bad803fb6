// Reads a .gpb file in one pass over its bytes, for two uses that may be served together: the
// listing of its structure (one line per item: the reference table, each mesh's bounds, the node
// tree of the scene, the animations, and the end position), and the bundle records for showing
// it (the meshes in any vertex layout with parts of 8, 16 or 32-bit indices, the nodes with their
// transforms, parents, children and skins, the scene and the animation set). Camera and light data
// are skipped (their type bytes are kept). Materials are not in a .gpb (see material_read.h).
//
// Neither use reads outside the data, recurses on nested nodes or allocates more than a small
// multiple of the data's size: every count and length is checked against the bytes left.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "gpb/bundle.h"
#include "io/file_read.h"

namespace gpb {

// How far the records of a bundle could be read.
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

// Lists data (a whole .gpb file) through print and returns true. When the data ends early (or a
// count claims more than is there) the listing stops and prints the end line "<position>/<size>",
// position being where the item that did not fit begins.
// complete (when given) is set to whether the listing reached the end: the data starts with the
// bundle identifier, every object is explained by the table and nothing follows the last one.
bool readBundle(std::span<const uint8_t> data, const PrintLine& print, bool* complete = nullptr);

// Fills bundle (which should be empty) from data. The ids of objects are those of the first
// reference entry whose offset is the object's first byte ("" when no entry names it); a node's
// childIds are the ids of the nodes nested in it.
BundleLoad loadBundle(std::span<const uint8_t> data, GpbBundle& bundle);

// Both of the above from one pass over data (a second pass only for the rare file whose listing
// and records part ways: vertex or index data of a length the listing skips differently).
BundleLoad listAndLoadBundle(std::span<const uint8_t> data, const PrintLine& print, GpbBundle& bundle,
                             bool* complete = nullptr);

// The bytes of the .gpb file at path; every reader of bundle files reads through this.
io::FileBytes readBundleBytes(const std::string& path);

// Reads the file at path and lists it. False, with reason set to the system's errno text, only
// when the file cannot be read.
bool readBundleFile(const std::string& path, const PrintLine& print, std::string& reason,
                    bool* complete = nullptr);

// Reads the file at path, then loads it as above. A file that cannot be read gives ok false and
// the system's reason in error, with errorOffset 0.
BundleLoad loadBundleFile(const std::string& path, GpbBundle& bundle);

// Vertex count and values per vertex of a mesh of either representation.
size_t meshVertexCount(const GpbMesh& mesh);
uint32_t meshValuesPerVertex(const GpbMesh& mesh);

} // namespace gpb
