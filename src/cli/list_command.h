#pragma once

#include <string>

namespace cli {

// Prints the structure listing of a bundle to stdout. Returns the exit status.
int runList(const std::string& path);

} // namespace cli
