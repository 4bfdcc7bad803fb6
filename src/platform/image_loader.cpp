#include "platform/image_loader.h"

#include "io/image_size.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

namespace platform {

namespace {

bool hasExtension(const std::string& path, const char* ext) {
    const size_t n = std::strlen(ext);
    if (path.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
        char c = path[path.size() - n + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != ext[i]) return false;
    }
    return true;
}

} // namespace

convert::TextureHandle loadTextureImage(const std::string& path) {
    if (!io::imageSizeAcceptable(path)) return nullptr; // reported by the conversion
    SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
    if (!file) return nullptr;
    // TGA has no signature to detect it by, so its extension has to say it.
    SDL_Surface* loaded =
        hasExtension(path, ".tga") ? IMG_LoadTyped_RW(file, 1, "TGA") : IMG_Load_RW(file, 1);
    if (!loaded) return nullptr;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) return nullptr;

    auto image = std::make_shared<convert::TextureImage>();
    image->path = path;
    if (rgba->w > 0 && rgba->h > 0) {
        image->width = rgba->w;
        image->height = rgba->h;
        const size_t rowBytes = static_cast<size_t>(rgba->w) * 4;
        image->rgba.resize(rowBytes * rgba->h);
        if (SDL_MUSTLOCK(rgba)) SDL_LockSurface(rgba);
        const auto* src = static_cast<const uint8_t*>(rgba->pixels);
        for (int y = 0; y < rgba->h; ++y)
            std::memcpy(image->rgba.data() + rowBytes * y, src + static_cast<size_t>(rgba->pitch) * y,
                        rowBytes);
        if (SDL_MUSTLOCK(rgba)) SDL_UnlockSurface(rgba);
    }
    SDL_FreeSurface(rgba);
    if (image->rgba.empty()) return nullptr;
    return image;
}

} // namespace platform
