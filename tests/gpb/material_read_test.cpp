#include "gpb/material_read.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <filesystem>
#include <fstream>

#include "gpb/material_file.h"

using namespace gpb;
namespace fs = std::filesystem;

TEST(MaterialRead, OurOwnFilesGiveColoursAndTextures) {
    std::string templateText;
    ASSERT_TRUE(readTemplate(std::string(VARNHOLT_SOURCE_DIR) + "/assets/template.material", templateText));
    GpbBundle bundle;
    GpbMaterial plain;
    plain.name = "red paint";
    plain.diffuse = {0.8, 0.1, 0.2, 0.5};
    GpbMaterial textured;
    textured.name = "face";
    textured.textureName = "C:\\models\\robot.png";
    bundle.materials = {plain, textured};
    std::vector<ReadMaterial> read = readMaterials(materialFileText(bundle, templateText));
    ASSERT_EQ(read.size(), 4u); // Colored and Textured of the template, then ours
    EXPECT_EQ(read[2].name, "red paint");
    ASSERT_TRUE(read[2].diffuseColor.has_value());
    EXPECT_EQ(*read[2].diffuseColor, (std::array<double, 4>{0.8, 0.1, 0.2, 0.5}));
    EXPECT_EQ(read[3].name, "face");
    EXPECT_EQ(read[3].texturePath, "robot.png");
}

TEST(MaterialRead, ParentsCommentsAndBraceStyles) {
    const char* text = "// header\n"
                       "material base { u_diffuseColor = 0.5, 0.5, 0.5, 1\n"
                       "  sampler u_diffuseTexture { path = res/a.png }\n"
                       "}\n"
                       "/* a block\n comment */\n"
                       "material child : base\n"
                       "{\n"
                       "    technique { pass { u_diffuseColor = 9, 9, 9, 9 } }\n"
                       "}\n"
                       "material other: child\n{\n u_diffuseColor = 1, 0, 0\n sampler u_normalmapTexture\n "
                       "{\n path = n.png\n }\n}\n";
    std::vector<ReadMaterial> read = readMaterials(text);
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[1].name, "child");
    EXPECT_EQ(*read[1].diffuseColor, (std::array<double, 4>{0.5, 0.5, 0.5, 1}));
    EXPECT_EQ(read[1].texturePath, "res/a.png");
    EXPECT_EQ(read[2].name, "other");
    EXPECT_EQ(*read[2].diffuseColor, (std::array<double, 4>{1, 0, 0, 1}));
    EXPECT_EQ(read[2].texturePath, "res/a.png");
    // Unbalanced and odd text reads without harm.
    EXPECT_TRUE(readMaterials("}}} material { = \n{{{").size() <= 1u);
}

// A block with no name ("material {", "material : base {") names nothing a bundle can ask for:
// it is left out, also as a parent, and a named block after it is read as ever. The inputs are
// the kinds the fuzz target found.
TEST(MaterialRead, BlocksWithoutANameAreLeftOut) {
    const struct {
        const char* text;
        std::vector<std::string> names;
    } cases[] = {
        {"}}} material { = \n{{{", {}},
        {"material {\n u_diffuseColor = 1, 0, 0\n}\nmaterial a : \n{\n}\n", {"a"}},
        {"material : a {\n}\nmaterial\n{\n}\nmaterial b { }\n", {"b"}},
        {"material\t{ material c { } }\nmaterial d:{}", {"d"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> names;
        for (const ReadMaterial& m : readMaterials(c.text)) names.push_back(m.name);
        EXPECT_EQ(names, c.names) << c.text;
    }
}

TEST(MaterialRead, TexturesAreFoundFromTheWorkingFolderThenBesideTheMaterial) {
    fs::path dir = fs::path(VARNHOLT_BINARY_DIR) / "test-tmp" / "material_read";
    fs::remove_all(dir);
    fs::create_directories(dir / "res");
    std::ofstream(dir / "res" / "t.png") << "x";
    std::string material = (dir / "m.material").string();
    EXPECT_EQ(findMaterialTexture("res/t.png", material), (dir / "res" / "t.png").string());
    EXPECT_EQ(findMaterialTexture("res/none.png", material), "");
    EXPECT_EQ(findMaterialTexture("", material), "");
    fs::path cwd = fs::current_path();
    fs::current_path(dir);
    EXPECT_EQ(findMaterialTexture("res/t.png", "/elsewhere/m.material"), "res/t.png");
    fs::current_path(cwd);
}
