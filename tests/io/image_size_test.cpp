// Texture images are bounded from their header, before any pixel is decoded.
#include "io/image_size.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// A BMP header (24 bits, no pixels after it) declaring width x height.
std::string writeBmpHeader(const std::string& name, int32_t width, int32_t height) {
    std::string h(54, '\0');
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) h[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    h[0] = 'B';
    h[1] = 'M';
    put32(2, 54);
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(width));
    put32(22, uint32_t(height));
    h[26] = 1;
    h[28] = 24;
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    std::ofstream(path, std::ios::binary) << h;
    return path;
}

TEST(ImageSize, HeadersPastTheLimitsAreRefusedWithTheSize) {
    struct Case {
        int32_t width, height;
        bool acceptable;
    } cases[] = {
        {2, 2, true},        {io::kMaxImageSide, 4096, true}, {io::kMaxImageSide + 1, 1, false},
        {1, 1 << 30, false}, {12000, 12000, false}, // each side fits, the pixel count does not
    };
    for (const Case& c : cases) {
        const std::string path = writeBmpHeader("varnholt-image-size.bmp", c.width, c.height);
        std::string reason;
        EXPECT_EQ(io::imageSizeAcceptable(path, &reason), c.acceptable) << c.width << "x" << c.height;
        if (!c.acceptable) {
            EXPECT_NE(reason.find(std::to_string(c.width) + "x" + std::to_string(c.height)),
                      std::string::npos)
                << reason;
        }
        std::filesystem::remove(path);
    }
    // Not an image at all: left to the decoder, which says why it fails.
    EXPECT_TRUE(io::imageSizeAcceptable("/nonexistent/varnholt.png"));
}

} // namespace
