// Lines of decoded text, one at a time, without copying: a line ends at LF, and a CR before
// the LF is not part of it. The final line needs no LF; text ending in LF has no empty last line.
#pragma once

#include <cstring>
#include <string_view>

namespace io {

struct LineSource {
    std::string_view text;
    size_t pos = 0;

    explicit LineSource(std::string_view t) : text(t) {}

    bool atEnd() const { return pos >= text.size(); }

    bool next(std::string_view& line) {
        if (pos >= text.size()) return false;
        const char* start = text.data() + pos;
        size_t left = text.size() - pos;
        const void* nl = std::memchr(start, '\n', left);
        size_t len = nl ? static_cast<size_t>(static_cast<const char*>(nl) - start) : left;
        pos += nl ? len + 1 : len;
        if (len > 0 && start[len - 1] == '\r') --len;
        line = std::string_view(start, len);
        return true;
    }
};

} // namespace io
