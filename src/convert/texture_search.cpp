#include "convert/texture_search.h"

#include "io/path_names.h"

#include <climits>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

namespace convert {
namespace {

bool isRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string joinPath(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

std::string lowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Every entry of dir by its lowered name; the smallest name when several differ only in case, so
// the result does not depend on directory order.
std::unordered_map<std::string, std::string> listFolder(const std::string& dir) {
    std::unordered_map<std::string, std::string> entries;
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return entries;
    while (const dirent* entry = ::readdir(d)) {
        std::string entryName = entry->d_name;
        auto [it, added] = entries.try_emplace(lowerAscii(entryName), entryName);
        if (!added && entryName < it->second) it->second = entryName;
    }
    ::closedir(d);
    return entries;
}

// The entry of dir whose name equals name ignoring ASCII case.
std::optional<std::string> findEntryIgnoringCase(const std::string& dir, const std::string& name,
                                                 TextureSearchCache& cache) {
    auto listing = cache.listings.find(dir);
    if (listing == cache.listings.end()) listing = cache.listings.emplace(dir, listFolder(dir)).first;
    auto it = listing->second.find(lowerAscii(name));
    if (it == listing->second.end()) return std::nullopt;
    return it->second;
}

// base + relative with every component of relative matched case-insensitively, when that names a
// regular file. A path past the system's length limit names nothing, so a name made of endless
// "../" stops there instead of growing the path (and its cost) with every component.
std::optional<std::string> findIgnoringCase(const std::string& base, const std::string& relative,
                                            TextureSearchCache& cache) {
    std::string current = base;
    size_t begin = 0;
    while (begin <= relative.size()) {
        if (current.size() >= PATH_MAX) return std::nullopt;
        size_t end = relative.find('/', begin);
        if (end == std::string::npos) end = relative.size();
        const std::string part = relative.substr(begin, end - begin);
        begin = end + 1;
        if (part.empty() || part == ".") continue;
        const std::string exact = joinPath(current, part);
        if (part == ".." || ::access(exact.c_str(), F_OK) == 0) {
            current = exact;
            continue;
        }
        const std::optional<std::string> match = findEntryIgnoringCase(current, part, cache);
        if (!match) return std::nullopt;
        current = joinPath(current, *match);
    }
    if (!isRegularFile(current)) return std::nullopt;
    return current;
}

} // namespace

std::string documentFolder(const std::string& documentPath) {
    std::string absolute = documentPath;
    if (absolute.empty() || absolute[0] != '/') {
        std::vector<char> buffer(4096);
        if (::getcwd(buffer.data(), buffer.size()))
            absolute = std::string(buffer.data()) + "/" + documentPath;
    }
    return io::folderOf(absolute);
}

namespace {

// The name without the blanks the engine's .material reader trims from a value (C's isspace).
std::string trimmedAsTheEngineDoes(const std::string& name) {
    const char* const blanks = " \t\n\v\f\r";
    const size_t begin = name.find_first_not_of(blanks);
    if (begin == std::string::npos) return std::string();
    return name.substr(begin, name.find_last_not_of(blanks) + 1 - begin);
}

std::string findByTrailingFolders(const std::string& folder, const std::string& name,
                                  TextureSearchCache& known);

// The search for a name as written: an existing candidate, or "" when none exists.
std::string findAsWritten(const std::string& folder, const std::string& textureName,
                          TextureSearchCache& known) {
    std::string name = textureName;
    for (char& c : name)
        if (c == '\\') c = '/';

    if (textureName.find(':') == 1) {
        if (isRegularFile(textureName)) return textureName;
        const size_t slash = name.find_last_of('/');
        const std::string fileName = slash == std::string::npos ? name : name.substr(slash + 1);
        const std::string inFolder = folder + fileName;
        const std::string inTextures = folder + "Texture/" + fileName;
        if (isRegularFile(inFolder)) return inFolder;
        if (isRegularFile(inTextures)) return inTextures;
        if (auto found = findIgnoringCase(folder, fileName, known)) return *found;
        if (auto found = findIgnoringCase(folder, "Texture/" + fileName, known)) return *found;
        return known.trailingFolders ? findByTrailingFolders(folder, name, known) : std::string();
    }

    std::string parent = folder;
    if (!parent.empty()) parent.pop_back();
    parent = io::folderOf(parent);
    const std::string candidates[3] = {folder + "/" + name, folder + "/Texture/" + name,
                                       parent + "Texture/" + name};
    for (const std::string& candidate : candidates)
        if (isRegularFile(candidate)) return candidate;
    if (auto found = findIgnoringCase(folder, name, known)) return *found;
    if (auto found = findIgnoringCase(folder, "Texture/" + name, known)) return *found;
    if (auto found = findIgnoringCase(parent, "Texture/" + name, known)) return *found;
    return std::string();
}

// A name written on another machine ("C:\\Users\\a\\pack\\assets\\textures\\train\\x.png") whose pack lies
// around the model here: its trailing folders and file name, looked for under the document folder
// and a few of its ancestors, nearest folder first and the longest tail first in each. At least one
// folder of the tail is kept, so a file that merely shares the name elsewhere is not taken.
std::string findByTrailingFolders(const std::string& folder, const std::string& name,
                                  TextureSearchCache& known) {
    std::vector<std::string> parts;
    for (size_t begin = 0; begin <= name.size();) {
        size_t end = name.find('/', begin);
        if (end == std::string::npos) end = name.size();
        std::string part = name.substr(begin, end - begin);
        if (!part.empty() && part != "." && part != "..") parts.push_back(std::move(part));
        begin = end + 1;
    }
    if (parts.size() < 3) return std::string(); // a drive, a folder, the file
    std::string base = folder;
    for (int level = 0; level <= kTrailingFolderLevels && !base.empty(); ++level) {
        // parts[0] is the drive; the tail starts after it and keeps at least one folder.
        // The tail is bounded too, so a name of endless folders costs no more than a short one.
        const size_t longest = std::min<size_t>(parts.size() - 1, kTrailingFoldersKept + 1);
        for (size_t first = parts.size() - longest; first + 2 <= parts.size(); ++first) {
            std::string tail;
            for (size_t i = first; i < parts.size(); ++i) tail += (i > first ? "/" : "") + parts[i];
            const std::string exact = joinPath(base, tail);
            if (isRegularFile(exact)) return exact;
            if (auto found = findIgnoringCase(base, tail, known)) return *found;
        }
        if (base == "/") break;
        std::string up = base;
        while (up.size() > 1 && up.back() == '/') up.pop_back();
        up = io::folderOf(up);
        if (up == base) break;
        base = up;
    }
    return std::string();
}

// What is returned when nothing exists: the last candidate of the search order.
std::string lastCandidate(const std::string& folder, const std::string& textureName) {
    return texturePlacesTried(folder, textureName).back();
}

} // namespace

std::string resolveTexturePath(const std::string& folder, const std::string& textureName,
                               TextureSearchCache* cache) {
    TextureSearchCache local;
    TextureSearchCache& known = cache ? *cache : local;
    // The engine trims the path it reads from the .material, so a name with blanks around it is
    // looked for without them first; then as written, as before.
    const std::string trimmed = trimmedAsTheEngineDoes(textureName);
    if (!trimmed.empty() && trimmed != textureName)
        if (std::string found = findAsWritten(folder, trimmed, known); !found.empty()) return found;
    if (std::string found = findAsWritten(folder, textureName, known); !found.empty()) return found;
    if (textureName.find(':') == 1) return textureName;
    return lastCandidate(folder, textureName);
}

std::vector<std::string> texturePlacesTried(const std::string& folder, const std::string& textureName) {
    std::string name = textureName;
    for (char& c : name)
        if (c == '\\') c = '/';
    if (textureName.find(':') == 1) {
        const size_t slash = name.find_last_of('/');
        const std::string fileName = slash == std::string::npos ? name : name.substr(slash + 1);
        return {textureName, folder + fileName, folder + "Texture/" + fileName};
    }
    std::string parent = folder;
    if (!parent.empty()) parent.pop_back();
    parent = io::folderOf(parent);
    return {folder + "/" + name, folder + "/Texture/" + name, parent + "Texture/" + name};
}

bool foundByTrailingFolders(const std::string& folder, const std::string& textureName,
                            const std::string& path) {
    const std::string trimmed = trimmedAsTheEngineDoes(textureName);
    if (trimmed.find(':') != 1 || !isRegularFile(path)) return false;
    for (const std::string& name : {trimmed, textureName})
        for (const std::string& place : texturePlacesTried(folder, name))
            if (lowerAscii(place) == lowerAscii(path)) return false;
    return true;
}

std::string linkedOutsideFolder(const std::string& folder, const std::string& path) {
    auto real = [](const std::string& p) {
        char buffer[PATH_MAX];
        return ::realpath(p.c_str(), buffer) ? std::string(buffer) : std::string();
    };
    const std::string realFolder = real(folder.empty() ? "." : folder), realFile = real(path);
    if (realFolder.empty() || realFile.empty()) return "";
    const std::string prefix = realFolder == "/" ? realFolder : realFolder + "/";
    if (realFile.compare(0, prefix.size(), prefix) == 0) return "";
    // Outside: through a link only if a part of the path past what it shares with the folder is one.
    const std::filesystem::path named = std::filesystem::path(path).lexically_normal();
    const std::filesystem::path home =
        std::filesystem::path(folder.empty() ? "." : folder).lexically_normal();
    auto n = named.begin(), h = home.begin();
    std::filesystem::path walked;
    while (n != named.end() && h != home.end() && *n == *h) walked /= *n++, ++h;
    for (; n != named.end(); ++n) {
        walked /= *n;
        struct stat st {};
        if (::lstat(walked.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return realFile;
    }
    return "";
}

} // namespace convert
