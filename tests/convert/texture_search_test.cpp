#include "convert/texture_search.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "convert/converted_model.h"

namespace fs = std::filesystem;

namespace {

class TextureSearch : public ::testing::Test {
  protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("varnholt_texture_search_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "models" / "Texture");
        fs::create_directories(root / "Texture");
        fs::create_directories(root / "Images" / "Sub");
        folder = (root / "models").string() + "/";
    }
    void TearDown() override { fs::remove_all(root); }
    void touch(const fs::path& p) { std::ofstream(p) << "x"; }

    fs::path root;
    std::string folder;
};

TEST_F(TextureSearch, SearchOrder) {
    EXPECT_EQ(convert::documentFolder(folder + "a.mqo"), folder);
    // Nothing exists: the last candidate, the parent's Texture folder.
    EXPECT_EQ(convert::resolveTexturePath(folder, "wood.png"), root.string() + "/Texture/wood.png");
    touch(root / "Texture" / "wood.png");
    EXPECT_EQ(convert::resolveTexturePath(folder, "wood.png"), root.string() + "/Texture/wood.png");
    touch(root / "models" / "Texture" / "wood.png");
    EXPECT_EQ(convert::resolveTexturePath(folder, "wood.png"), folder + "/Texture/wood.png");
    touch(root / "models" / "wood.png");
    EXPECT_EQ(convert::resolveTexturePath(folder, "wood.png"), folder + "/wood.png");
}

TEST_F(TextureSearch, BackslashesAndLetterCase) {
    touch(root / "Images" / "Sub" / "Body.BMP");
    EXPECT_EQ(convert::resolveTexturePath(folder, "..\\Images\\Sub\\Body.BMP"),
              folder + "/../Images/Sub/Body.BMP");
    EXPECT_EQ(convert::resolveTexturePath(folder, "..\\images\\sub\\body.bmp"),
              folder + "../Images/Sub/Body.BMP");
    touch(root / "Texture" / "Skin.png");
    EXPECT_EQ(convert::resolveTexturePath(folder, "skin.PNG"), root.string() + "/Texture/Skin.png");
    // Letter case is tried only after every exact candidate.
    touch(root / "models" / "Texture" / "skin.PNG");
    EXPECT_EQ(convert::resolveTexturePath(folder, "skin.PNG"), folder + "/Texture/skin.PNG");
}

// The engine trims the path it reads, so a name with blanks around it is looked for without them
// first, then as written; nothing found leaves the last candidate.
TEST_F(TextureSearch, TrimmedNameFirstThenAsWritten) {
    EXPECT_EQ(convert::resolveTexturePath(folder, " body.bmp"), root.string() + "/Texture/ body.bmp");
    touch(root / "models" / " body.bmp");
    EXPECT_EQ(convert::resolveTexturePath(folder, " body.bmp"), folder + "/ body.bmp");
    touch(root / "Texture" / "body.bmp");
    EXPECT_EQ(convert::resolveTexturePath(folder, " body.bmp"), root.string() + "/Texture/body.bmp");
    touch(root / "models" / "BODY.bmp");
    EXPECT_EQ(convert::resolveTexturePath(folder, "\tbody.bmp \r"), root.string() + "/Texture/body.bmp");
    EXPECT_EQ(convert::resolveTexturePath(folder, " Body.BMP"), folder + "BODY.bmp");
}

TEST_F(TextureSearch, DriveLetterFallsBackToTheFileName) {
    const std::string name = "C:\\Users\\someone\\tex\\Gate.png";
    EXPECT_EQ(convert::resolveTexturePath(folder, name), name);
    // The working folder plays no part: a "C:" folder there is not the drive.
    fs::create_directories(root / "C:" / "Users" / "someone" / "tex");
    touch(root / "C:" / "Users" / "someone" / "tex" / "Gate.png");
    const fs::path before = fs::current_path();
    fs::current_path(root);
    const std::string fromWorkingFolder = convert::resolveTexturePath(folder, name);
    fs::current_path(before);
    EXPECT_EQ(fromWorkingFolder, name);
    touch(root / "models" / "Texture" / "gate.png");
    EXPECT_EQ(convert::resolveTexturePath(folder, name), folder + "Texture/gate.png");
    touch(root / "models" / "Gate.png");
    EXPECT_EQ(convert::resolveTexturePath(folder, name), folder + "Gate.png");
}

// A pack made on another machine: the name's trailing folders are looked for around the model,
// nearest folder first, a few levels up at most, and never by the file name alone.
TEST_F(TextureSearch, AnotherMachinesPathIsFoundByItsTrailingFolders) {
    const fs::path pack = root / "pack" / "assets" / "minecraft";
    fs::create_directories(pack / "models" / "train");
    fs::create_directories(pack / "textures" / "train" / "322X00");
    touch(pack / "textures" / "train" / "322X00" / "Body.png");
    touch(root / "Lone.png"); // in an ancestor of the model folder
    const std::string modelFolder = (pack / "models" / "train").string() + "/";
    const std::string there = "C:\\Users\\A\\Desktop\\pack\\assets\\minecraft\\textures\\train\\322X00\\";
    const struct {
        std::string folder, name, found;
    } cases[] = {
        {modelFolder, there + "Body.png", (pack / "textures/train/322X00/Body.png").string()},
        {modelFolder, there + "body.PNG", (pack / "textures/train/322X00/Body.png").string()},
        // Too far up: the model's folder and four above it are searched, not the whole disk.
        {modelFolder + "a/b/c/d/", there + "Body.png", ""},
        // Only the file name in common: not this texture.
        {folder, "C:\\elsewhere\\Lone.png", ""},
    };
    for (const auto& c : cases) {
        if (c.folder != modelFolder && c.folder != folder) fs::create_directories(c.folder);
        const std::string path = convert::resolveTexturePath(c.folder, c.name);
        EXPECT_EQ(path, c.found.empty() ? c.name : c.found) << c.folder << " " << c.name;
        EXPECT_EQ(convert::foundByTrailingFolders(c.folder, c.name, path), !c.found.empty()) << c.name;
    }
    // The name itself or the file name beside the model is not a find by the trailing folders.
    touch(pack / "models" / "train" / "Body.png");
    EXPECT_EQ(convert::resolveTexturePath(modelFolder, there + "Body.png"), modelFolder + "Body.png");
    EXPECT_FALSE(convert::foundByTrailingFolders(modelFolder, there + "Body.png", modelFolder + "Body.png"));
}

TEST_F(TextureSearch, OneTexturePerMaterialThroughTheLoader) {
    touch(root / "models" / "wood.png");
    mqo::MqoDocument doc;
    doc.path = folder + "a.mqo";
    for (const char* tex : {"wood.png", "missing.png", "WOOD.png", ""}) {
        mqo::MqoMaterial m;
        m.tex = tex;
        doc.materials.push_back(m);
    }
    doc.materials.emplace_back(); // no tex at all
    std::vector<std::string> asked;
    const convert::TextureLoader loader = [&](const std::string& path) {
        asked.push_back(path);
        return convert::loadTexturePathOnly(path);
    };
    convert::ConvertedModel model;
    convert::convertDocument(model, 1.0, doc, {}, loader);
    ASSERT_EQ(model.textures.size(), 5u);
    EXPECT_EQ(model.textures[0]->path, folder + "/wood.png");
    EXPECT_EQ(model.textures[1]->path, "");
    EXPECT_EQ(model.textures[2]->path, folder + "wood.png"); // found ignoring case
    EXPECT_EQ(model.textures[4]->path, "");
    EXPECT_EQ(model.materials[2].textureName, "WOOD.png");
    EXPECT_EQ(asked.size(), 4u); // every tex name, found or not; none for the material without one

    // An image without pixels counts as not loaded.
    convert::convertDocument(model, 1.0, doc, {}, [](const std::string&) {
        return std::make_shared<const convert::TextureImage>();
    });
    for (const auto& t : model.textures) EXPECT_EQ(t->width, 32);
}

} // namespace

namespace {

// Only a link on the way out of the document's folder is named; the folder itself may be a link.
TEST_F(TextureSearch, LinksOutOfTheFolderAreNamed) {
    touch(root / "models" / "own.png");
    touch(root / "Images" / "outside.png");
    fs::create_symlink("own.png", root / "models" / "alias.png");
    fs::create_symlink("../Images/outside.png", root / "models" / "planted.png");
    fs::create_symlink("../Images/Sub", root / "models" / "linked");
    touch(root / "Images" / "Sub" / "deep.png");
    fs::create_symlink("models", root / "home");
    const std::string outside = fs::canonical(root / "Images" / "outside.png").string();
    const struct {
        std::string folder, path, named;
    } cases[] = {
        {folder, folder + "own.png", ""},
        {folder, folder + "alias.png", ""},
        {folder, folder + "planted.png", outside},
        {folder, folder + "linked/deep.png", fs::canonical(root / "Images" / "Sub" / "deep.png").string()},
        {folder, folder + "../Images/outside.png", ""}, // named outside, no link
        {folder, folder + "missing.png", ""},
        {(root / "home").string() + "/", (root / "home" / "own.png").string(), ""},
        {(root / "home").string() + "/", (root / "home" / "planted.png").string(), outside},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(convert::linkedOutsideFolder(c.folder, c.path), c.named);
    }
}

} // namespace
