// The window's text-area lines for a list of diagnostics: one line per kind, in Japanese like the
// rest of the window, in the order the kinds were first found. The writer's "Not found<id>" lines
// and the "Skipped channel ..." lines are fixed lines of their own: each entry is shown as it is.
#pragma once

#include <string>
#include <vector>

#include "io/diagnostics.h"

namespace app {

// "<file>: 警告: <what> (<n>件、最初: <where>)" per kind, "情報:" for information.
std::vector<std::string> diagnosticLinesJa(const std::string& fileName, const io::Diagnostics& diagnostics);

} // namespace app
