// Reading a .gpb file into memory for the listing and the 3D view, within bounds: only a regular
// file, at most kMaxBundleFileBytes, and a file that does not start with the bundle identifier is
// not read past its head (a huge or sparse file of another kind costs its head, not its size).
#pragma once

#include <cstdint>
#include <string>

#include "io/file_read.h"

namespace gpb {

// Far above any bundle made from a document the reader accepts, far below the memory of a desktop.
constexpr uint64_t kMaxBundleFileBytes = uint64_t(1) << 30;
// A file without the identifier is read whole (and listed as the listing describes) only when it
// is smaller than this.
constexpr size_t kBundleHeadBytes = 64 * 1024;

// The bytes of the .gpb file at path. On failure, the error names the reason: the system's, "not
// a regular file (a named pipe)", the cap, or "no gameplay bundle identifier at byte 0".
io::FileBytes readBundleFileBytes(const std::string& path);

// Whether bytes start with the 9-byte bundle identifier.
bool hasBundleIdentifier(std::string_view bytes);

} // namespace gpb
