#include "mqo/binary_blocks.h"

#include <algorithm>
#include <cstring>

namespace mqo {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// The line starting at pos: [pos, end) without its LF; next is past the LF (or the end).
struct Line {
    std::string_view text;
    size_t next = 0;
    bool hasLf = false;
};

Line lineAt(std::string_view bytes, size_t pos) {
    const size_t lf = bytes.find('\n', pos);
    Line line;
    line.hasLf = lf != std::string_view::npos;
    const size_t end = line.hasLf ? lf : bytes.size();
    line.text = bytes.substr(pos, end - pos);
    line.next = line.hasLf ? lf + 1 : end;
    return line;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

} // namespace

bool announcedBinarySize(std::string_view line, size_t& size) {
    if (line.size() < 3 || line.back() != ']') return false;
    const size_t open = line.rfind('[');
    if (open == std::string_view::npos || open + 2 > line.size() - 1) return false;
    const std::string_view digits = line.substr(open + 1, line.size() - open - 2);
    if (digits.size() > 15) return false;
    size = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        size = size * 10 + size_t(c - '0');
    }
    return true;
}

namespace {

// Whether the BVertex at pos starts its line (after blanks) and is a chunk's name.
bool startsChunkLine(std::string_view bytes, size_t pos) {
    const size_t after = pos + 7;
    if (after >= bytes.size() || (bytes[after] != ' ' && bytes[after] != '\t')) return false;
    for (size_t i = pos; i > 0; --i) {
        const char c = bytes[i - 1];
        if (c == '\n') return true;
        if (c != ' ' && c != '\t') return false;
    }
    return true;
}

// The next "BVertex" from pos: memmem, since every document is searched whole.
size_t findWord(std::string_view bytes, size_t pos) {
    if (pos >= bytes.size()) return std::string_view::npos;
    const void* hit = ::memmem(bytes.data() + pos, bytes.size() - pos, "BVertex", 7);
    return hit ? size_t(static_cast<const char*>(hit) - bytes.data()) : std::string_view::npos;
}

} // namespace

bool cutBinaryBlocks(std::string_view bytes, std::string& text, std::vector<std::string>& blocks) {
    std::vector<std::string> found;
    std::string out;
    size_t copiedUpTo = 0;
    size_t search = 0;
    for (size_t at; (at = findWord(bytes, search)) != std::string_view::npos;) {
        search = at + 7;
        if (!startsChunkLine(bytes, at)) continue;
        Line head = lineAt(bytes, at);
        if (trimmed(head.text).back() != '{') continue;
        // The chunk's lines up to its closing brace; sub-chunks count their own braces.
        int depth = 1;
        size_t pos = head.next;
        while (depth > 0 && pos < bytes.size()) {
            const Line line = lineAt(bytes, pos);
            const std::string_view t = trimmed(line.text);
            pos = line.next;
            size_t size = 0;
            if (!t.empty() && t.front() == '}') {
                --depth;
            } else if (!t.empty() && t.back() == '{') {
                ++depth;
            } else if (announcedBinarySize(t, size) && line.hasLf) {
                if (size > bytes.size() - pos) break; // cut short: the reader stops at this line
                out.append(bytes.substr(copiedUpTo, pos - copiedUpTo));
                found.emplace_back(bytes.substr(pos, size));
                pos += size;
                copiedUpTo = pos;
            }
        }
        search = std::max(search, pos);
    }
    if (found.empty()) return false;
    out.append(bytes.substr(copiedUpTo));
    text = std::move(out);
    blocks = std::move(found);
    return true;
}

} // namespace mqo
