// The file types: the desktop's files in assets/ declare exactly the formats of the table, and a
// file is read by its extension's reader or, with an extension no format names, by its content.
#include "pipeline/model_formats.h"

#include "../support/scratch_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace {

// A file that can't be opened gives an empty text, which then shows up as a failed comparison in
// the test.
std::string assetText(const std::string& name) {
    std::ifstream in(std::string(VARNHOLT_SOURCE_DIR) + "/assets/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The ';'-separated values of a desktop-entry key ("MimeType=a;b;").
std::set<std::string> entryList(const std::string& text, const std::string& key) {
    std::set<std::string> values;
    std::smatch line;
    // The key has to stand at the start of a line, so it isn't found as the tail of a longer key.
    // Group 2 is the value up to the line's end, and a missing key gives an empty set.
    if (!std::regex_search(text, line, std::regex("(^|\n)" + key + "=([^\n]*)"))) return values;
    std::stringstream list(line[2].str());
    for (std::string value; std::getline(list, value, ';');)
        if (!value.empty()) values.insert(value);
    return values;
}

// Being a set, the result holds a MIME type once even if several formats share it, and comparisons
// don't depend on the order of the table.
std::set<std::string> mimeTypes(bool modelsOnly) {
    std::set<std::string> types;
    for (const pipeline::FileFormat& format : pipeline::fileFormats())
        if (!modelsOnly || format.role == pipeline::FileRole::model) types.insert(format.mimeType);
    return types;
}

} // namespace

TEST(ModelFormats, TheDesktopFilesDeclareEveryFormatAndNoOther) {
    EXPECT_EQ(entryList(assetText("varnholt.desktop"), "MimeType"), mimeTypes(false));
    // Thumbnails are drawn of models, not of bundles.
    EXPECT_EQ(entryList(assetText("varnholt.thumbnailer"), "MimeType"), mimeTypes(true));

    const std::string metainfo = assetText("org.varnholt.Varnholt.metainfo.xml");
    std::set<std::string> provided;
    // The regex is a named object because the iterators keep a pointer to it while they run.
    const std::regex mediatype("<mediatype>([^<]*)</mediatype>");
    for (auto it = std::sregex_iterator(metainfo.begin(), metainfo.end(), mediatype);
         it != std::sregex_iterator(); ++it)
        provided.insert((*it)[1].str());
    EXPECT_EQ(provided, mimeTypes(false));

    // Each MIME type is declared with its extension's pattern.
    const std::string mime = assetText("varnholt-mime.xml");
    std::map<std::string, std::string> declared; // type -> its block
    // [^] matches line breaks too, which a dot would not, and the lazy *? ends the block at the
    // first closing tag instead of the last one in the file.
    const std::regex block("<mime-type type=\"([^\"]*)\">([^]*?)</mime-type>");
    for (auto it = std::sregex_iterator(mime.begin(), mime.end(), block); it != std::sregex_iterator(); ++it)
        declared[(*it)[1].str()] = (*it)[2].str();
    // Equal counts here, together with the lookup of each format below, rule out a declared type
    // that the table lacks.
    EXPECT_EQ(declared.size(), mimeTypes(false).size());
    for (const pipeline::FileFormat& format : pipeline::fileFormats()) {
        // This has to come before the use of declared[...], which would insert an empty block for
        // a missing type.
        ASSERT_TRUE(declared.count(format.mimeType)) << format.mimeType << " is not in varnholt-mime.xml";
        // The pattern is searched with its closing quote, so "*.mqoz" does not pass for "*.mqo".
        EXPECT_NE(
            declared[format.mimeType].find(std::string("<glob pattern=\"*.") + format.extension + "\"/>"),
            std::string::npos)
            << format.mimeType;
    }
}

TEST(ModelFormats, AFileIsReadByItsExtensionOrItsContent) {
    // The letter case of the extension doesn't matter, but a bare "gpb" is a name without an
    // extension.
    EXPECT_TRUE(pipeline::isBundlePath("dir/robot.GPB"));
    EXPECT_FALSE(pipeline::isBundlePath("robot.mqo"));
    EXPECT_FALSE(pipeline::isBundlePath("gpb"));
    EXPECT_EQ(pipeline::modelExtensionList(), ".mqo, .mqoz");

    const std::filesystem::path dir = testscratch::freshFolderForThisTest("model-formats");
    const std::string text =
        "Metasequoia Document\r\nFormat Text Ver 1.0\r\n"
        "Object \"box\" {\r\n\tvertex 3 {\r\n\t\t0 0 0\r\n\t\t1 0 0\r\n\t\t0 1 0\r\n\t}\r\n"
        "\tface 1 {\r\n\t\t3 V(0 1 2)\r\n\t}\r\n}\r\nEof\r\n";
    // The first name has a known extension in capitals. The second has one that no format names,
    // so the reader has to go by the content, which is the same in both.
    for (const char* name : {"box.MQO", "box.txt"}) {
        std::ofstream(dir / name, std::ios::binary) << text;
        mqo::MqoDocument document;
        const mqo::LoadResult loaded = pipeline::readModelFile((dir / name).string(), document);
        EXPECT_EQ(loaded.status, mqo::LoadStatus::ok) << name << ": " << loaded.reason;
        // The fatal check keeps objects[0] below from being read in an empty list.
        ASSERT_EQ(document.objects.size(), 1u) << name;
        EXPECT_EQ(document.objects[0].faces.size(), 1u) << name;
    }
}
