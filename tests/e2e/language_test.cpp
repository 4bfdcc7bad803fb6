// The window in the language the environment asks for: English under LANG=en_US.UTF-8, Japanese
// under C.UTF-8, every text from the catalogues, the system's reasons included.
#include "e2e_support.h"

#include "app/ui_text.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

const std::string kSample = std::string(VARNHOLT_SOURCE_DIR) + "/samples/robot.mqo";

// One run of the suite. The strings are held as literals, not taken from the app's catalogues, so
// a wrong or missing catalogue entry makes a comparison fail instead of matching itself.
struct LanguageCase {
    const char* lang;     // LANG; LANGUAGE, LC_ALL and LC_MESSAGES unset
    const char* name;     // in the screenshots' names
    const char* settings; // the main panel's title
    // The first three are compared with whole message texts or reasons, so they must match to the
    // character. outlineNodes and readStopped are only the start of an outline label; whatever
    // follows them, such as a count, is not checked.
    const char *openFailed, *noSuchFile, *notADocument, *outlineNodes, *readStopped;
};

const LanguageCase kCases[] = {
    {"en_US.UTF-8", "en", "Settings", "Could not open", "No such file or directory",
     "not a Metasequoia document (first line: hello)", "Nodes (", "read stopped: "},
    {"C.UTF-8", "ja", "設定", "オープンに失敗しました", "ファイルまたはフォルダがありません",
     "Metasequoiaのドキュメントではありません(1行目: hello)", "ノード (", "読み込みが止まりました: "},
};

// GoogleTest finds this by argument-dependent lookup and prints "en" or "ja" for a parameter;
// without it the struct would appear as a dump of its bytes.
void PrintTo(const LanguageCase& c, std::ostream* os) {
    *os << c.name;
}

// Runs the app once per entry of kCases. The environment is changed before the base SetUp, so the
// app starts under the chosen LANG, and it is put back only after the base TearDown.
class Language : public e2e::AppTest, public ::testing::WithParamInterface<LanguageCase> {
  protected:
    void SetUp() override {
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* v = std::getenv(name);
            // Copied into a string before unsetenv, because the pointer from getenv need not stay
            // valid once the environment changes. nullopt records that the variable was not set,
            // which differs from set but empty.
            saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
            unsetenv(name);
        }
        setenv("LANG", GetParam().lang, 1);
        language = ""; // from the environment
        tmp = testscratch::freshFolder(std::string("language_") + GetParam().name);
        e2e::AppTest::SetUp();
        // Set after the base SetUp, which comes first because app is used here. Every save in this
        // test goes to robot.gpb in the scratch folder.
        app->dialogs.saveFile = [this](const std::string&, const std::vector<platform::FileFilter>&) {
            return std::optional<std::string>((tmp / "robot.gpb").string());
        };
        app->dialogs.confirmReplace = {};
    }
    void TearDown() override {
        e2e::AppTest::TearDown();
        // The environment belongs to the whole process, so tests that run later would otherwise
        // inherit this LANG.
        for (const auto& [name, value] : saved)
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    fs::path tmp;
};

TEST_P(Language, EveryTextInTheChosenLanguage) {
    const LanguageCase& c = GetParam();
    EXPECT_EQ(app->language, c.name);
    runUntilMainActive();
    EXPECT_EQ(panel(0).title, c.settings);
    for (const char* button : {"bt_open1", "bt_open2"}) clickWidget(0, button); // input, preview panels
    drop({kSample});
    settle();
    ASSERT_TRUE(data().model);
    // Two failures: a file that is not there (the system's reason) and one that is no document.
    std::ofstream(tmp / "notes.mqo") << "hello\n";
    // The order of the two paths matters: the missing file must give history[1] and notes.mqo
    // history[2], after the entry of the sample opened above.
    drop({(tmp / "missing.mqo").string(), (tmp / "notes.mqo").string()});
    settle();
    const auto& history = data().outcomes.history;
    ASSERT_GE(history.size(), 3u);
    EXPECT_EQ(history[1].text, c.openFailed);
    EXPECT_EQ(history[1].detail, c.noSuchFile);
    EXPECT_EQ(history[2].detail, c.notADocument);
    EXPECT_NE(data().outcomes.strip.text.find(c.notADocument), std::string::npos)
        << data().outcomes.strip.text;
    shot(std::string("language_") + c.name + "_model_and_errors");

    // A bundle cut short: its outline's labels and the reason the reading stopped.
    clickWidget(0, "bt_make");
    ASSERT_TRUE(fs::exists(tmp / "robot.gpb"));
    const auto size = fs::file_size(tmp / "robot.gpb");
    fs::copy_file(tmp / "robot.gpb", tmp / "cut.gpb");
    // Only the copy is cut. Half the size rounds down, so 1001 bytes would leave 500.
    fs::resize_file(tmp / "cut.gpb", size / 2);
    drop({(tmp / "cut.gpb").string()});
    settle();
    ASSERT_TRUE(data().viewer.scene);
    const auto& rows = data().viewer.outline.items;
    ASSERT_FALSE(rows.empty());
    // rfind with position 0 can match only at the very start, so this means "begins with". The
    // stop reason is expected as the first row, ahead of the nodes that were still read.
    EXPECT_EQ(rows[0].label.rfind(c.readStopped, 0), 0u) << rows[0].label;
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[1].label.rfind(c.outlineNodes, 0), 0u) << rows[1].label;
    shot(std::string("language_") + c.name + "_cut_bundle");
}

INSTANTIATE_TEST_SUITE_P(EnglishAndJapanese, Language, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LanguageCase>& test) {
                             // Becomes the end of the test's name, so it has to be unique and made
                             // of letters, digits or underscores.
                             return std::string(test.param.name);
                         });

} // namespace
