// Material names the engine can find: it looks a material up as "file#name" in the .material
// file's text, so a name that is empty, holds a NUL, a line break or one of # : { } = /, starts or
// ends with a blank, is longer than 2000 bytes (the engine reads the .material in lines of at most
// 2047 bytes, and "material <name>: Textured {" must fit one), or names an earlier material does not resolve
// (or resolves to another material).
#pragma once

#include <string>
#include <vector>

#include "io/diagnostics.h"

namespace gpb {

// One usable name per name, in order: usable names stay byte for byte; any other gets those
// characters (and control characters) replaced by "_", an empty one becomes "material", a long one
// is cut at a character boundary, and a name already taken gets "_2", "_3"... (the first free).
// Usable names are never renamed to make room for changed ones. Each change is added to
// diagnostics when given.
std::vector<std::string> usableMaterialNames(const std::vector<std::string>& names,
                                             io::Diagnostics* diagnostics = nullptr);

} // namespace gpb
