// Lists the structure of a .gpb file, one line per item, for inspection: the reference table,
// each mesh's bounds, the node tree of the scene, the animations, and the end position.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "gpb/bundle.h"

namespace gpb {

// Lists data (a whole .gpb file) through print and returns true. Never reads outside data and
// never allocates more than a small multiple of its size: every count and length is checked
// against the bytes left, and when the data ends early (or a count claims more than is there)
// the listing stops and prints the end line "<position>/<size>", position being where the item
// that did not fit begins. Nested nodes are walked without recursion.
// complete (when given) is set to whether the listing reached the end: the data starts with the
// bundle identifier, every object is explained by the table and nothing follows the last one.
bool readBundle(std::span<const uint8_t> data, const PrintLine& print, bool* complete = nullptr);

// Reads the file at path (readBundleFileBytes) and lists it. False, with the reason, only when the
// file is not read.
bool readBundleFile(const std::string& path, const PrintLine& print, std::string& reason,
                    bool* complete = nullptr);

} // namespace gpb
