// The dependency file of a run (--depfile): the rules Make and Ninja read to convert a model again
// when any file its conversion read changes.
#pragma once

#include <string>
#include <vector>

namespace cli {

struct DependencyRule {
    std::string target;                     // the bundle written
    std::vector<std::string> prerequisites; // every file read for it, each once
};

// The rules as Make and Ninja read them ("out.gpb: in.mqo tex.png", blanks, "#" and "$" escaped).
// False with error naming the file when a name holds a line break or another control character,
// which neither can read back.
bool dependencyFileText(const std::vector<DependencyRule>& rules, std::string& text, std::string& error);

} // namespace cli
