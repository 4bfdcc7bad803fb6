/*
 * Has stb_image read the size an image file declares and compares it with the side and pixel
 * limits.
 */
#include "io/image_size.h"

#include <stb_image.h>

namespace io {

bool imageSizeAcceptable(const std::string& path, std::string* reason) {
    int width = 0, height = 0, channels = 0;
    if (!stbi_info(path.c_str(), &width, &height, &channels)) return true;
    // Widening one side first makes the multiplication 64-bit, so large sides cannot overflow int.
    if (width <= kMaxImageSide && height <= kMaxImageSide && int64_t(width) * height <= kMaxImagePixels)
        return true;
    if (reason)
        *reason = "the image is " + std::to_string(width) + "x" + std::to_string(height) +
                  " pixels, more than the " + std::to_string(kMaxImageSide) + " pixels a side and " +
                  std::to_string(kMaxImagePixels / (1024 * 1024)) + " M pixels a texture may have";
    return false;
}

} // namespace io
