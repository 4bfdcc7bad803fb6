#include "../support/scratch_folder.h"
#include "gpb/texture_export.h"

#include "gpb/material_file.h"

#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

namespace fs = std::filesystem;

namespace {

fs::path freshDir(const std::string& name) {
    return testscratch::freshFolder("texture-export-" + name);
}

// A 2x2 image: red, green, blue and a white pixel of the given alpha.
void writeImage(const fs::path& path, uint8_t alpha) {
    const uint8_t pixels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, alpha};
    fs::create_directories(path.parent_path());
    const std::string ext = path.extension().string();
    if (ext == ".bmp")
        ASSERT_TRUE(stbi_write_bmp(path.c_str(), 2, 2, 4, pixels));
    else if (ext == ".tga")
        ASSERT_TRUE(stbi_write_tga(path.c_str(), 2, 2, 4, pixels));
    else if (ext == ".jpg")
        ASSERT_TRUE(stbi_write_jpg(path.c_str(), 2, 2, 4, pixels, 95));
    else
        ASSERT_TRUE(stbi_write_png(path.c_str(), 2, 2, 4, pixels, 8));
}

// A model whose materials name the given images ("" = no texture; a missing file = not found).
struct Fixture {
    convert::ConvertedModel model;
    gpb::GpbBundle bundle;
    void add(const std::string& textureName, const std::string& resolved) {
        convert::ConvertedMaterial m;
        m.name = "m" + std::to_string(model.materials.size());
        m.textureName = textureName;
        model.materials.push_back(m);
        auto image = std::make_shared<convert::TextureImage>();
        image->path = fs::exists(resolved) ? resolved : "";
        model.textures.push_back(image);
        gpb::GpbMaterial g;
        g.name = m.name;
        g.textureName = textureName;
        bundle.materials.push_back(g);
    }
};

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The smallest files the engine's DDS and PVR readers take for one: the whole fixed header.
std::string ddsFile(const std::string& tail = "") {
    std::string header = "DDS " + std::string(124, '\0');
    header[4] = 124;
    return header + tail;
}
std::string pvrFile() {
    std::string header(52, '\0');
    header.replace(0, 4, "PVR\x03");
    return header;
}

// What a file of an export would hold once saved: its bytes, or what its producer writes.
std::string contentOf(const io::FileToSave& file) {
    if (!file.produce) return std::string(file.bytes);
    FILE* scratch = std::tmpfile();
    const std::function<bool()> never = [] { return false; };
    io::FileSink sink(fileno(scratch), &never);
    const bool produced = file.produce(sink) && sink.flush();
    std::string out;
    std::rewind(scratch);
    for (int c; (c = std::fgetc(scratch)) != EOF;) out += char(c);
    std::fclose(scratch);
    return produced ? out : "(failed: " + sink.reason() + ")";
}

TEST(TextureExport, EveryFoundTextureBecomesAPngBesideTheMaterial) {
    const fs::path dir = freshDir("names");
    const fs::path out = dir / "out";
    fs::create_directories(out);
    writeImage(dir / "a" / "wood.bmp", 128);
    writeImage(dir / "b" / "wood.bmp", 255); // same base name, another image
    writeImage(dir / "b" / "stone.jpg", 255);
    writeImage(dir / "b" / "leaf.tga", 0);
    writeImage(out / "mine.png", 255); // already a PNG beside the .material

    Fixture f;
    f.add("C:\\art\\wood.bmp", (dir / "a" / "wood.bmp").string());
    f.add("b\\wood.bmp", (dir / "b" / "wood.bmp").string());
    f.add("a/wood.bmp", (dir / "a" / "wood.bmp").string()); // shares the first image
    f.add("stone.jpg", (dir / "b" / "stone.jpg").string());
    f.add("gone.bmp", (dir / "gone.bmp").string());
    f.add("", "");
    f.add("leaf.tga", (dir / "b" / "leaf.tga").string());
    f.add("mine.png", (out / "mine.png").string());

    io::Diagnostics diagnostics;
    auto result =
        gpb::exportTexturesAsPng(f.model, (out / "model.material").string(), f.bundle, &diagnostics);
    std::vector<std::string> names;
    for (const gpb::GpbMaterial& m : f.bundle.materials) names.push_back(gpb::materialTexturePath(m));
    EXPECT_EQ(names, (std::vector<std::string>{"wood.png", "wood_2.png", "wood.png", "stone.png", "gone.bmp",
                                               "", "leaf.png", "mine.png"}));
    ASSERT_EQ(result->files.size(), 4u);
    EXPECT_EQ(result->files[0].path, (out / "wood.png").string());
    EXPECT_TRUE(diagnostics.empty());

    // Alpha is kept where there is any; opaque images become RGB.
    const int expectChannels[] = {4, 3, 3, 4};
    const uint8_t expectAlpha[] = {128, 255, 255, 0};
    for (size_t i = 0; i < result->files.size(); ++i) {
        SCOPED_TRACE(result->files[i].path);
        const std::string_view png = result->files[i].bytes;
        ASSERT_EQ(png.substr(0, 8), std::string_view("\x89PNG\r\n\x1a\n", 8));
        int w = 0, h = 0, channels = 0;
        stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(png.data()), int(png.size()),
                                                &w, &h, &channels, 4);
        ASSERT_TRUE(pixels);
        EXPECT_EQ(w, 2);
        EXPECT_EQ(h, 2);
        EXPECT_EQ(channels, expectChannels[i]);
        EXPECT_EQ(pixels[15], expectAlpha[i]);
        EXPECT_GE(pixels[0], 230); // red stays red (the JPEG within its loss)
        EXPECT_LE(pixels[1], 25);
        stbi_image_free(pixels);
    }

    // An image that cannot be decoded keeps its name and is reported.
    std::ofstream(dir / "bad.bmp") << "not a picture";
    Fixture g;
    g.add("bad.bmp", (dir / "bad.bmp").string());
    io::Diagnostics bad;
    result = gpb::exportTexturesAsPng(g.model, (out / "model.material").string(), g.bundle, &bad);
    EXPECT_TRUE(result->files.empty());
    EXPECT_EQ(gpb::materialTexturePath(g.bundle.materials[0]), "bad.bmp");
    ASSERT_EQ(bad.entries.size(), 1u);
    EXPECT_EQ(bad.entries[0].kind, io::kind::kTextureNotWritten);
}

// What the .material names for a texture, by where the texture was found relative to the folder
// the .material is written to.
TEST(TextureExport, NamesTexturesByWhereTheEngineFindsThem) {
    const fs::path dir = freshDir("where");
    const fs::path model = dir / "models" / "heli";
    const fs::path out = dir / "out";
    writeImage(out / "beside.png", 255);
    writeImage(out / "Texture" / "below.png", 255);
    writeImage(dir / "textures" / "heli" / "skin.png", 255);
    writeImage(model / "elsewhere.png", 255);
    writeImage(model / "art.bmp", 255);
    writeImage(out / "art.bmp", 255); // beside, but the engine does not load .bmp
    writeImage(out / "trim.png", 255);
    std::ofstream(model / "pack.dds", std::ios::binary) << ddsFile("pixels");
    const struct {
        const char* name;     // as the document gives it
        fs::path found;       // where the search found it ("" = nowhere)
        const char* expected; // what the .material names
        bool copied;
    } cases[] = {
        {"beside.png", out / "beside.png", "beside.png", false},
        {"Texture\\below.png", out / "Texture" / "below.png", "Texture/below.png", false},
        // Found by the search under another name, but lying below the .material's folder.
        {"below.png", out / "Texture" / "below.png", "Texture/below.png", false},
        {"..\\textures\\heli\\skin.png", dir / "textures" / "heli" / "skin.png", "../textures/heli/skin.png",
         false},
        {"elsewhere.png", model / "elsewhere.png", "elsewhere.png", true},
        {"art.bmp", model / "art.bmp", "art.png", true},
        {"art.bmp", out / "art.bmp", "art_2.png", true},
        {" trim.png ", out / "trim.png", "trim.png", false},
        {"pack.dds", model / "pack.dds", "pack.dds", true},
        {"gone.png", "", "gone.png", false},
        {"C:\\art\\gone.bmp", "", "gone.bmp", false},
    };
    Fixture f;
    for (const auto& c : cases) f.add(c.name, c.found.string());
    io::Diagnostics diagnostics;
    auto result = gpb::exportTexturesAsPng(f.model, (out / "heli.material").string(), f.bundle, &diagnostics);
    EXPECT_TRUE(diagnostics.empty());
    std::set<std::string> written;
    for (const io::FileToSave& file : result->files) written.insert(fs::path(file.path).filename().string());
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const gpb::GpbMaterial& m = f.bundle.materials[i];
        EXPECT_EQ(gpb::materialTexturePath(m), cases[i].expected);
        EXPECT_EQ(m.textureName, cases[i].name); // the described name stays for the bundle's records
        EXPECT_EQ(written.count(cases[i].expected), cases[i].copied ? 1u : 0u);
    }
    EXPECT_EQ(written.size(), 4u);
    // A .dds is copied as it is.
    for (const io::FileToSave& file : result->files) {
        if (fs::path(file.path).filename() == "pack.dds") {
            EXPECT_EQ(contentOf(file), ddsFile("pixels"));
        }
    }
}

// A .dds or .pvr is copied as it is only when its header says it is one; the copy is never
// readable by more than its source; a file the names spell differently is copied once.
TEST(TextureExport, VerbatimCopiesAreWhatTheyClaim) {
    const fs::path dir = freshDir("verbatim");
    const fs::path out = dir / "out";
    fs::create_directories(out);
    std::ofstream(dir / "real.dds", std::ios::binary) << ddsFile("pixels");
    std::ofstream(dir / "real.pvr", std::ios::binary) << pvrFile();
    std::ofstream(dir / "text.dds") << "-----BEGIN PRIVATE KEY-----\nMIIEvQ\n";
    writeImage(dir / "png.pvr", 255);
    std::ofstream(dir / "short.dds", std::ios::binary) << ddsFile().substr(0, 100);
    std::ofstream(dir / "pvr.dds", std::ios::binary) << pvrFile();
    fs::permissions(dir / "real.pvr", fs::perms::owner_read | fs::perms::owner_write);
    const struct {
        const char* name;
        const char* copy;   // "" = not copied
        const char* reason; // part of the warning, "" = none
    } cases[] = {
        {"real.dds", "real.dds", ""},
        {"./real.dds", "real.dds", ""}, // the same file: the same copy
        {"real.pvr", "real.pvr", ""},
        {"text.dds", "", "its content is not a DDS image"},
        {"png.pvr", "", "its content is a PNG image, not PVR"},
        {"short.dds", "", "its content is not a DDS image"},
        {"pvr.dds", "", "its content is a PVR image, not DDS"},
    };
    Fixture f;
    for (const auto& c : cases) f.add(c.name, (dir / c.name).string());
    io::Diagnostics diagnostics;
    auto result = gpb::exportTexturesAsPng(f.model, (out / "m.material").string(), f.bundle, &diagnostics);
    ASSERT_EQ(result->files.size(), 2u);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const gpb::GpbMaterial& m = f.bundle.materials[i];
        EXPECT_EQ(m.texturePath, cases[i].copy);
        bool warned = false;
        for (const io::Diagnostic& d : diagnostics.entries)
            warned |= d.material == m.name && d.kind == io::kind::kTextureNotWritten &&
                      d.text.find(cases[i].reason) != std::string::npos;
        EXPECT_EQ(warned, *cases[i].reason != '\0');
    }
    EXPECT_EQ(diagnostics.entries.size(), 4u);
    EXPECT_EQ(contentOf(result->files[0]), ddsFile("pixels"));
    EXPECT_EQ(contentOf(result->files[1]), pvrFile());
    EXPECT_EQ(result->files[1].permissionsAtMost, 0600u);

    // The file checked is the file copied: one replaced in between fails the save.
    std::ofstream(dir / "real.dds", std::ios::binary | std::ios::trunc) << ddsFile("other pixels");
    EXPECT_NE(contentOf(result->files[0]).find("changed while it was copied"), std::string::npos);
}

// With the described names (textures kept where they are), a texture that the .material's name
// does not reach from its folder is reported once.
TEST(TextureExport, KeptTexturesNotBesideTheMaterial) {
    const fs::path dir = freshDir("keep");
    writeImage(dir / "model" / "robot.png", 255);
    writeImage(dir / "model" / "paint.bmp", 255);
    writeImage(dir / "out" / "here.png", 255);
    Fixture f;
    f.add("robot.png", (dir / "model" / "robot.png").string());
    f.add("robot.png", (dir / "model" / "robot.png").string());
    f.add("paint.bmp", (dir / "model" / "paint.bmp").string()); // told as a format the engine stops on
    f.add("gone.png", "");                                      // told as not found
    f.add("sub\\here.png", (dir / "out" / "here.png").string());
    io::Diagnostics diagnostics;
    gpb::reportTexturesNotBesideMaterial(f.model, f.bundle, (dir / "out" / "robot.material").string(),
                                         diagnostics);
    ASSERT_EQ(diagnostics.entries.size(), 1u);
    EXPECT_EQ(diagnostics.entries[0].kind, io::kind::kTextureNotBeside);
    EXPECT_EQ(diagnostics.entries[0].material, "m0");
    EXPECT_EQ(diagnostics.entries[0].text,
              "robot.png is not beside robot.material; the engine looks in the game's folder and beside the "
              ".material (--textures png writes it there)");
}

// Copies take names the user never typed, so they never replace a file beside the .material that
// the .material being replaced did not name: the user's own wood.png, a.png used by another
// material. They take the next free name, reported; copies written last time are replaced, so
// exporting again gives the same names. Two models of one batch share the run's plan.
TEST(TextureExport, CopiesNeverReplaceFilesTheMaterialDidNotName) {
    const fs::path dir = freshDir("collide");
    const fs::path out = dir / "out";
    writeImage(dir / "sub" / "wood.bmp", 255);
    writeImage(dir / "sub" / "a.bmp", 255);
    writeImage(dir / "other" / "wood.bmp", 128);
    fs::create_directories(out);
    std::ofstream(out / "wood.png") << "the user's own wood.png";
    writeImage(out / "a.png", 0); // a texture of the model itself, named as it is
    const std::string material = (out / "model.material").string();

    auto exportOnce = [&](io::FilePlan* plan, std::vector<std::string> sources, io::Diagnostics& d) {
        Fixture f;
        for (const std::string& s : sources) f.add(fs::path(s).filename().string(), (dir / s).string());
        gpb::TextureExportOptions options;
        options.plan = plan;
        options.owner = "m.mqo";
        auto result = gpb::exportTexturesAsPng(f.model, material, f.bundle, &d, options);
        std::vector<std::string> names;
        for (const gpb::GpbMaterial& m : f.bundle.materials) names.push_back(gpb::materialTexturePath(m));
        for (const io::FileToSave& file : result->files) std::ofstream(file.path) << file.bytes;
        return names;
    };
    // What the window's question lists before the save: the names the export will choose.
    {
        Fixture f;
        for (const char* s : {"sub/wood.bmp", "sub/a.bmp"})
            f.add(fs::path(s).filename().string(), (dir / s).string());
        EXPECT_EQ(gpb::plannedTextureCopies(f.model, material),
                  (std::vector<std::string>{(out / "wood_2.png").string(), (out / "a_2.png").string()}));
    }
    io::Diagnostics d;
    EXPECT_EQ(exportOnce(nullptr, {"sub/wood.bmp", "sub/a.bmp", "out/a.png"}, d),
              (std::vector<std::string>{"wood_2.png", "a_2.png", "a.png"}));
    EXPECT_EQ(slurp(out / "wood.png"), "the user's own wood.png");
    ASSERT_EQ(d.entries.size(), 2u);
    EXPECT_EQ(d.entries[0].kind, io::kind::kTextureCopyRenamed);
    EXPECT_EQ(d.entries[0].severity, io::Severity::info);
    EXPECT_EQ(d.entries[0].text,
              "texture " + (dir / "sub/wood.bmp").string() +
                  " written as wood_2.png: wood.png there is a file the .material did not name");

    // Saved with a .material naming the copies: the next export replaces them, and adds none.
    std::ofstream(material)
        << "material m0\n{\n    sampler u_diffuseTexture\n    {\n        path = wood_2.png\n"
           "    }\n}\nmaterial m1\n{\n    sampler u_diffuseTexture\n    {\n"
           "        path = a_2.png\n    }\n}\n";
    const std::string aTwo = slurp(out / "a_2.png");
    io::Diagnostics again;
    EXPECT_EQ(exportOnce(nullptr, {"sub/wood.bmp", "sub/a.bmp"}, again),
              (std::vector<std::string>{"wood_2.png", "a_2.png"}));
    EXPECT_EQ(slurp(out / "a_2.png"), aTwo);
    fs::remove(material);

    // Two models of one batch, different images of one base name: two files.
    io::FilePlan batch;
    io::Diagnostics one, two;
    const auto first = exportOnce(&batch, {"sub/wood.bmp"}, one);
    const auto second = exportOnce(&batch, {"other/wood.bmp"}, two);
    EXPECT_NE(first, second);
    EXPECT_EQ(slurp(out / "wood.png"), "the user's own wood.png");
}

TEST(TextureExport, TexturesTheEngineStopsOn) {
    const struct {
        const char* name;
        const char* kind; // "" = fine
    } cases[] = {
        {"wood.png", ""},
        {"tex/wood.PNG", ""},
        {"wood.dds", ""},
        {"wood.pvr", ""},
        {"", ""},
        {"wood.bmp", io::kind::kTextureFormat},
        {"wood.jpg", io::kind::kTextureFormat},
        {"wood", io::kind::kTextureFormat},
        {"D:\\art\\wood.png", io::kind::kTextureAbsolutePath},
        {"/home/a/wood.png", io::kind::kTextureAbsolutePath},
        {"D:\\art\\wood.tga", io::kind::kTextureFormat},
        {"tex/wood\x1b[31m.png", io::kind::kTextureNameUnusable},
        {"\x0cwood.dds", io::kind::kTextureNameUnusable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gpb::GpbBundle bundle;
        bundle.materials.resize(1);
        bundle.materials[0].name = "m";
        bundle.materials[0].textureName = c.name;
        io::Diagnostics diagnostics;
        gpb::reportTexturesTheEngineCannotLoad(bundle, diagnostics);
        if (*c.kind == '\0') {
            EXPECT_TRUE(diagnostics.empty());
        } else {
            ASSERT_EQ(diagnostics.entries.size(), 1u);
            EXPECT_EQ(diagnostics.entries[0].kind, c.kind);
            EXPECT_EQ(diagnostics.entries[0].material, "m");
        }
    }
}

} // namespace
