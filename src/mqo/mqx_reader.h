// Reading the bones and skin weights from the text of a document's XML companion (.mqx).
#pragma once

#include "mqo/rig.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace mqo {

// The most read of a companion file: a rig of thousands of bones and a million weights is a few
// tens of MiB.
constexpr uint64_t kMaxMqxBytes = uint64_t(64) << 20;

// Fills rig (cleared first) from the bone plug-in's element of the file: BoneSet2, or the older
// BoneSet. Other plug-ins' elements are skipped; a file without either has no rig and is fine.
// False, with a one-line reason and rig empty, when the file is not well-formed XML or its bones
// do not make a rig: a bone without a position or a name, two bones with one id, a parent that
// is no bone or a cycle of parents, a weight that is not a number from 0 to 100.
bool readMqxRig(std::string_view xml, MqoRig& rig, std::string& reason);

} // namespace mqo
