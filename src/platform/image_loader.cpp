#include "platform/image_loader.h"

#include "io/image_header.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace platform {

namespace {

const char* sdlImageType(io::ImageFormat format) {
    switch (format) {
    case io::ImageFormat::png:
        return "PNG";
    case io::ImageFormat::jpeg:
        return "JPG";
    case io::ImageFormat::bmp:
        return "BMP";
    case io::ImageFormat::tga:
        return "TGA";
    default:
        return nullptr;
    }
}

} // namespace

convert::TextureHandle loadTextureImage(const std::string& path) {
    // Only a regular file of a decoded format whose header declares a bounded size gets to the
    // decoder, and only that format's decoder: SDL_image would otherwise also take vector images
    // and other formats whose size is not checked. Refusals are reported by the conversion.
    io::ImageFile file = io::openImageFile(path);
    const char* type = file.ok() ? sdlImageType(file.header.format) : nullptr;
    if (!type) return nullptr;
    const int fd = ::dup(file.fd);
    FILE* stream = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
    if (!stream) {
        if (fd >= 0) ::close(fd);
        return nullptr;
    }
    SDL_RWops* source = SDL_RWFromFP(stream, SDL_TRUE);
    if (!source) {
        std::fclose(stream);
        return nullptr;
    }
    SDL_Surface* loaded = IMG_LoadTyped_RW(source, 1, type);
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
