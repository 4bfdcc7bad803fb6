// What docs/architecture.md and README.md name is there: every repository path and source file
// they mention exists, and every function or type they quote in backticks is in src/.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

const fs::path kSource = VARNHOLT_SOURCE_DIR;

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The repository's folders a document's path may start with; other paths (install trees, the
// user's files, build outputs) are examples, not files of the repository.
bool inRepository(const std::string& path) {
    static const char* kFolders[] = {"src/",  "tests/", "scripts/", "assets/", "po/",
                                     "docs/", "cmake/", "bench/",   "fuzz/",   "samples/"};
    for (const char* folder : kFolders)
        if (path.rfind(folder, 0) == 0) return true;
    return path == "CMakeLists.txt" || path == "Makefile" || path == "README.md";
}

struct Tree {
    std::set<std::string> fileNames; // every file's name, for the names given without a folder
    std::string sources;             // src/ as one text, for the quoted identifiers
};

Tree readTree() {
    Tree tree;
    for (const char* folder : {"src", "tests", "bench", "fuzz", "scripts", "assets", "cmake", "po"})
        for (const auto& entry : fs::recursive_directory_iterator(kSource / folder))
            if (entry.is_regular_file()) tree.fileNames.insert(entry.path().filename().string());
    for (const auto& entry : fs::recursive_directory_iterator(kSource / "src"))
        if (entry.is_regular_file()) tree.sources += slurp(entry.path()) + "\n";
    // Headers made at configure time. Only their folder is read: the rest of the build tree holds
    // other tests' scratch folders, which come and go while this test runs.
    for (const auto& entry : fs::directory_iterator(fs::path(VARNHOLT_BINARY_DIR) / "generated"))
        if (entry.is_regular_file() && entry.path().extension() == ".h")
            tree.fileNames.insert(entry.path().filename().string());
    return tree;
}

bool hasWord(const std::string& text, const std::string& word) {
    auto identifier = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const size_t end = at + word.size();
        if ((at == 0 || !identifier(text[at - 1])) && (end == text.size() || !identifier(text[end])))
            return true;
    }
    return false;
}

TEST(Documents, EveryNamedFileAndFunctionExists) {
    const Tree tree = readTree();
    // A path or file name of the kinds the repository holds; patterns (`tests/<folder>/*_test.cpp`)
    // stand for many.
    const std::regex file(
        R"([A-Za-z0-9_./<>*-]+\.(cpp|h|in|txt|po|sh|py|supp|cmake|material|desktop|thumbnailer|xml|svg|1)\b)");
    // `ns::name` and `camelCaseName` in backticks: a function, type or field of the program.
    const std::regex qualified(R"(`(?:[a-z]+::)+([A-Za-z_][A-Za-z0-9_]*))");
    const std::regex camel(R"(`([a-z][a-z0-9]*[A-Z][A-Za-z0-9]*)`)");
    for (const char* document : {"docs/architecture.md", "README.md"}) {
        const std::string text = slurp(kSource / document);
        ASSERT_FALSE(text.empty()) << document;
        for (std::sregex_iterator m(text.begin(), text.end(), file), end; m != end; ++m) {
            const std::string name = m->str();
            if (name.find_first_of("<*") != std::string::npos) continue;
            if (name.find('/') != std::string::npos) {
                if (inRepository(name)) {
                    EXPECT_TRUE(fs::exists(kSource / name)) << document << " names " << name;
                }
            } else if (m->str(1) == "cpp" || m->str(1) == "h") {
                EXPECT_TRUE(tree.fileNames.count(name)) << document << " names " << name;
            }
        }
        for (const std::regex* words : {&qualified, &camel})
            for (std::sregex_iterator m(text.begin(), text.end(), *words), end; m != end; ++m)
                EXPECT_TRUE(hasWord(tree.sources, m->str(1))) << document << " quotes " << m->str(0);
    }
}

} // namespace
