// What a model pack's textures can make the copies beside the .material be: a .dds that is a link
// to a private file, a file named many ways, a big file. Copies are what they claim, never more
// readable than their source, one per file, and streamed.
#include "../support/run_program.h"
#include "../support/scratch_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>

namespace fs = std::filesystem;

namespace {

using testrun::slurp;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true; // the sanitizer reserves far more address space than any limit
#else
constexpr bool kSanitized = false;
#endif

std::string documentWith(const std::vector<std::string>& textures) {
    std::string doc = "Metasequoia Document\r\nFormat Text Ver 1.0\r\n\r\nMaterial " +
                      std::to_string(textures.size()) + " {\r\n";
    for (size_t i = 0; i < textures.size(); ++i)
        doc += "\t\"m" + std::to_string(i) +
               "\" col(1 1 1 1) dif(0.8) amb(0.6) emi(0) spc(0) power(5) tex(\"" + textures[i] + "\")\r\n";
    doc += "}\r\nObject \"tri\" {\r\n\tvertex 3 {\r\n\t\t0 0 0\r\n\t\t1 0 0\r\n\t\t0 1 0\r\n\t}\r\n\tface " +
           std::to_string(textures.size()) + " {\r\n";
    for (size_t i = 0; i < textures.size(); ++i)
        doc += "\t\t3 V(0 1 2) M(" + std::to_string(i) + ") UV(0 0 1 0 0 1)\r\n";
    return doc + "\t}\r\n}\r\nEof\r\n";
}

std::string ddsHeader() {
    std::string header = "DDS " + std::string(124, '\0');
    header[4] = 124;
    return header;
}

unsigned modeOf(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? unsigned(st.st_mode & 0777) : 0u;
}

} // namespace

TEST(TextureCopies, APlantedPackCopiesOnlyWhatItClaims) {
    const fs::path dir = testscratch::freshFolder("cli-texture-copies");
    const fs::path pack = dir / "pack", out = dir / "out";
    fs::create_directories(pack / "tex");
    fs::create_directories(dir / "private");
    fs::create_directories(out);
    std::ofstream(dir / "private" / "id_key") << "-----BEGIN PRIVATE KEY-----\nMIIEvQ\n";
    ::chmod((dir / "private" / "id_key").c_str(), 0600);
    fs::create_symlink("../../private/id_key", pack / "tex" / "skin.dds");
    std::ofstream(dir / "private" / "shared.dds", std::ios::binary) << ddsHeader() << "pixels";
    ::chmod((dir / "private" / "shared.dds").c_str(), 0600);
    fs::create_symlink("../../private/shared.dds", pack / "tex" / "shared.dds");
    // A big texture under eight spellings: one copy, never whole in memory.
    constexpr uint64_t kBig = uint64_t(160) << 20;
    std::ofstream(pack / "big.dds", std::ios::binary) << ddsHeader();
    fs::resize_file(pack / "big.dds", kBig);
    const std::vector<std::string> textures = {
        "tex/skin.dds", "tex\\shared.dds", "big.dds",         "./big.dds", "tex/../big.dds",
        "BIG.DDS",      ".\\big.dds",      "tex//../big.dds", " big.dds",  "big.dds "};
    std::ofstream(pack / "model.mqo", std::ios::binary) << documentWith(textures);

    testrun::Run run;
    run.argv = {std::string(VARNHOLT_BINARY_DIR) + "/bin/varnholt-cli",
                "convert",
                (pack / "model.mqo").string(),
                "-o",
                (out / "model.gpb").string(),
                "--report",
                (dir / "report.json").string()};
    run.addressSpace = kSanitized ? 0 : uint64_t(1) << 30; // all the copies at once would pass it
    const testrun::Outcome r = testrun::run(run, dir);
    ASSERT_EQ(r.status, 0) << r.err;

    std::set<std::string> written;
    for (const auto& e : fs::directory_iterator(out)) written.insert(e.path().filename().string());
    EXPECT_EQ(written, (std::set<std::string>{"model.gpb", "model.material", "shared.dds", "big.dds"}));
    EXPECT_EQ(slurp(out / "shared.dds"), ddsHeader() + "pixels");
    EXPECT_EQ(modeOf(out / "shared.dds"), 0600u);
    EXPECT_EQ(fs::file_size(out / "big.dds"), kBig);
    const std::string material = slurp(out / "model.material");
    EXPECT_EQ(material.find("big_2.dds"), std::string::npos);
    EXPECT_NE(material.find("path = big.dds"), std::string::npos);

    // The links out of the pack are named, the key is not copied and says why.
    const std::string report = slurp(dir / "report.json");
    for (const std::string& part :
         {std::string("texture tex/skin.dds is a link to ") +
              fs::canonical(dir / "private" / "id_key").string() + ", outside the model's folder",
          std::string("texture tex\\\\shared.dds is a link to "),
          std::string("its content is not a DDS image")})
        EXPECT_NE(report.find(part), std::string::npos) << part << "\n" << report;
}
