#pragma once
// Image files for model textures, checked by io::openImageFile and decoded with SDL2_image (PNG,
// JPEG, BMP and TGA).
#include "convert/converted_model.h"

#include <string>

namespace platform {

// Decodes the file at `path` into an RGBA8 image (rows top to bottom) whose `path` is `path`.
// Returns nullptr when the file cannot be read or decoded, or has no pixels; the conversion then
// uses its white fallback. Usable as a convert::TextureLoader.
convert::TextureHandle loadTextureImage(const std::string& path);

} // namespace platform
