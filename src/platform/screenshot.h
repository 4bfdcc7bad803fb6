// Reading the frame that is being presented and saving it as PNG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba; // rows top to bottom
};

// Reads the current GL read buffer (width x height from the bottom left) into a top-down image.
Image readFramebuffer(int width, int height);
// Writes the image as PNG, creating the folder; false with the reason in *error on failure.
bool writePng(const std::string& path, const Image& image, std::string* error = nullptr);

struct Pixel {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};
Pixel pixelAt(const Image& image, int x, int y);

} // namespace platform
