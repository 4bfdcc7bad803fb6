/*
 * Copies the GL framebuffer into a top-down RGBA image, writes such an image as PNG and looks up
 * single pixels in it. Every step relies on rows of exactly width * 4 bytes with no padding.
 */
#include "platform/screenshot.h"

#include <epoxy/gl.h>
#include <stb_image_write.h>

#include <cstring>
#include <filesystem>

namespace platform {

Image readFramebuffer(int width, int height) {
    Image img;
    if (width <= 0 || height <= 0) return img;
    img.width = width;
    img.height = height;
    std::vector<uint8_t> raw(size_t(width) * size_t(height) * 4);
    // Sets tight row packing whatever was set before, since raw has no room for padding; the
    // setting stays in the GL context.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    img.rgba.resize(raw.size());
    size_t row = size_t(width) * 4;
    // GL delivers the bottom row first: with height 3, image row 0 comes from raw row 2.
    for (int y = 0; y < height; ++y)
        std::memcpy(img.rgba.data() + size_t(y) * row, raw.data() + size_t(height - 1 - y) * row, row);
    return img;
}

bool writePng(const std::string& path, const Image& image, std::string* error) {
    std::error_code ec;
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    if (image.width <= 0 || image.height <= 0) {
        if (error) *error = "empty image";
        return false;
    }
    if (!stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4)) {
        if (error) *error = "cannot write " + path;
        return false;
    }
    return true;
}

Pixel pixelAt(const Image& image, int x, int y) {
    // Outside the image the result is the zero pixel, alpha included.
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return {};
    const uint8_t* p = image.rgba.data() + (size_t(y) * size_t(image.width) + size_t(x)) * 4;
    return {p[0], p[1], p[2], p[3]};
}

} // namespace platform
