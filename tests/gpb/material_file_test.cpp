/*
 * Checks the .material text written beside a bundle: the template's text, a line end, then one
 * block per material. With classicMaterials set a block has the fixed older form; otherwise its
 * uniforms and defines follow from the material's shading, lights and texture. The tests compare
 * whole texts or search for single lines, and cover the number formats, the reading of templates,
 * the output path and what happens to an existing file when the template is missing.
 */
#include "../support/scratch_folder.h"
#include "gpb/material_file.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include <cmath>

#include "gpb/number_format.h"

using namespace gpb;

namespace {

GpbMaterial red() {
    GpbMaterial m;
    m.name = "red";
    m.diffuse = {1, 0, 0, 1};
    m.ambient = {0.25, 0.25, 0.25, 1};
    m.specularExponent = 5;
    return m;
}

std::string slurp(const std::filesystem::path& p) {
    // Binary mode keeps "\r\n" as it stands in the file, which the comparisons rely on.
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::filesystem::path tempDir(const char* name) {
    std::filesystem::path dir = testscratch::freshFolder(name);
    return dir;
}

} // namespace

TEST(MaterialFile, ClassicColoredAndTexturedBlocks) {
    GpbBundle bundle;
    bundle.classicMaterials = true;
    bundle.materials.push_back(red());
    GpbMaterial wood = red();
    wood.name = "wood";
    wood.specularExponent = 50.5;
    wood.ambient = {0.8, 0.123456789, 0, 1};
    // The same texture with either kind of slash: the block keeps only what follows the last one,
    // so both give "path = wood.png" and the textured block is expected twice.
    wood.textureName = "tex\\wood.png";
    bundle.materials.push_back(wood);
    wood.textureName = "tex/wood.png";
    bundle.materials.push_back(wood);

    // A classic colour line has a blank before the alpha, and the ambient line has no alpha at
    // all.
    std::string colored = "material red: Colored {\r\n"
                          "\tu_specularExponent = 5\r\n"
                          "\tu_diffuseColor = 1,0,0, 1\r\n"
                          "\tu_ambientColor = 0.25,0.25,0.25\r\n"
                          "\ttechnique {\r\n"
                          "\t\tpass {\r\n"
                          "\t\t\tdefines = SPECULAR;MODULATE_ALPHA\r\n"
                          "\t\t}\r\n"
                          "\t}\r\n"
                          "}\r\n";
    // A textured block has no u_diffuseColor line, though the material still carries red's diffuse
    // colour. The ambient 0.123456789 is cut to six significant digits.
    std::string textured = "material wood: Textured {\r\n"
                           "\tu_specularExponent = 50.5\r\n"
                           "\tu_ambientColor = 0.8,0.123457,0\r\n"
                           "\tsampler u_diffuseTexture {\r\n"
                           "\t\tpath = wood.png\r\n"
                           "\t}\r\n"
                           "\ttechnique {\r\n"
                           "\t\tpass {\r\n"
                           "\t\t\tdefines = SPECULAR;MODULATE_ALPHA\r\n"
                           "\t\t}\r\n"
                           "\t}\r\n"
                           "}\r\n";
    EXPECT_EQ(materialFileText(bundle, "T"), "T\r\n" + colored + textured + textured);
    // The line end after the template is added even when the template is empty or already ends in
    // one, and the template's own "\n" is not converted.
    EXPECT_EQ(materialFileText(GpbBundle{}, ""), "\r\n");
    EXPECT_EQ(materialFileText(GpbBundle{}, "a\nb\n"), "a\nb\n\r\n");
}

TEST(MaterialFile, NumberForms) {
    struct Case {
        double value;
        const char* general;
        const char* plain;
        const char* shortDecimal;
    };
    // The general form is that of %g: six significant digits, with an exponent for very large or
    // small values. The plain form keeps those six digits but spells them out, so 1234567 becomes
    // 1234570. The short form rounds to five decimals instead, so it keeps 1234567 whole but turns
    // 0.000001 into 0, and a negative value that rounds away loses its sign.
    const Case cases[] = {
        {0.8, "0.8", "0.8", "0.8"},
        {1, "1", "1", "1"},
        {0, "0", "0", "0"},
        {0.123456789, "0.123457", "0.123457", "0.12346"},
        {0.00001, "1e-05", "0.00001", "0.00001"},
        {-0.000012345678, "-1.23457e-05", "-0.0000123457", "-0.00001"},
        {0.000001, "1e-06", "0.000001", "0"},
        {-0.000001, "-1e-06", "-0.000001", "0"},
        {1234567, "1.23457e+06", "1234570", "1234567"},
        {1e6, "1e+06", "1000000", "1000000"},
        {999999, "999999", "999999", "999999"},
        {999999.5, "1e+06", "1000000", "999999.5"}, // %g rounds up into exponent form
        {-999999.7, "-1e+06", "-1000000", "-999999.7"},
        {0.0001, "0.0001", "0.0001", "0.0001"},
        {50.5, "50.5", "50.5", "50.5"},
        {1e-300, "1e-300", "0", "0"},
    };
    // Values with no plain form are written as the engine's float would hold them.
    EXPECT_EQ(formatPlain(std::nan("")), "0");
    EXPECT_EQ(formatShortDecimal(-std::nan("")), "0");
    // Infinity becomes the largest float. The plain form gives it six digits and fills up with
    // zeros, while the short form writes every digit.
    EXPECT_EQ(formatPlain(-HUGE_VAL), "-340282000000000000000000000000000000000");
    EXPECT_EQ(formatShortDecimal(HUGE_VAL), "340282346638528859811704183484516925440");
    for (const Case& c : cases) {
        EXPECT_EQ(formatGeneral(c.value), c.general) << c.value;
        EXPECT_EQ(formatPlain(c.value), c.plain) << c.value;
        EXPECT_EQ(formatShortDecimal(c.value), c.shortDecimal) << c.value;
    }
    GpbBundle bundle;
    bundle.classicMaterials = true;
    GpbMaterial m = red();
    // The general form would write this red as 1e-05; the file has to hold it without an exponent.
    m.diffuse = {0.00001, 0, 0, 1};
    bundle.materials.push_back(m);
    EXPECT_NE(materialFileText(bundle, "").find("\tu_diffuseColor = 0.00001,0,0, 1\r\n"), std::string::npos);
}

TEST(MaterialFile, TemplateIsReadAsText) {
    std::filesystem::path dir = tempDir("material-template");
    // The NUL is streamed as a char of its own, because a string literal would end there. The
    // temporary stream is destroyed at the end of the statement, so the file is complete before it
    // is read.
    std::ofstream(dir / "t.material", std::ios::binary) << "\xEF\xBB\xBFone\r\ntwo" << '\0' << "hidden";
    std::string text;
    ASSERT_TRUE(readTemplate((dir / "t.material").string(), text));
    // The byte order mark is dropped, "\r\n" becomes "\n" and the text ends at the NUL.
    EXPECT_EQ(text, "one\ntwo");
    EXPECT_FALSE(readTemplate((dir / "missing").string(), text));
}

TEST(MaterialFile, MissingTemplateLeavesTheOldFile) {
    std::filesystem::path dir = tempDir("material-missing");
    std::ofstream(dir / "out.material") << "old";
    io::WriteResult r =
        writeMaterialFile(GpbBundle{}, (dir / "none").string(), (dir / "out.material").string());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.reason, "Not found template " + (dir / "none").string() + ": No such file or directory");
    // The failed write must not have emptied or removed the file that was already there.
    EXPECT_EQ(slurp(dir / "out.material"), "old");

    std::ofstream(dir / "t") << "T";
    EXPECT_TRUE(writeMaterialFile(GpbBundle{}, (dir / "t").string(), (dir / "out.material").string()).ok);
    EXPECT_EQ(slurp(dir / "out.material"), "T\r\n");
}

TEST(MaterialFile, PathBesideTheBundle) {
    EXPECT_EQ(materialPathFor("/a/b/robot.gpb"), "/a/b/robot.material");
    // Only a dot in the file name starts an extension. The one in the folder "/a.b" stays, and
    // ".material" is appended.
    EXPECT_EQ(materialPathFor("/a.b/robot"), "/a.b/robot.material");
    // Just the last extension is replaced, so "x.y" survives.
    EXPECT_EQ(materialPathFor("x.y.gpb"), "x.y.material");
}

// Both templates we ship define the base materials our blocks derive from.
TEST(MaterialFile, ShippedTemplatesDefineTheBaseMaterials) {
    for (const char* name : {kClassicTemplateName, kLitTemplateName}) {
        std::string text;
        ASSERT_TRUE(readTemplate(std::string(VARNHOLT_SOURCE_DIR) + "/assets/" + name, text)) << name;
        // Our blocks are written as "material red: Colored" or "material wood: Textured", so both
        // names have to come from the template in front of them.
        EXPECT_NE(text.find("material Colored"), std::string::npos) << name;
        EXPECT_NE(text.find("material Textured"), std::string::npos) << name;
        EXPECT_NE(text.find("u_diffuseTexture"), std::string::npos) << name;
    }
}

// Lit blocks name exactly the uniforms their pass compiles to: lights and ambient only when lit,
// the highlight's only with SPECULAR, the colour as u_modulateColor on a texture.
TEST(MaterialFile, LitBlocksNameWhatTheirPassUses) {
    struct Case {
        bool textured, lit, specular;
        size_t lights;
        const char* defines;
    };
    const Case cases[] = {
        {false, false, false, 1, "\t\t\tdefines = \r\n"},
        {true, false, false, 1, "\t\t\tdefines = MODULATE_COLOR\r\n"},
        {false, true, false, 1, "\t\t\tdefines = DIRECTIONAL_LIGHT_COUNT 1\r\n"},
        {false, true, true, 2, "\t\t\tdefines = DIRECTIONAL_LIGHT_COUNT 2;SPECULAR\r\n"},
        {true, true, true, 1, "\t\t\tdefines = DIRECTIONAL_LIGHT_COUNT 1;SPECULAR;MODULATE_COLOR\r\n"},
        {true, true, false, 0, "\t\t\tdefines = MODULATE_COLOR\r\n"}, // no light with a direction: unlit
    };
    for (const Case& c : cases) {
        GpbBundle bundle;
        // red() also sets an exponent of 5 and an ambient of 0.25. The shading below gets 20 and
        // 0.15, so the expected lines show that the block takes its values from the shading.
        GpbMaterial m = red();
        if (c.textured) m.textureName = "wood.png";
        m.shading.lit = c.lit;
        m.shading.specular = c.specular;
        m.shading.specularExponent = 20;
        m.shading.base = {1, 0.5, 0, 0.25};
        m.shading.ambient = {0.15, 0.15, 0.15};
        for (size_t i = 0; i < c.lights; ++i) m.shading.lights.push_back({{0, 0, 1}, {0.8, 0.8, 0.8}});
        bundle.materials.push_back(m);
        const std::string text = materialFileText(bundle, "");
        SCOPED_TRACE(text);
        // The lit flag alone is not enough: without a light the block must look unlit, as in the
        // last case, where neither the ambient line nor a light count may appear.
        const bool lit = c.lit && c.lights > 0;
        auto has = [&](const std::string& line) { return text.find(line) != std::string::npos; };
        EXPECT_TRUE(has(c.defines));
        EXPECT_EQ(has("u_ambientColor = 0.15,0.15,0.15\r\n"), lit);
        EXPECT_EQ(has("u_inverseTransposeWorldViewMatrix"), lit);
        // The light's direction (0,0,1) is written with its z negated.
        EXPECT_EQ(has("u_directionalLightDirection[0] = 0,0,-1\r\n"), lit);
        // Lights are numbered from 0, so index 1 appears only in the case with two.
        EXPECT_EQ(has("u_directionalLightColor[1]"), lit && c.lights > 1);
        EXPECT_EQ(has("u_specularExponent = 20\r\n"), lit && c.specular);
        EXPECT_EQ(has("u_cameraPosition = CAMERA_VIEW_POSITION\r\n"), lit && c.specular);
        // The base colour goes under exactly one of two names, depending on the texture. Its alpha
        // follows without the blank of the classic form.
        EXPECT_EQ(has("u_modulateColor = 1,0.5,0,0.25\r\n"), c.textured);
        EXPECT_EQ(has("u_diffuseColor = 1,0.5,0,0.25\r\n"), !c.textured);
        EXPECT_FALSE(has("MODULATE_ALPHA"));
    }
}
