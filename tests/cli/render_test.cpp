// varnholt-cli render as a file manager's thumbnailer runs it: no display, a PNG of the model.
#include "../support/run_program.h"
#include "../support/scratch_folder.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using namespace testrun;

namespace {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* at(int x, int y) const { return rgba.data() + (size_t(y) * width + x) * 4; }
};

Picture readPng(const fs::path& path) {
    Picture p;
    int channels = 0;
    if (stbi_uc* data = stbi_load(path.c_str(), &p.width, &p.height, &channels, 4)) {
        p.rgba.assign(data, data + size_t(p.width) * p.height * 4);
        stbi_image_free(data);
    }
    return p;
}

// A copy of a picture under build/screenshots, to be looked at; the folder is made here since a
// test may run alone (the sanitizer tree runs only some).
void keepAsScreenshot(const fs::path& picture, const std::string& name) {
    const fs::path folder = fs::path(VARNHOLT_BINARY_DIR) / "screenshots";
    fs::create_directories(folder);
    fs::copy_file(picture, folder / name, fs::copy_options::overwrite_existing);
}

fs::path freshDir(const std::string& name) {
    return testscratch::freshFolder("render-" + name);
}

Outcome render(std::vector<std::string> args, const fs::path& dir) {
    args.insert(args.begin(), {std::string(VARNHOLT_BINARY_DIR) + "/bin/varnholt-cli", "render"});
    // No display of any kind, as in a thumbnailer's sandbox; Mesa's software renderer for
    // pictures that are the same on every machine.
    return run({.argv = args,
                // Mesa keeps a few driver allocations to the end of the process; they are not ours.
                .set = {"LIBGL_ALWAYS_SOFTWARE=1", "ASAN_OPTIONS=detect_leaks=0"},
                .unset = {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "SDL_VIDEODRIVER"},
                .timeoutMs = 120000},
               dir);
}

// Pixels in the middle third that differ from the background by more than a little.
int modelPixels(const Picture& p, const uint8_t* background) {
    int n = 0;
    for (int y = p.height / 3; y < 2 * p.height / 3; ++y)
        for (int x = p.width / 3; x < 2 * p.width / 3; ++x)
            for (int c = 0; c < 4; ++c)
                if (std::abs(int(p.at(x, y)[c]) - int(background[c])) > 16) {
                    ++n;
                    break;
                }
    return n;
}

TEST(Render, DrawsTheSampleWithoutADisplay) {
    const fs::path dir = freshDir("sample");
    const std::string sample = std::string(VARNHOLT_SOURCE_DIR) + "/samples/robot.mqo";
    const int third = (128 / 3) * (128 / 3);

    Outcome o = render({sample, "-o", (dir / "robot.png").string(), "--size", "128"}, dir);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    Picture p = readPng(dir / "robot.png");
    ASSERT_EQ(p.width, 128);
    ASSERT_EQ(p.height, 128);
    // Transparent around the model, the model (opaque) in the middle.
    const uint8_t clear[4] = {0, 0, 0, 0};
    for (auto [x, y] : {std::pair{0, 0}, {127, 0}, {0, 127}, {127, 127}})
        EXPECT_EQ(p.at(x, y)[3], 0) << x << "," << y;
    EXPECT_GT(modelPixels(p, clear), third / 3);
    EXPECT_EQ(p.at(64, 64)[3], 255);

    // A plain background, and the same model on it.
    o = render({sample, "-o", (dir / "robot-plain.png").string(), "--size", "128", "--background", "303848"},
               dir);
    ASSERT_EQ(o.status, 0) << o.err;
    Picture plain = readPng(dir / "robot-plain.png");
    ASSERT_EQ(plain.width, 128);
    const uint8_t slate[4] = {0x30, 0x38, 0x48, 255};
    EXPECT_EQ(std::vector<uint8_t>(plain.at(0, 0), plain.at(0, 0) + 4),
              std::vector<uint8_t>(slate, slate + 4));
    EXPECT_GT(modelPixels(plain, slate), third / 3);
    keepAsScreenshot(dir / "robot-plain.png", "render_robot.png");
}

TEST(Render, ACorpusModelWithTexturesFillsThePicture) {
    const fs::path model = fs::path(VARNHOLT_CORPUS_DIR) / "mqo/mcheli/models/tanks/kv-2.mqo";
    if (!fs::exists(model)) GTEST_SKIP() << "no corpus";
    const fs::path dir = freshDir("corpus");
    Outcome o = render({model.string(), "-o", (dir / "kv-2.png").string()}, dir);
    ASSERT_EQ(o.status, 0) << o.err;
    Picture p = readPng(dir / "kv-2.png");
    ASSERT_EQ(p.width, 256);
    const uint8_t clear[4] = {0, 0, 0, 0};
    EXPECT_GT(modelPixels(p, clear), (256 / 3) * (256 / 3) / 3);
    keepAsScreenshot(dir / "kv-2.png", "render_kv-2.png");
}

// Render draws a throwaway triangle before the model (so the renderer compiles its shaders while
// the model is read): nothing of it may stay in the picture of a model with nothing to draw.
TEST(Render, ADocumentWithNothingToDrawGivesThePlainBackground) {
    const fs::path dir = freshDir("empty");
    std::ofstream(dir / "empty.mqo") << "Metasequoia Document\r\nFormat Text Ver 1.0\r\n\r\nEof\r\n";
    struct Row {
        std::vector<std::string> options;
        uint8_t background[4];
    };
    const Row rows[] = {{{}, {0, 0, 0, 0}},
                        {{"--background", "303848"}, {0x30, 0x38, 0x48, 255}},
                        {{"--engine-view", "--size", "64"}, {0, 0, 0, 0}}};
    for (const Row& row : rows) {
        std::vector<std::string> args = {(dir / "empty.mqo").string(), "-o", (dir / "empty.png").string()};
        args.insert(args.end(), row.options.begin(), row.options.end());
        Outcome o = render(args, dir);
        ASSERT_EQ(o.status, 0) << o.err;
        Picture p = readPng(dir / "empty.png");
        ASSERT_GT(p.width, 0);
        int differing = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) differing += std::memcmp(p.at(x, y), row.background, 4) != 0;
        EXPECT_EQ(differing, 0) << (row.options.empty() ? "transparent" : row.options[0]);
    }
}

TEST(Render, BadInputAndUsageErrors) {
    const fs::path dir = freshDir("errors");
    // Nothing is written, and a picture already there stays, when the input cannot be drawn.
    std::ofstream(dir / "old.png") << "old";
    std::ofstream(dir / "text.mqo") << "not a model\n";
    struct Row {
        std::vector<std::string> args;
        int status;
        std::string err; // part of stderr
    };
    const std::string missing = (dir / "missing.mqo").string(), out = (dir / "old.png").string();
    const Row rows[] = {
        {{missing, "-o", out}, 1, missing + ": cannot open: No such file or directory"},
        {{(dir / "text.mqo").string(), "-o", out}, 1, "text.mqo: not a Metasequoia document"},
        {{missing}, 2, "render needs -o OUT.png"},
        {{"-o", out}, 2, "render needs an input file"},
        {{missing, missing, "-o", out}, 2, "render takes one input file"},
        {{missing, "-o", out, "--size", "0"}, 2, "--size takes a number of pixels from 8 to 4096, not 0"},
        {{missing, "-o", out, "--size", "64px"}, 2, "--size takes"},
        {{missing, "-o", out, "--background", "blue"}, 2, "--background takes transparent or a colour"},
        {{missing, "-o", out, "--split", "best"}, 2, "--split takes"},
        {{missing, "-o", out, "--frobnicate"}, 2, "unknown option --frobnicate"},
    };
    for (const Row& row : rows) {
        Outcome o = render(row.args, dir);
        EXPECT_EQ(o.status, row.status) << row.err;
        EXPECT_NE(o.err.find(row.err), std::string::npos) << o.err;
    }
    EXPECT_EQ(slurp(dir / "old.png"), "old");
}

} // namespace
