// varnholt-cli render as a file manager's thumbnailer runs it: no display, a PNG of the model.
#include "../support/run_program.h"
#include "../support/scratch_folder.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <array>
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

// The columns and rows the model covers (alpha over half): {left, right, top, bottom}.
std::array<int, 4> coveredBox(const Picture& p) {
    std::array<int, 4> b{p.width, -1, p.height, -1};
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (p.at(x, y)[3] >= 128)
                b = {std::min(b[0], x), std::max(b[1], x), std::min(b[2], y), std::max(b[3], y)};
    return b;
}

// --camera document: a 100-unit square at the origin, seen through the document's camera, covers
// the part of the picture that camera gives it; a camera that shows nothing frames as without one.
TEST(Render, TheDocumentsCameraPlacesTheModelAsTheModellerSawIt) {
    const fs::path dir = freshDir("document-camera");
    auto document = [&](const std::string& scene) {
        std::ofstream(dir / "square.mqo")
            << "Metasequoia Document\r\nFormat Text Ver 1.0\r\n\r\nScene {\r\n"
            << scene
            << "}\r\nMaterial 1 {\r\n\t\"white\" col(1.000 1.000 1.000 1.000) dif(1.000)\r\n}\r\n"
               "Object \"square\" {\r\n\tvertex 4 {\r\n\t\t-50 -50 0\r\n\t\t50 -50 0\r\n\t\t50 50 0\r\n"
               "\t\t-50 50 0\r\n\t}\r\n\tface 2 {\r\n\t\t4 V(0 1 2 3) M(0)\r\n\t\t4 V(3 2 1 0) M(0)\r\n"
               "\t}\r\n}\r\nEof\r\n";
    };
    auto picture = [&](std::vector<std::string> options) {
        std::vector<std::string> args = {(dir / "square.mqo").string(), "-o", (dir / "square.png").string(),
                                         "--size", "128"};
        args.insert(args.end(), options.begin(), options.end());
        Outcome o = render(args, dir);
        EXPECT_EQ(o.status, 0) << o.err;
        return readPng(dir / "square.png");
    };
    // zoom2 10: the picture is 200 units high at the target, so the square spans half of it.
    struct Row {
        const char* what;
        std::string scene;
        int centreX, width;
    };
    const Row rows[] = {
        {"perspective", "\tpos 0 0 1500\r\n\tlookat 0 0 0\r\n\thead 0\r\n\tpich 0\r\n\tzoom2 10\r\n", 64, 64},
        {"parallel", "\tpos 0 0 1500\r\n\thead 0\r\n\tpich 0\r\n\tortho 1\r\n\tzoom2 10\r\n", 64, 64},
        {"looking-right-of-it", "\tpos 0 0 1500\r\n\tlookat 50 0 0\r\n\thead 0\r\n\tpich 0\r\n\tzoom2 10\r\n",
         32, 64},
        {"closer-in", "\tpos 0 0 1500\r\n\thead 0\r\n\tpich 0\r\n\tzoom2 20\r\n", 64, 128},
    };
    for (const Row& row : rows) {
        document(row.scene);
        const Picture p = picture({"--camera", "document"});
        ASSERT_EQ(p.width, 128) << row.what;
        keepAsScreenshot(dir / "square.png", std::string("render-document-camera-") + row.what + ".png");
        const std::array<int, 4> b = coveredBox(p);
        EXPECT_NEAR((b[0] + b[1] + 1) / 2.0, row.centreX, 1.5) << row.what;
        EXPECT_NEAR(b[1] - b[0] + 1, row.width, 2) << row.what;
        EXPECT_NEAR(b[3] - b[2] + 1, std::min(row.width, 128), 2) << row.what;
    }
    // zoom2 0 (a corpus document keeps one): framed, as the default camera frames it.
    document("\tpos 0 0 1500\r\n\tzoom2 0\r\n");
    const std::array<int, 4> framed = coveredBox(picture({}));
    EXPECT_GE(framed[1], framed[0]);
    EXPECT_EQ(coveredBox(picture({"--camera", "document"})), framed);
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
