// Lathe objects: the document keeps the profile (two-corner faces); the modeller shows the surface
// of revolution it sweeps about the object's axis, and so do we.
#pragma once

#include <cstddef>

#include "mqo/document.h"

namespace convert {

// The most steps a lathe is turned in; more are taken as this many.
inline constexpr int32_t kMaxLatheSteps = 256;

// Replaces each lathe object's profile lines by the faces they sweep: per line and step a quad (a
// triangle where one end lies on the axis), so a profile that meets the axis at both ends closes
// the surface and one that does not leaves its ends open. Faces of three corners or more are kept
// as they are. Returns the number of objects turned.
size_t turnLatheObjects(mqo::MqoDocument& document);

} // namespace convert
