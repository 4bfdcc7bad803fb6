/*
 * Empties a model for reuse and supplies plain white images, optionally tagged with a file's path.
 */
#include "convert/converted_model.h"

#include <sys/stat.h>

namespace convert {

void ConvertedModel::clear() {
    materials.clear();
    textures.clear();
    meshes.clear();
    parts.clear();
    joints.clear();
    // Parts without a parent bind to the root, so a stale pose would shift them.
    root = ConvertedPart{};
    sourcePath.clear();
    lighting = SceneLighting{};
}

TextureHandle makeWhiteTexture() {
    auto image = std::make_shared<TextureImage>();
    image->width = 32;
    image->height = 32;
    image->rgba.assign(32 * 32 * 4, 255);
    return image;
}

TextureHandle loadTexturePathOnly(const std::string& resolvedPath) {
    struct stat st {};
    if (::stat(resolvedPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    // The file is not decoded; 32 x 32 x 4 = 4096 white bytes satisfy the converter's pixel check.
    auto image = std::make_shared<TextureImage>(*makeWhiteTexture());
    image->path = resolvedPath;
    return image;
}

} // namespace convert
