// The on-screen text area: lines printed by the program, drawn at the top left over the 3D view.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct TextArea {
    std::vector<std::string> lines;
};

inline void clearText(TextArea& area) {
    area.lines.clear();
}

} // namespace platform
