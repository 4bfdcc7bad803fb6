// Texture images are checked from their header before any pixel is decoded, and decoded (whole or
// reduced) within a memory guard whatever the file holds.
#include "io/image_decode.h"
#include "io/image_header.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true; // the sanitizer reserves far more address space than any limit
#else
constexpr bool kSanitized = false;
#endif

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void spill(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

void putBe32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + size_t(i)] = char((v >> (24 - 8 * i)) & 0xFF);
}
void putLe32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

// A picture whose left half is red and right half blue, opaque.
std::vector<uint8_t> halves(int w, int h) {
    std::vector<uint8_t> p(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* px = &p[(size_t(y) * size_t(w) + size_t(x)) * 4];
            px[0] = x < w / 2 ? 255 : 0;
            px[2] = x < w / 2 ? 0 : 255;
            px[3] = 255;
        }
    return p;
}

struct Images {
    fs::path dir;
    Images() {
        dir = fs::temp_directory_path() / ("varnholt_images_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        const std::vector<uint8_t> small = halves(64, 32), big = halves(1024, 512);
        stbi_write_png(path("ok.png").c_str(), 64, 32, 4, small.data(), 64 * 4);
        stbi_write_png(path("big.png").c_str(), 1024, 512, 4, big.data(), 1024 * 4);
        std::vector<uint8_t> rgb;
        for (size_t i = 0; i < big.size(); ++i)
            if (i % 4 != 3) rgb.push_back(big[i]);
        stbi_write_png(path("big-rgb.png").c_str(), 1024, 512, 3, rgb.data(), 1024 * 3);
        stbi_write_jpg(path("ok.jpg").c_str(), 64, 32, 4, small.data(), 95);
        stbi_write_jpg(path("big.jpg").c_str(), 1024, 512, 4, big.data(), 95);
        stbi_write_bmp(path("ok.bmp").c_str(), 64, 32, 4, small.data());
        stbi_write_tga(path("ok.tga").c_str(), 64, 32, 4, small.data());
    }
    ~Images() { fs::remove_all(dir); }
    std::string path(const std::string& name) const { return (dir / name).string(); }
    // A copy of name with its header edited by patch.
    std::string variant(const std::string& from, const std::string& to, void (*patch)(std::string&)) const {
        std::string bytes = slurp(dir / from);
        patch(bytes);
        spill(dir / to, bytes);
        return path(to);
    }
};

TEST(ImageHeader, FormatAndSizeFromTheFirstBytes) {
    Images images;
    struct Case {
        std::string path;
        io::ImageFormat format;
        int64_t width, height;
    };
    const Case cases[] = {
        {images.path("ok.png"), io::ImageFormat::png, 64, 32},
        {images.path("ok.jpg"), io::ImageFormat::jpeg, 64, 32},
        {images.path("ok.bmp"), io::ImageFormat::bmp, 64, 32},
        {images.path("ok.tga"), io::ImageFormat::tga, 64, 32},
    };
    for (const Case& c : cases) {
        io::ImageFile file = io::openImageFile(c.path);
        EXPECT_TRUE(file.ok()) << c.path << ": " << file.error;
        EXPECT_EQ(file.header.format, c.format) << c.path;
        EXPECT_EQ(file.header.width, c.width) << c.path;
        EXPECT_EQ(file.header.height, c.height) << c.path;
    }
    // A JPEG whose frame header comes after a large metadata segment is still sized.
    std::string jpeg = slurp(images.path("ok.jpg"));
    std::string app(2 + 2 + 60000, 'x');
    app[0] = char(0xFF), app[1] = char(0xE1), app[2] = char(60002 >> 8), app[3] = char(60002 & 0xFF);
    jpeg.insert(2, app);
    io::ImageHeader header = io::readImageHeader(jpeg, "a.jpg");
    EXPECT_EQ(header.format, io::ImageFormat::jpeg);
    EXPECT_EQ(header.width, 64);
    EXPECT_EQ(header.height, 32);
    // TGA is known by its name only; the same bytes named .png are no image we know.
    EXPECT_EQ(io::readImageHeader(slurp(images.path("ok.tga")), "x.png").format, io::ImageFormat::unknown);
}

// Each refused file says why; each accepted one decodes whole and reduced. Every decode runs in a
// child under a 512 MiB address-space limit and an alarm, so that a decoder allocating for a
// declared size, or looping, fails the case instead of the machine.
TEST(ImageHeader, EveryImageIsRefusedOrDecodedWithinAMemoryGuard) {
    Images images;
    const std::string fifo = images.path("pipe.png");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    spill(images.dir / "huge.svg",
          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"30000\" height=\"30000\"><rect/></svg>");
    spill(images.dir / "anim.gif", std::string("GIF89a\x10\x00\x10\x00\x00\x00\x00", 13));
    std::string dds = "DDS " + std::string(124, '\0');
    putLe32(dds, 4, 124), putLe32(dds, 12, 4096), putLe32(dds, 16, 4096);
    spill(images.dir / "tex.dds", dds);
    spill(images.dir / "cut.dds", dds.substr(0, 100)); // not the whole header: not a DDS file
    std::string pvr(52, '\0');
    putLe32(pvr, 0, 0x03525650), putLe32(pvr, 24, 256), putLe32(pvr, 28, 256);
    spill(images.dir / "tex.pvr", pvr);
    spill(images.dir / "empty.png", "");
    spill(images.dir / "cut.png", slurp(images.dir / "ok.png").substr(0, 60));
    spill(images.dir / "cut-big.png", slurp(images.dir / "big.png").substr(0, 2000));
    spill(images.dir / "cut-big.jpg", slurp(images.dir / "big.jpg").substr(0, 3000));

    struct Case {
        std::string path;
        std::string refusal; // part of the reason the header check gives, "" when it passes
        int decodes;         // whole and reduced: 1 decoded, 0 refused, -1 either (no crash is the test)
    };
    const std::vector<Case> cases = {
        {images.path("ok.png"), "", 1},
        {images.path("big.png"), "", 1},
        {images.path("ok.jpg"), "", 1},
        {images.path("big.jpg"), "", 1},
        {images.path("ok.bmp"), "", 1},
        {images.path("ok.tga"), "", 1},
        {images.variant("ok.png", "huge.png",
                        [](std::string& b) { putBe32(b, 16, 30000), putBe32(b, 20, 30000); }),
         "30000x30000 pixels", 0},
        {images.variant("ok.png", "wide.png",
                        [](std::string& b) { putBe32(b, 16, 16385), putBe32(b, 20, 1); }),
         "16385x1 pixels", 0},
        {images.variant("ok.bmp", "huge.bmp",
                        [](std::string& b) { putLe32(b, 18, 12000), putLe32(b, 22, 12000); }),
         "12000x12000 pixels", 0},
        {images.variant("ok.bmp", "tall.bmp",
                        [](std::string& b) { putLe32(b, 18, 2), putLe32(b, 22, uint32_t(-(1 << 30))); }),
         "2x1073741824 pixels", 0},
        {images.variant("ok.jpg", "huge.jpg",
                        [](std::string& b) {
                            size_t sof = b.find("\xFF\xC0");
                            b[sof + 5] = char(0xFF), b[sof + 6] = char(0xF0); // height 65520
                            b[sof + 7] = char(0xFF), b[sof + 8] = char(0xF0); // width 65520
                        }),
         "65520x65520 pixels", 0},
        {images.path("huge.svg"), "SVG images are not read as textures", 0},
        {images.path("anim.gif"), "GIF images are not read as textures", 0},
        {images.path("tex.dds"), "DDS images are not read as textures", 0},
        {images.path("cut.dds"), "not an image of a format that is read", 0},
        {images.path("tex.pvr"), "PVR images are not read as textures", 0},
        {images.path("empty.png"), "not an image of a format that is read", 0},
        {fifo, "not a regular file (a named pipe)", 0},
        {images.path("cut.png"), "", 0},
        {images.path("cut-big.png"), "", 0},
        {images.path("cut-big.jpg"), "", -1}, // decoders may fill in what is missing
    };
    for (const Case& c : cases) {
        io::ImageFile file = io::openImageFile(c.path);
        if (c.refusal.empty()) {
            EXPECT_TRUE(file.ok()) << c.path << ": " << file.error;
        } else {
            EXPECT_FALSE(file.ok()) << c.path;
            EXPECT_NE(file.error.find(c.refusal), std::string::npos) << c.path << ": " << file.error;
        }
        for (int maxSide : {0, 100}) {
            pid_t pid = ::fork();
            if (pid == 0) {
                if (!kSanitized) {
                    struct rlimit limit = {uint64_t(512) << 20, uint64_t(512) << 20};
                    ::setrlimit(RLIMIT_AS, &limit);
                }
                ::alarm(20);
                io::DecodedImage out;
                std::string reason;
                const bool ok = io::decodeImageFile(c.path, maxSide, out, reason);
                const bool sane = ok ? out.width > 0 && out.height > 0 &&
                                           out.rgba.size() == size_t(out.width) * size_t(out.height) * 4 &&
                                           (maxSide == 0 || (out.width <= maxSide && out.height <= maxSide))
                                     : !reason.empty() && out.rgba.empty();
                ::_exit(!sane ? 3 : ok ? 0 : 1);
            }
            int status = 0;
            ::waitpid(pid, &status, 0);
            ASSERT_TRUE(WIFEXITED(status)) << c.path << " max " << maxSide << " ended by signal "
                                           << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
            EXPECT_NE(WEXITSTATUS(status), 3) << c.path << " max " << maxSide;
            if (c.decodes >= 0) {
                EXPECT_EQ(WEXITSTATUS(status), c.decodes ? 0 : 1) << c.path << " max " << maxSide;
            }
        }
    }
}

// A reduced picture is the mean of the squares it covers: the two halves stay red and blue, and
// the reduction happens for PNG and JPEG while decoding, for BMP and TGA after.
TEST(ImageHeader, ReducedPicturesKeepTheirContent) {
    Images images;
    struct Case {
        std::string name;
        int maxSide, width, height;
    };
    const Case cases[] = {
        {"big.png", 100, 94, 47},     // factor 11
        {"big.png", 1024, 1024, 512}, // within the limit: as it is
        {"big-rgb.png", 100, 94, 47}, // no alpha: opaque
        {"big.jpg", 128, 128, 64},    // 1/8 while decoding
        {"big.jpg", 200, 128, 64},    // 1/4 while decoding, then halved
        {"ok.bmp", 16, 16, 8},        // BMP
        {"ok.tga", 16, 16, 8},        // TGA
        {"ok.png", 0, 64, 32},        // no limit
    };
    for (const Case& c : cases) {
        io::DecodedImage out;
        std::string reason;
        ASSERT_TRUE(io::decodeImageFile(images.path(c.name), c.maxSide, out, reason)) << c.name << reason;
        EXPECT_EQ(out.width, c.width) << c.name << " " << c.maxSide;
        EXPECT_EQ(out.height, c.height) << c.name << " " << c.maxSide;
        auto at = [&](int x, int y) { return &out.rgba[(size_t(y) * size_t(out.width) + size_t(x)) * 4]; };
        const uint8_t* left = at(1, out.height / 2);
        const uint8_t* right = at(out.width - 2, out.height / 2);
        EXPECT_GT(left[0], 240) << c.name;
        EXPECT_LT(left[2], 15) << c.name;
        EXPECT_LT(right[0], 15) << c.name;
        EXPECT_GT(right[2], 240) << c.name;
        EXPECT_EQ(left[3], 255) << c.name;
    }
}

} // namespace
