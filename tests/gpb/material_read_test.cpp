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
    bundle.classicMaterials = true;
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

// A lit block gives its colour, its lights and its pass's defines back, the template's base
// values inherited.
TEST(MaterialRead, OurLitFilesGiveTheirLights) {
    std::string templateText;
    ASSERT_TRUE(readTemplate(std::string(VARNHOLT_SOURCE_DIR) + "/assets/lit.material", templateText));
    GpbBundle bundle;
    GpbMaterial textured;
    textured.name = "face";
    textured.textureName = "robot.png";
    textured.shading.base = {0.5, 0.25, 1, 0.5};
    textured.shading.ambient = {0.1, 0.2, 0.3};
    textured.shading.lights = {{{0, 0, 1}, {0.8, 0.8, 0.8}}};
    textured.shading.specular = true;
    textured.shading.specularExponent = 20;
    bundle.materials = {textured};
    std::vector<ReadMaterial> read = readMaterials(materialFileText(bundle, templateText));
    ASSERT_EQ(read.size(), 3u);
    const ReadMaterial& m = read[2];
    EXPECT_EQ(m.texturePath, "robot.png");
    EXPECT_EQ(m.defines, "DIRECTIONAL_LIGHT_COUNT 1;SPECULAR;MODULATE_COLOR");
    EXPECT_EQ(materialNumbers(m.values.at("u_modulateColor")), (std::vector<double>{0.5, 0.25, 1, 0.5}));
    EXPECT_EQ(materialNumbers(m.values.at("u_ambientColor")), (std::vector<double>{0.1, 0.2, 0.3}));
    EXPECT_EQ(materialNumbers(m.values.at("u_directionalLightDirection[0]")),
              (std::vector<double>{0, 0, -1}));
    EXPECT_EQ(materialNumbers(m.values.at("u_specularExponent")), (std::vector<double>{20}));
    EXPECT_EQ(m.values.at("u_worldViewProjectionMatrix"), "WORLD_VIEW_PROJECTION_MATRIX"); // from Textured
    EXPECT_TRUE(materialNumbers("WORLD_VIEW_MATRIX").empty());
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
