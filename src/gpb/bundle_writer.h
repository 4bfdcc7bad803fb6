// Writes a GpbBundle as a .gpb file, format version 1.2: identifier, version, reference table,
// mesh section, object section (the scene with its nodes nested inside, then the animation set
// when there is an animation). The table's offsets are back-patched once every object is placed.
#pragma once

#include <string>

#include "gpb/bundle.h"
#include "io/atomic_file.h"
#include "io/file_set_save.h"

namespace gpb {

// The complete file as bytes. Fills the objectPosition and slotPosition of every object.
// A child id that names no node prints "Not found<id>" (of a node) or "Not found,<id>" (of the
// scene) and is neither written nor counted. A child id that would nest a node inside itself is
// left out the same way, so a cyclic tree cannot make the writer recurse forever.
std::string encodeBundle(GpbBundle& bundle, const PrintLine& print = {});

// The size of encodeBundle's bytes, without making them. Fills the same positions and prints the
// same lines.
uint64_t measureBundle(GpbBundle& bundle, const PrintLine& print = {});

// Writes exactly the bytes encodeBundle returns (printing nothing) into sink as they are made, so
// a big bundle is never whole in memory. False when the sink failed.
bool encodeBundleInto(GpbBundle& bundle, io::FileSink& sink);

// Encodes and saves to path atomically (see io/atomic_file.h): an existing file is replaced only
// when the new one is completely on disk. Returns the reason on failure.
io::WriteResult writeBundle(GpbBundle& bundle, const std::string& path, const PrintLine& print = {});

} // namespace gpb
