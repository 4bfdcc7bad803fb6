#include "app/save_naming.h"

#include "app/main_scene.h"

namespace app {

std::string folderOf(const std::string& path) {
    const size_t sep = path.find_last_of('/');
    if (sep == std::string::npos) return "";
    return sep == 0 ? "/" : path.substr(0, sep);
}

platform::FileSuggestion bundleSaveSuggestion(const std::string& sourcePath,
                                              const std::string& lastSaveFolder) {
    platform::FileSuggestion s;
    std::string name = sourcePath.substr(sourcePath.find_last_of('/') + 1);
    if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
    if (!name.empty()) s.name = name + ".gpb";
    s.folder = lastSaveFolder.empty() ? folderOf(sourcePath) : lastSaveFolder;
    return s;
}

std::string withBundleExtension(const std::string& path) {
    const std::string name = path.substr(path.find_last_of('/') + 1);
    // "phoenix" and ".hidden" have no extension of their own; "a.b" keeps what was typed.
    const size_t dot = name.rfind('.');
    if (name.empty() || (dot != std::string::npos && dot > 0)) return path;
    return path + ".gpb";
}

} // namespace app
