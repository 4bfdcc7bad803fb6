/*
 * Loads documents from disk with mqo::loadMqoFile and checks whether the rig named by their
 * IncludeXml line comes along. The fixture gives each test a scratch folder, and its write and
 * writeZip put plain files or archives there and return the path to load. Its load helper reduces
 * a result to the bone count and the warning text, since a rig that can't be used leaves the load
 * itself at ok.
 */
#include "mqo/mqo_file.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

const std::string kDocument =
    "Metasequoia Document\nFormat Text Ver 1.1\nIncludeXml \"rig.mqx\"\n"
    "Object \"body\" {\n\tuid 3\n\tvertex 2 {\n\t\t0 0 0\n\t\t1 0 0\n\t}\n"
    "\tvertexattr {\n\t\tweit {\n\t\t\t1 0.5\n\t\t}\n\t\tuid {\n\t\t\t7\n\t\t\t4\n\t\t}\n\t}\n}\nEof\n";
// The weight names object 3 and vertex 7, which are the uid of the object in kDocument and the uid
// of its first vertex, not an index.
const std::string kRig =
    "<MetasequoiaDocument><Plugin.56A31D20.71F282AB><BoneSet2>"
    "<Bone id=\"1\" name=\"root\" pos=\"0,0,0\"><W obj=\"3\"><V v=\"7\" w=\"100\"/></W></Bone>"
    "</BoneSet2></Plugin.56A31D20.71F282AB></MetasequoiaDocument>";

class RigFile : public ::testing::Test {
  protected:
    // The process id keeps test processes that run at the same time from deleting each other's
    // files in TearDown.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("varnholt_rig_" + std::to_string(::getpid()));
    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string write(const std::string& name, const std::string& bytes) {
        std::string path = (dir / name).string();
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete when the path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string writeZip(const std::string& name,
                         const std::vector<std::pair<std::string, std::string>>& members) {
        std::string path = (dir / name).string();
        int err = 0;
        zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        // The last argument 0 tells libzip not to take ownership of the buffer. The bytes are read
        // when the archive is closed, so members must stay alive until then, hence the loop by
        // reference.
        for (const auto& [member, bytes] : members)
            zip_file_add(z, member.c_str(), zip_source_buffer(z, bytes.data(), bytes.size(), 0),
                         ZIP_FL_ENC_UTF_8);
        zip_close(z);
        return path;
    }
    // The rig's bone count and the rig-unreadable warning's text ("" when none).
    std::pair<size_t, std::string> load(const std::string& path) {
        mqo::MqoDocument doc;
        const mqo::LoadResult result = mqo::loadMqoFile(path, doc);
        EXPECT_EQ(result.status, mqo::LoadStatus::ok) << result.reason;
        std::string warning;
        for (const io::Diagnostic& d : result.diagnostics.entries)
            if (d.kind == io::kind::kRigUnreadable) warning = d.text;
        return {doc.rig.bones.size(), warning};
    }
};

TEST_F(RigFile, TheDocumentNamesItsCompanionAndTheVertexUids) {
    mqo::MqoDocument doc;
    ASSERT_EQ(mqo::loadMqoFile(write("a.mqo", kDocument), doc).status, mqo::LoadStatus::ok);
    EXPECT_EQ(doc.includeXml, "rig.mqx");
    ASSERT_EQ(doc.objects.size(), 1u);
    EXPECT_EQ(doc.objects[0].vertices.size(), 2u);
    // The uids stay in file order, one per vertex: vertex 0 has 7 and vertex 1 has 4.
    EXPECT_EQ(doc.objects[0].vertexUids, (std::vector<int32_t>{7, 4}));
    EXPECT_TRUE(doc.rig.bones.empty()); // the companion is not there
}

TEST_F(RigFile, IsReadBesideTheDocumentOrInsideItsArchive) {
    const std::string beside = write("a.mqo", kDocument);
    EXPECT_EQ(load(beside), std::make_pair(size_t(0), std::string())); // not there: no rig, nothing to tell
    write("rig.mqx", kRig);
    EXPECT_EQ(load(beside), std::make_pair(size_t(1), std::string()));

    // In an archive the member is matched by its file name, in any letter case or folder.
    EXPECT_EQ(load(writeZip("b.mqoz", {{"b.mqo", kDocument}, {"data/RIG.MQX", kRig}})),
              std::make_pair(size_t(1), std::string()));
    // The archive's own companion only, never one lying beside the archive.
    const auto without = load(writeZip("c.mqoz", {{"c.mqo", kDocument}}));
    EXPECT_EQ(without.first, 0u);
    EXPECT_NE(without.second.find("the archive holds no such file"), std::string::npos) << without.second;

    // Without an IncludeXml line nothing is looked for.
    EXPECT_EQ(load(write("d.mqo", "Metasequoia Document\nFormat Text Ver 1.1\nEof\n")),
              std::make_pair(size_t(0), std::string()));
}

TEST_F(RigFile, ADamagedCompanionOrANameLeadingElsewhereIsAWarning) {
    std::filesystem::create_directories(dir / "sub");
    // This companion exists and is well formed, so the refusal below is due to the folder in its
    // name and not to a missing file.
    write("sub/rig.mqx", kRig);
    // The name "sub" stays within the folder but is a directory, so it gets past the check of the
    // name and fails at the reading.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"IncludeXml \"sub/rig.mqx\"", "leads out of the document's folder"},
        {"IncludeXml \"..\"", "leads out of the document's folder"},
        {"IncludeXml \"sub\"", "not read"},
        {"IncludeXml \"broken.mqx\"", "not well-formed XML"},
    };
    write("broken.mqx", kRig.substr(0, kRig.size() / 2));
    for (const auto& [line, reason] : cases) {
        std::string text = kDocument;
        // 20 is the length of the replaced text: 10 for IncludeXml, 1 for the space and 9 for the
        // quoted name. It has to change along with kDocument.
        text.replace(text.find("IncludeXml \"rig.mqx\""), 20, line);
        const auto [bones, warning] = load(write("e.mqo", text));
        EXPECT_EQ(bones, 0u) << line;
        EXPECT_NE(warning.find(reason), std::string::npos) << line << ": " << warning;
    }
}

} // namespace
