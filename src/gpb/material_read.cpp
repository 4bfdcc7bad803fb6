/*
 * Turns the text of a material file into a flat list of named materials, in two passes. The first
 * strips comments and scans line by line, where a stack of open braces decides which block a "key
 * = value" line belongs to. The second copies out each named block and fills its gaps from its
 * chain of parents. The parser reports no errors: text that fits no rule is passed over.
 * readMaterialFile puts a size-capped file read in front of it, while materialNumbers and
 * findMaterialTexture interpret single values of the result.
 */
#include "gpb/material_read.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "io/file_read.h"

namespace gpb {

namespace {

std::string_view trim(std::string_view s) {
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string_view::npos) return {};
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// Text without comments; line ends stay so that lines keep their meaning.
std::string withoutComments(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "//") == 0) {
            while (i < text.size() && text[i] != '\n') ++i;
            // The loop's own ++i steps over the line end found here, so it is written out by hand;
            // without it the next line would join this one.
            if (i < text.size()) out += '\n';
        } else if (text.compare(i, 2, "/*") == 0) {
            size_t end = text.find("*/", i + 2);
            i = end == std::string_view::npos ? text.size() : end + 1;
        } else {
            out += text[i];
        }
    }
    return out;
}

// One top-level block as written, before inheritance. An unset color or defines and an empty
// texture mean "not given", which is what the parent walk tests for.
struct Block {
    std::string kind, name, parent;
    std::optional<std::array<double, 4>> color;
    std::string texture;
    std::map<std::string, std::string> values;
    std::optional<std::string> defines;
};

// Reads up to four numbers separated by a comma, blanks or both; what follows the fourth is
// ignored. "0.1, 0.2,0.3" gives {0.1, 0.2, 0.3, 1}, and a trailing comma does no harm.
std::optional<std::array<double, 4>> parseColor(std::string_view value) {
    std::array<double, 4> c{0, 0, 0, 1};
    size_t n = 0;
    // strtod needs a terminating NUL, which a string_view does not promise.
    std::string v(value);
    const char* p = v.c_str();
    while (n < 4 && *p) {
        char* end = nullptr;
        double d = std::strtod(p, &end);
        // No number starts here, as at the second comma of "1,,2": the whole value is refused
        // rather than filled with zeros.
        if (end == p) return std::nullopt;
        c[n++] = d;
        p = end;
        while (*p == ' ' || *p == '\t') ++p;
        if (*p == ',') ++p;
    }
    if (n < 3) return std::nullopt;
    return c;
}

} // namespace

std::vector<ReadMaterial> readMaterials(std::string_view input) {
    std::string text = withoutComments(input);
    std::vector<Block> blocks;
    // The namespaces open around the current line: kind and name of each, and the index of the
    // top-level material block being read (or -1).
    std::vector<std::pair<std::string, std::string>> open;
    // An index, not a pointer, because blocks may move its elements as it grows.
    int current = -1;
    std::string pending; // a header line waiting for its "{"
    // Splits a header at its first blank and then at the first colon: "material a : b" becomes
    // kind "material", name "a", parent "b".
    auto openBlock = [&](std::string_view header) {
        header = trim(header);
        std::string kind, name;
        size_t space = header.find_first_of(" \t");
        kind = std::string(space == std::string_view::npos ? header : header.substr(0, space));
        std::string rest = space == std::string_view::npos ? "" : std::string(trim(header.substr(space)));
        std::string parent;
        size_t colon = rest.find(':');
        if (colon != std::string::npos) {
            parent = std::string(trim(std::string_view(rest).substr(colon + 1)));
            rest = std::string(trim(std::string_view(rest).substr(0, colon)));
        }
        name = rest;
        if (open.empty() && kind == "material") {
            blocks.push_back({kind, name, parent, std::nullopt, "", {}, std::nullopt});
            current = int(blocks.size()) - 1;
        }
        // Every "{" is pushed, even one without a header, so that each "}" closes its own level
        // and open.size() stays the true depth.
        open.emplace_back(kind, name);
    };
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line = trim(std::string_view(text).substr(start, end - start));
        start = end + 1;
        // A line can hold several braces, so each turn handles the text up to the next one. Inside
        // a material, "sampler u_diffuseTexture { path = a.png }" opens the sampler in the first
        // turn, then stores "a.png" and closes it in the second.
        while (!line.empty()) {
            size_t brace = line.find_first_of("{}");
            std::string_view before =
                trim(line.substr(0, brace == std::string_view::npos ? line.size() : brace));
            if (brace == std::string_view::npos || !before.empty()) {
                size_t eq = before.find('=');
                if (eq != std::string_view::npos) {
                    std::string key(trim(before.substr(0, eq)));
                    std::string_view value = trim(before.substr(eq + 1));
                    // Depth 1 is directly inside the material. A value that is no colour leaves
                    // color unset, so the parent's can still apply.
                    if (current >= 0 && open.size() == 1 && key == "u_diffuseColor")
                        blocks[current].color = parseColor(value);
                    else if (current >= 0 && open.size() == 1)
                        blocks[current].values[key] = std::string(value);
                    // Depth 3 is material, technique, pass. When several passes give defines, the
                    // last one read stays.
                    if (current >= 0 && open.size() == 3 && key == "defines" &&
                        open[1].first == "technique" && open[2].first == "pass")
                        blocks[current].defines = std::string(value);
                    if (current >= 0 && open.size() == 2 && key == "path" && open[1].first == "sampler" &&
                        open[1].second == "u_diffuseTexture")
                        blocks[current].texture = std::string(value);
                } else if (!before.empty()) {
                    // Kept for a "{" on a later line; another header before that brace replaces
                    // it.
                    pending = std::string(before);
                }
            }
            if (brace == std::string_view::npos) break;
            if (line[brace] == '{') {
                openBlock(!before.empty() && before.find('=') == std::string_view::npos ? before : pending);
                pending.clear();
            } else if (!open.empty()) {
                // A stray "}" with nothing open is ignored. Once the outermost block closes,
                // current must be reset, or values of the next top-level block could land in this
                // material.
                open.pop_back();
                if (open.empty()) current = -1;
            }
            line = trim(line.substr(brace + 1));
        }
        if (end == text.size()) break;
    }

    // Holds just the blocks already passed, which is why a parent must stand earlier in the text
    // to be found.
    std::map<std::string, size_t> byName;
    std::vector<ReadMaterial> out;
    for (size_t i = 0; i < blocks.size(); ++i) {
        // "material {" or "material : parent {" names nothing a bundle can ask for.
        if (blocks[i].name.empty()) continue;
        ReadMaterial m;
        m.name = blocks[i].name;
        m.diffuseColor = blocks[i].color;
        m.texturePath = blocks[i].texture;
        m.values = blocks[i].values;
        m.defines = blocks[i].defines;
        // Inherit from the parent chain, nearest first.
        std::string parent = blocks[i].parent;
        // The cap also ends circles: with "a : b", then "b : a", a later "c : a" would walk
        // between the two forever. The walk reads the blocks as written, not the merged results,
        // so it has to follow each link itself.
        for (int depth = 0; depth < 32 && !parent.empty(); ++depth) {
            auto it = byName.find(parent);
            if (it == byName.end()) break;
            const Block& p = blocks[it->second];
            if (!m.diffuseColor) m.diffuseColor = p.color;
            if (m.texturePath.empty()) m.texturePath = p.texture;
            if (!m.defines) m.defines = p.defines;
            for (const auto& [key, value] : p.values) m.values.emplace(key, value); // the block's own stay
            parent = p.parent;
        }
        // Entered after the walk, so a block naming itself as parent cannot find itself, and
        // before the move empties m. With duplicate names the first block stays the one children
        // inherit from, though all of them are listed.
        byName.emplace(m.name, i);
        out.push_back(std::move(m));
    }
    return out;
}

std::vector<double> materialNumbers(std::string_view value) {
    std::optional<std::array<double, 4>> c = parseColor(value);
    std::vector<double> out;
    if (c) {
        size_t n = 0; // parseColor fills 3 or 4; count what was written
        std::string v(value);
        for (char ch : v) n += ch == ',';
        // Two commas mean three numbers, so the alpha that parseColor filled in is left out;
        // "1,2,3,4,5" is held to the four it read.
        out.assign(c->begin(), c->begin() + std::min<size_t>(n + 1, 4));
    } else {
        std::string v(value);
        char* end = nullptr;
        const double d = std::strtod(v.c_str(), &end);
        // A single number counts when only blanks follow: "20 " gives 20, "20x" gives nothing.
        if (end != v.c_str() && std::string_view(end).find_first_not_of(" \t") == std::string_view::npos)
            out.push_back(d);
    }
    return out;
}

std::string findMaterialTexture(const std::string& texturePath, const std::string& materialFilePath) {
    namespace fs = std::filesystem;
    if (texturePath.empty()) return "";
    // With an error code is_regular_file does not throw; a path that cannot be examined just
    // counts as not found.
    std::error_code ec;
    auto regular = [&](const fs::path& p) { return fs::is_regular_file(p, ec); };
    fs::path written(texturePath);
    if (regular(written)) return written.string();
    // Joining an absolute path to a folder yields the same path again, which has just failed.
    if (written.is_absolute()) return "";
    fs::path beside = fs::path(materialFilePath).parent_path() / written;
    if (regular(beside)) return beside.string();
    return "";
}

bool readMaterialFile(const std::string& path, std::vector<ReadMaterial>& materials, std::string& reason,
                      int* errorNumber) {
    io::ReadLimits limits;
    limits.maxBytes = kMaxMaterialFileBytes;
    io::FileBytes file = io::readWholeFile(path, limits);
    // Set on success as well, so the caller should go by the return value first.
    if (errorNumber) *errorNumber = file.errorNumber;
    // On failure materials keeps what the caller had in it.
    if (!file.ok()) {
        reason = file.error;
        return false;
    }
    materials = readMaterials(file.bytes);
    return true;
}

} // namespace gpb
