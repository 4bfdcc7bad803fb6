// Decoding texture images with SDL2_image into RGBA8, rows top to bottom.
#include "platform/image_loader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

const std::string kSamples = VARNHOLT_SOURCE_DIR "/samples/";
const std::string kCorpus = VARNHOLT_CORPUS_DIR "/mqo/";

// Pixels take four bytes and rows have no padding, so (8, 10) in a 64 wide image starts at byte
// (10 * 64 + 8) * 4 = 2592. Nothing checks the range: x and y must lie inside the image.
std::array<int, 4> pixel(const convert::TextureImage& t, int x, int y) {
    const uint8_t* p = t.rgba.data() + (static_cast<size_t>(y) * t.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

TEST(ImageLoader, PngDecodesUprightAsRgba) {
    const convert::TextureHandle t = platform::loadTextureImage(kSamples + "robot.png");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->width, 64);
    EXPECT_EQ(t->height, 64);
    EXPECT_EQ(t->rgba.size(), 64u * 64 * 4);
    EXPECT_EQ(t->path, kSamples + "robot.png");
    // Rows 6 and 10 tell the orientation: in a flipped picture of 64 rows they would show rows 57
    // and 53. Swapped red and blue would give 30, 30, 220 here.
    EXPECT_EQ(pixel(*t, 8, 10), (std::array<int, 4>{220, 30, 30, 255}));  // red eye, top left
    EXPECT_EQ(pixel(*t, 22, 10), (std::array<int, 4>{30, 60, 230, 255})); // blue eye to its right
    EXPECT_EQ(pixel(*t, 38, 6), (std::array<int, 4>{250, 220, 40, 255})); // lamp
}

TEST(ImageLoader, OtherFormatsOfTheCorpus) {
    if (!std::filesystem::exists(kCorpus)) GTEST_SKIP() << "no corpus";
    for (const char* file : {"secondfps/Data/obje/face.bmp", "secondfps/Data/object/tuchi.jpg",
                             "shaders4metaseq/example1.png", "lsbattle/Phoenix/asi.jpg"}) {
        const convert::TextureHandle t = platform::loadTextureImage(kCorpus + file);
        ASSERT_TRUE(t) << file;
        // Needed beside the size check, which a 0 x 0 image would also meet.
        EXPECT_GT(t->width, 0);
        EXPECT_EQ(t->rgba.size(), static_cast<size_t>(t->width) * t->height * 4) << file;
    }
}

TEST(ImageLoader, UnreadableFilesGiveNull) {
    const auto dir = std::filesystem::temp_directory_path() / "varnholt_image_test";
    std::filesystem::create_directories(dir);
    // The unnamed stream closes at the end of the statement, so the bytes are written out before
    // the loader opens the file.
    std::ofstream(dir / "broken.png") << "not an image at all";
    std::ofstream(dir / "empty.png");
    EXPECT_FALSE(platform::loadTextureImage((dir / "broken.png").string()));
    EXPECT_FALSE(platform::loadTextureImage((dir / "empty.png").string()));
    EXPECT_FALSE(platform::loadTextureImage((dir / "missing.png").string()));
    EXPECT_FALSE(platform::loadTextureImage(dir.string()));
    std::filesystem::remove_all(dir);
}

} // namespace
