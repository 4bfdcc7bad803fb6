// A bound on the images decoded as textures, checked from the file's header before decoding, so
// a small file declaring a huge picture is refused instead of taking gigabytes.
#pragma once

#include <cstdint>
#include <string>

namespace io {

// No GPU we draw on takes a side longer than this, and the engine's textures stay far below it.
inline constexpr int kMaxImageSide = 16384;
// 64 M pixels: 256 MiB once decoded to RGBA.
inline constexpr int64_t kMaxImagePixels = int64_t(8192) * 8192;

// False, with a reason naming the size and the limit, when the header of the image at path
// declares a picture past those limits. True otherwise, also when the header cannot be read:
// the decoder then says why it fails.
bool imageSizeAcceptable(const std::string& path, std::string* reason = nullptr);

} // namespace io
