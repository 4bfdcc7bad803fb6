// Writes a GpbBundle as a .gpb file, format version 1.2: identifier, version, reference table,
// mesh section, object section (the scene with its nodes nested inside, then the animation set
// when there is an animation). The table's offsets are back-patched once every object is placed.
#pragma once

#include <string>

#include "gpb/bundle.h"
#include "io/atomic_file.h"
#include "io/diagnostics.h"
#include "io/file_set_save.h"

namespace gpb {

// The complete file as bytes. Fills the objectPosition and slotPosition of every object.
// A child id that names no node adds an io::kind::kChildNotFound entry to diagnostics (when given),
// whose text is "Not found<id>" (of a node) or "Not found,<id>" (of the scene), in the order the
// ids are met; it is neither written nor counted. A child id that would nest a node inside itself
// is left out the same way, so a cyclic tree cannot make the writer recurse forever.
std::string encodeBundle(GpbBundle& bundle, io::Diagnostics* diagnostics = nullptr);

// The size of encodeBundle's bytes, without making them. Fills the same positions and adds the
// same entries.
uint64_t measureBundle(GpbBundle& bundle, io::Diagnostics* diagnostics = nullptr);

// Writes exactly the bytes encodeBundle returns (adding no entries) into sink as they are made, so
// a big bundle is never whole in memory. False when the sink failed.
bool encodeBundleInto(GpbBundle& bundle, io::FileSink& sink);

// Encodes and saves to path atomically (see io/atomic_file.h): an existing file is replaced only
// when the new one is completely on disk. Returns the reason on failure.
io::WriteResult writeBundle(GpbBundle& bundle, const std::string& path,
                            io::Diagnostics* diagnostics = nullptr);

} // namespace gpb
