#pragma once

#include "cli/cli_args.h"

namespace cli {

// Converts every input; errors and warnings go to stderr, one line each, prefixed with the file
// they are about. Returns the exit status: 0 when every input converted, else 1.
int runConvert(const ConvertArgs& args);

} // namespace cli
