// Every real document of the corpus converts in every splitting mode, and the model invariants hold.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "convert/converted_model.h"
#include "model_invariants.h"
#include "mqo/mqo_file.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> corpusDocuments() {
    std::vector<std::string> files;
    for (const char* sub : {"mqo", "mqoz"}) {
        const fs::path dir = fs::path(VARNHOLT_CORPUS_DIR) / sub;
        if (!fs::is_directory(dir)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            const std::string ext = entry.path().extension().string();
            if (entry.is_regular_file() && (ext == ".mqo" || ext == ".mqoz"))
                files.push_back(entry.path().string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(ConvertCorpus, EveryDocumentConvertsInEveryMode) {
    const std::vector<std::string> files = corpusDocuments();
    if (files.empty()) GTEST_SKIP() << "no corpus at " << VARNHOLT_CORPUS_DIR;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        mqo::MqoDocument doc;
        const mqo::LoadResult loaded = mqo::loadMqoFile(file, doc);
        ASSERT_EQ(loaded.status, mqo::LoadStatus::ok) << loaded.reason;
        for (const int32_t mode : {0, 1, 2}) {
            SCOPED_TRACE(mode);
            convert::ConvertedModel model;
            ASSERT_TRUE(convert::convertDocument(
                model, 1.0, doc, convert::ConvertOptions{.splitMode = mode, .addFaceForDouble = true},
                convert::loadTexturePathOnly));
            ASSERT_EQ(model.parts.size(), doc.objects.size());
            ASSERT_EQ(model.materials.size(), doc.materials.size());
            expectInvariants(model);
        }
    }
}

// Real texture names: backslash paths climbing folders, CP932 names, an absolute Windows path,
// a leading blank, case differences.
TEST(ConvertCorpus, TexturesFoundAsWindowsWouldFindThem) {
    const fs::path corpus = fs::path(VARNHOLT_CORPUS_DIR) / "mqo";
    if (!fs::is_directory(corpus)) GTEST_SKIP() << "no corpus";
    struct Expectation {
        std::string document, textureName;
        bool found;
    };
    const std::vector<Expectation> table = {
        {"vastspace/mods/vastspace/models/containerhead.mqo", "..\\..\\..\\models\\bricks.bmp", true},
        {"mcheli/models/tanks/kv-2.mqo", "..\\..\\textures\\tanks\\kv-2.png", true},
        {"secondfps/Data/charamodel/prechar/char3/char3_exp.mqo",
         "\xE8\x82\x8C\xE7\x94\xA8\xE3\x83\x86\xE3\x82\xAF"
         "\xE3\x82\xB9\xE3\x83\x81\xE3\x83\xA3.bmp",
         true},
        // Trimmed as the engine trims the path: found as body.bmp.
        {"secondfps/Data/obje/night.mqo", " body.bmp", true},
        {"secondfps/Data/obje/night.mqo", "body.bmp", true},
        {"driving-sim/mqo/fto.mqo", "tire.png", true},
        {"dunsion/Models/Wall.mqo", "WallTex.jpg", true},
    };
    for (const Expectation& e : table) {
        mqo::MqoDocument doc;
        ASSERT_EQ(mqo::loadMqoFile((corpus / e.document).string(), doc).status, mqo::LoadStatus::ok)
            << e.document;
        convert::ConvertedModel model;
        convert::convertDocument(model, 1.0, doc, {}, convert::loadTexturePathOnly);
        bool seen = false;
        for (size_t m = 0; m < model.materials.size(); ++m) {
            if (model.materials[m].textureName != e.textureName) continue;
            seen = true;
            EXPECT_EQ(!model.textures[m]->path.empty(), e.found) << e.document << " " << e.textureName;
        }
        EXPECT_TRUE(seen) << e.document << " has no material with tex " << e.textureName;
    }
}

} // namespace
