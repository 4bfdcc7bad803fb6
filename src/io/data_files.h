// Where the files installed with the programs are: template.material and readme.txt live in
// <prefix>/share/varnholt/ beside <prefix>/bin/, or, in the build tree, beside the executables.
// Both are found relative to the running executable, so an installed tree still works after it
// has been moved.
#pragma once

#include <string>

namespace io {

// Folder of the running executable (from /proc/self/exe), ending in "/"; "./" when unknown.
std::string executableDir();

// The path of data file `name` for an executable in `exeDir` (ending in "/"):
// exeDir + "../share/varnholt/" + name when that file exists, else exeDir + name (which need not
// exist; opening it then reports the missing file).
std::string dataFilePath(const std::string& exeDir, const std::string& name);

} // namespace io
