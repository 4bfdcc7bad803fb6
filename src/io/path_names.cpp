/*
 * Cuts a path by searching from its right end for the last separator or dot, without looking at
 * the file system; only fileNameOf and lowerExtension count "\" as a separator.
 */
#include "io/path_names.h"

namespace io {

std::string fileNameOf(const std::string& path) {
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string localFileNameOf(const std::string& path) {
    const size_t cut = path.rfind('/');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string folderOf(const std::string& path) {
    const size_t cut = path.rfind('/');
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string directoryOf(const std::string& path) {
    const size_t cut = path.rfind('/');
    if (cut == std::string::npos) return ".";
    // "/a" is cut at 0, which would leave an empty text, so the root is named instead.
    return cut == 0 ? "/" : path.substr(0, cut);
}

std::string lowerExtension(const std::string& path) {
    const size_t dot = path.rfind('.');
    const size_t sep = path.find_last_of("/\\");
    // A dot left of the last separator belongs to a folder: "v1.2/readme" has no extension.
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return "";
    return lowerAscii(path.substr(dot + 1));
}

std::string withoutExtension(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.rfind('.');
    // In "a.b/c" the dot (1) lies before the name (4), so the path is kept whole.
    if (dot == std::string::npos || dot <= nameStart) return path;
    return path.substr(0, dot);
}

std::string lowerAscii(std::string text) {
    // Compared by range, so the locale has no say.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace io
