// Finding the image file a material's tex name refers to.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace convert {

// The folder of a document path: made absolute, cut back to just after its last "/" or "\".
std::string documentFolder(const std::string& documentPath);

// The path to load for a tex name, given the document folder (ending with a separator). The name
// is first looked for without the blanks around it (the engine trims the path it reads from the
// .material), then as written, each as follows:
//  - a name with a drive letter ("C:\..."): the name itself; if that does not exist, its file name
//    in the document folder, then in folder + "Texture/", then its trailing folders and file name
//    ("textures\train\x.png") under the document folder and up to kTrailingFolderLevels of its
//    ancestors (a pack made on another machine, unpacked here);
//  - otherwise folder + "/" + name, then folder + "/Texture/" + name, then the parent folder +
//    "Texture/" + name.
// "\" in the name counts as a separator. When no candidate exists as a regular file, each is tried
// again with every name component matched case-insensitively (ASCII letters), as Windows finds them.
// When nothing exists the last candidate of the search order is returned (loading it then fails).
// cache (when given) keeps what was learnt about folders for the next names of one conversion:
// each folder is listed once, however many names are looked up in it.
inline constexpr int kTrailingFolderLevels = 4;
inline constexpr size_t kTrailingFoldersKept = 8; // folders of such a tail, at most

// Whether path, found for a drive-letter name, was found by the name's trailing folders (above),
// not as the name itself or by its file name beside the document.
bool foundByTrailingFolders(const std::string& folder, const std::string& textureName,
                            const std::string& path);
struct TextureSearchCache {
    // folder -> (name with ASCII letters lowered -> the smallest entry name that matches it)
    std::unordered_map<std::string, std::unordered_map<std::string, std::string>> listings;
    bool trailingFolders = true; // off: a drive-letter name is not looked for by its trailing folders
};
std::string resolveTexturePath(const std::string& folder, const std::string& textureName,
                               TextureSearchCache* cache = nullptr);

// The file a found texture really is when a link on its way (a link itself, or a linked folder
// after the document's own folder) takes it outside the document's folder; "" when it lies in
// that folder or below it, or was named outside it without a link. The document's folder may
// itself be a link: that is where the model is.
std::string linkedOutsideFolder(const std::string& folder, const std::string& path);

// The places resolveTexturePath looks at, in order (each also tried ignoring letter case), for
// telling the user where a texture was not found.
std::vector<std::string> texturePlacesTried(const std::string& folder, const std::string& textureName);

} // namespace convert
