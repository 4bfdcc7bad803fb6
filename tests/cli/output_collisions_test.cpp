// Outputs that would destroy a file of the user's: the report or the picture named as an input,
// a link to one, a PNG copy over a file beside the .material, two models of one batch whose
// textures share a base name. Each is refused (or takes another name) and leaves every file that
// was there byte-identical.
#include "../support/run_program.h"

#include <gtest/gtest.h>
#include <map>
#include <stb_image_write.h>

namespace fs = std::filesystem;

namespace {

using testrun::slurp;

// A triangle whose one material uses the texture named tex.
std::string texturedDocument(const std::string& tex) {
    // tex goes in unchanged, so a caller's backslash arrives in the document as a path separator
    // in the Windows manner.
    return "Metasequoia Document\r\nFormat Text Ver 1.0\r\n\r\n"
           "Material 1 {\r\n\t\"skin\" col(1 1 1 1) dif(0.8) amb(0.6) emi(0) spc(0) power(5) tex(\"" +
           tex +
           "\")\r\n}\r\n"
           "Object \"tri\" {\r\n\tvertex 3 {\r\n\t\t0 0 0\r\n\t\t1 0 0\r\n\t\t0 1 0\r\n\t}\r\n"
           "\tface 1 {\r\n\t\t3 V(0 1 2) M(0) UV(0 0 1 0 0 1)\r\n\t}\r\n}\r\nEof\r\n";
}

void writeBmp(const fs::path& path, uint8_t red) {
    // Four pixels of three bytes: red, green, blue and grey, all at the strength given. Two calls
    // with different values therefore give pictures that differ, which the PNG test relies on.
    const uint8_t pixels[12] = {red, 0, 0, 0, red, 0, 0, 0, red, red, red, red};
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(stbi_write_bmp(path.c_str(), 2, 2, 3, pixels));
}

// Every file under dir (but the scratch folder) with its bytes, links as their target's name.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const std::string name = fs::relative(e.path(), dir).string();
        // The program's captured output lands in scratch and changes with every run, so it must
        // not count as a change. The test is on the start of the relative path and also covers
        // everything inside that folder.
        if (name.rfind("scratch", 0) == 0) continue;
        // Asked first, because is_regular_file follows links: link.json would be recorded with the
        // contents of m.mqo, and a link replaced by a copy of its target would go unnoticed.
        if (fs::is_symlink(e.symlink_status()))
            files[name] = "-> " + fs::read_symlink(e.path()).string();
        else if (e.is_regular_file())
            files[name] = slurp(e.path());
    }
    return files;
}

// A folder rebuilt from nothing with the same set of files each time: models, their textures,
// earlier outputs and links to models. Building a second one under the same name wipes the first.
struct Folder {
    fs::path dir;
    explicit Folder(const std::string& name)
        : dir(fs::path(VARNHOLT_BINARY_DIR) / "test-tmp" / ("collide-" + name)) {
        fs::remove_all(dir);
        fs::create_directories(dir / "scratch");
        std::ofstream(dir / "m.mqo", std::ios::binary) << texturedDocument("sub\\wood.bmp");
        std::ofstream(dir / "r.mqo", std::ios::binary) << texturedDocument("skin.png");
        writeBmp(dir / "sub" / "wood.bmp", 200);
        const uint8_t pixel[4] = {1, 2, 3, 255};
        EXPECT_TRUE(stbi_write_png((dir / "skin.png").c_str(), 1, 1, 4, pixel, 4));
        // Takes the name that a PNG copy of sub/wood.bmp would have beside the .material.
        std::ofstream(dir / "wood.png", std::ios::binary) << "the user's own wood.png";
        std::ofstream(dir / "broken.mqo", std::ios::binary) << texturedDocument("broken.bmp");
        std::ofstream(dir / "broken.bmp", std::ios::binary) << "no picture, but the user's file";
        // Outputs with known contents, so that a test can tell whether a run replaced them.
        std::ofstream(dir / "m.gpb", std::ios::binary) << "old bundle";
        std::ofstream(dir / "m.material", std::ios::binary) << "old material";
        std::ofstream(dir / "tpl.material", std::ios::binary) << "// template\r\n";
        // The target is relative, and so is looked up in the link's own folder.
        fs::create_symlink("m.mqo", dir / "link.json");
        fs::create_symlink("r.mqo", dir / "link.png");
    }
    testrun::Outcome cli(std::vector<std::string> args) const {
        args.insert(args.begin(), std::string(VARNHOLT_BINARY_DIR) + "/bin/varnholt-cli");
        testrun::Run run;
        run.argv = std::move(args);
        return testrun::run(run, dir / "scratch");
    }
    std::string at(const std::string& name) const { return (dir / name).string(); }
};

} // namespace

TEST(OutputCollisions, RefusedBeforeAnythingIsWritten) {
    // M/ in a message stands for the test's folder, whose full path is filled in before comparing.
    struct Case {
        std::vector<std::string> args; // file names are relative to the folder
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"convert", "m.mqo", "--report", "m.mqo"}, "the report M/m.mqo would replace the model M/m.mqo"},
        {{"convert", "m.mqo", "--report", "./sub/../m.mqo"}, "would replace the model"},
        {{"convert", "m.mqo", "--report", "link.json"},
         "the report M/link.json would replace the model M/m.mqo"},
        {{"convert", "m.mqo", "--report", "tpl.material", "--template", "tpl.material"},
         "the report M/tpl.material would replace the template M/tpl.material"},
        {{"convert", "m.mqo", "--report", "m.gpb"},
         "the report M/m.gpb would be the same file as the bundle M/m.gpb of M/m.mqo"},
        {{"convert", "m.mqo", "--report", "m.material"},
         "the report M/m.material would be the same file as the .material M/m.material of M/m.mqo"},
        {{"convert", "m.mqo", "--animations", "--report", "m.json"},
         "the report M/m.json would replace the animation description"},
        {{"convert", "m.mqo", "-o", "sub/wood.bmp", "--textures", "png"},
         "the bundle M/sub/wood.bmp would replace the texture "},
        {{"convert", "r.mqo", "--report", "skin.png"},
         "the report M/skin.png would replace a texture of M/r.mqo"},
        {{"render", "r.mqo", "-o", "r.mqo"}, "the picture M/r.mqo would replace the model M/r.mqo"},
        {{"render", "r.mqo", "-o", "link.png"}, "the picture M/link.png would replace the model M/r.mqo"},
        {{"render", "r.mqo", "-o", "skin.png"}, "would replace the texture"},
        {{"render", "broken.mqo", "-o", "broken.bmp"}, "the picture M/broken.bmp would replace the texture"},
    };
    for (const Case& c : cases) {
        // A new folder for each case, so that a file damaged by one cannot make a later one fail.
        Folder f("refused");
        std::vector<std::string> args;
        // Options, the two commands and the value png stay as they are; everything else becomes a
        // path in the folder. "./sub/../m.mqo" keeps its odd spelling behind the folder's name, so
        // the program has to see that it is the same file as m.mqo.
        for (const std::string& a : c.args)
            args.push_back(a[0] == '-' || a == "convert" || a == "render" || a == "png" ? a : f.at(a));
        const auto before = snapshot(f.dir);
        testrun::Outcome r = f.cli(args);
        std::string expected = c.message;
        for (size_t at; (at = expected.find("M/")) != std::string::npos;)
            expected.replace(at, 2, f.dir.string() + "/");
        // The fourth argument, which every case has, serves as a label: it is the output in
        // question.
        EXPECT_EQ(r.status, 1) << c.args[3] << r.err;
        EXPECT_NE(r.err.find(expected), std::string::npos) << r.err;
        // Comparing the whole maps also catches files that were added or removed, not just changed
        // ones.
        EXPECT_EQ(snapshot(f.dir), before) << r.err;
    }
}

// PNG copies, whose names nobody typed, go around files that are there.
TEST(OutputCollisions, PngCopiesTakeTheNextFreeName) {
    Folder f("png");
    // Both textures would be copied as wood.png, and that name already belongs to the user's file.
    // The two copies therefore have to avoid it and each other.
    std::ofstream(f.dir / "a.mqo", std::ios::binary) << texturedDocument("x\\wood.bmp");
    std::ofstream(f.dir / "b.mqo", std::ios::binary) << texturedDocument("y\\wood.bmp");
    writeBmp(f.dir / "x" / "wood.bmp", 10);
    writeBmp(f.dir / "y" / "wood.bmp", 250);
    // Once one after the other and once with two jobs, where both models may look for a free name
    // at the same moment.
    for (const char* jobs : {"1", "2"}) {
        for (const char* name : {"a", "b"}) {
            fs::remove(f.dir / (std::string(name) + ".material"));
            fs::remove(f.dir / (std::string(name) + ".gpb"));
        }
        // Without this the second round would start with the copies of the first, and would no
        // longer show how new names are chosen.
        for (const char* copy : {"wood_2.png", "wood_3.png"}) fs::remove(f.dir / copy);
        testrun::Outcome r =
            f.cli({"convert", f.at("a.mqo"), f.at("b.mqo"), "--textures", "png", "-j", jobs});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(slurp(f.dir / "wood.png"), "the user's own wood.png");
        EXPECT_NE(r.err.find("written as wood_"), std::string::npos) << r.err;
        // Each .material names its own copy, made from its own image.
        const std::string a = slurp(f.dir / "a.material"), b = slurp(f.dir / "b.material");
        // With two jobs either model may come first, so the test finds out which one got
        // wood_2.png and requires wood_3.png of the other.
        const bool aFirst = a.find("wood_2.png") != std::string::npos;
        EXPECT_NE((aFirst ? b : a).find("wood_3.png"), std::string::npos) << a << b;
        EXPECT_NE(slurp(f.dir / "wood_2.png"), slurp(f.dir / "wood_3.png"));
        // Converting again replaces the copies it wrote: no wood_4.png.
        r = f.cli({"convert", f.at("a.mqo"), f.at("b.mqo"), "--textures", "png", "-j", jobs});
        ASSERT_EQ(r.status, 0) << r.err;
        // The same text as before means that each model kept the copy it had, even if the jobs
        // finish in another order this time.
        EXPECT_EQ(slurp(f.dir / "a.material"), a);
        EXPECT_EQ(slurp(f.dir / "b.material"), b);
        EXPECT_FALSE(fs::exists(f.dir / "wood_4.png"));
    }
}

// --keep-material writes the bundle and leaves an existing .material (and its textures) alone.
TEST(OutputCollisions, KeepMaterialLeavesTheMaterialAlone) {
    Folder f("keep");
    testrun::Outcome r = f.cli({"convert", f.at("m.mqo"), "--keep-material", "--textures", "png"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(slurp(f.dir / "m.material"), "old material");
    // The bundle is still written anew; the option holds back only the .material and what belongs
    // to it.
    EXPECT_NE(slurp(f.dir / "m.gpb"), "old bundle");
    // wood.png is taken, so a copy would have appeared under this name. The kept .material would
    // not mention it.
    EXPECT_FALSE(fs::exists(f.dir / "wood_2.png"));
    EXPECT_NE(r.err.find(f.at("m.material") + ": kept as it is (--keep-material)"), std::string::npos)
        << r.err;
    // Without one there, it is written.
    fs::remove(f.dir / "m.material");
    // The same option with nothing to keep: it must not leave the new bundle without a .material.
    r = f.cli({"convert", f.at("m.mqo"), "--keep-material"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(f.dir / "m.material"));
}
