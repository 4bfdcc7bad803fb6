/*
 * Works on path strings to derive the name and folder a save dialog opens with and the final name
 * of the bundle.
 */
#include "app/save_naming.h"

#include "app/main_scene.h"
#include "io/path_names.h"

namespace app {

std::string folderOf(const std::string& path) {
    return path.find('/') == std::string::npos ? "" : io::directoryOf(path);
}

platform::FileSuggestion bundleSaveSuggestion(const std::string& sourcePath,
                                              const std::string& lastSaveFolder) {
    platform::FileSuggestion s;
    const std::string name = io::withoutExtension(io::localFileNameOf(sourcePath));
    // "models/cube.fbx" suggests "cube.gpb"; a source path that yields no base name leaves the
    // suggested name as it was constructed.
    if (!name.empty()) s.name = name + ".gpb";
    s.folder = lastSaveFolder.empty() ? folderOf(sourcePath) : lastSaveFolder;
    return s;
}

// A path whose last component is empty comes back unchanged, so a bare ".gpb" is not appended to a
// folder.
std::string withBundleExtension(const std::string& path) {
    // "phoenix" and ".hidden" have no extension of their own; "a.b" keeps what was typed.
    if (io::localFileNameOf(path).empty() || io::withoutExtension(path) != path) return path;
    return path + ".gpb";
}

} // namespace app
