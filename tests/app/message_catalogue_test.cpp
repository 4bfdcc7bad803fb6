// The window's message catalogues: the language the environment asks for, the .mo reader, and
// that every text the window can show has a translation in both catalogues.
#include "app/message_catalogue.h"
#include "app/ui_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;

const std::string kBin = std::string(VARNHOLT_BINARY_DIR) + "/bin/";

TEST(MessageCatalogue, LanguageComesFromTheFirstVariableSet) {
    struct Case {
        std::map<std::string, std::string> env;
        const char* language;
    } cases[] = {
        {{}, "ja"},
        {{{"LANG", "en_US.UTF-8"}}, "en"},
        {{{"LANG", "en"}}, "en"},
        {{{"LANG", "C.UTF-8"}}, "ja"},
        {{{"LANG", "C"}}, "ja"},
        {{{"LANG", "POSIX"}}, "ja"},
        {{{"LANG", "ja_JP.UTF-8"}}, "ja"},
        {{{"LANG", "de_DE.UTF-8"}}, "ja"}, // no German catalogue: the default
        {{{"LANG", "english"}}, "ja"},     // not a locale name of English
        {{{"LANGUAGE", "en:ja"}}, "en"},
        {{{"LANGUAGE", "de:en"}, {"LANG", "C.UTF-8"}}, "en"}, // the first of the list we have
        {{{"LANGUAGE", "ja:en"}, {"LANG", "en_US.UTF-8"}}, "ja"},
        {{{"LANGUAGE", "fr"}, {"LANG", "en_GB.UTF-8"}}, "en"}, // none of ours: the locale decides
        {{{"LANGUAGE", ""}, {"LANG", "en_US.UTF-8"}}, "en"},
        {{{"LC_ALL", "C.UTF-8"}, {"LANG", "en_US.UTF-8"}}, "ja"},
        {{{"LC_MESSAGES", "en_US.UTF-8"}, {"LANG", "ja_JP.UTF-8"}}, "en"},
        {{{"LC_ALL", ""}, {"LC_MESSAGES", "en_AU.UTF-8"}}, "en"}, // empty counts as unset
        {{{"LC_ALL", "en_US@euro"}}, "en"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& [k, v] : c.env) shown += k + "=" + v + " ";
        const std::string language = app::chooseLanguage([&c](const char* name) -> const char* {
            auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        });
        EXPECT_EQ(language, c.language) << shown;
    }
}

// A .mo file of the given entries (sorted by id, as msgfmt writes them), in either byte order.
std::string moFile(const std::map<std::string, std::string>& entries, bool bigEndian) {
    auto word = [bigEndian](std::string& out, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out += char(bigEndian ? (v >> (24 - 8 * i)) & 0xff : (v >> (8 * i)) & 0xff);
    };
    const uint32_t n = uint32_t(entries.size());
    const uint32_t originals = 28, translations = originals + 8 * n;
    uint32_t at = translations + 8 * n;
    std::string head, ids, texts, strings;
    for (const auto& [id, text] : entries) {
        word(ids, uint32_t(id.size()));
        word(ids, at);
        strings += id + '\0';
        at += uint32_t(id.size() + 1);
    }
    for (const auto& [id, text] : entries) {
        word(texts, uint32_t(text.size()));
        word(texts, at);
        strings += text + '\0';
        at += uint32_t(text.size() + 1);
    }
    word(head, 0x950412de);
    word(head, 0);
    word(head, n);
    word(head, originals);
    word(head, translations);
    word(head, 0);
    word(head, 0);
    return head + ids + texts + strings;
}

TEST(MessageCatalogue, ReadsMoFilesOfEitherByteOrderAndRefusesBrokenOnes) {
    const std::map<std::string, std::string> entries = {
        {"", "Content-Type: text/plain; charset=UTF-8\n"}, {"表示しました", "Shown"}, {"開く", "Open"}};
    for (bool big : {false, true}) {
        app::MessageCatalogue c;
        std::string reason;
        ASSERT_TRUE(app::parseMoFile(moFile(entries, big), c, &reason)) << reason;
        EXPECT_EQ(c.entries.size(), 2u); // the header is no text
        EXPECT_EQ(app::tr(c, "表示しました"), "Shown");
        EXPECT_EQ(app::tr(c, "失敗しました"), "失敗しました"); // none: as written
    }
    const std::string good = moFile(entries, false);
    std::string outside = good;
    outside[28 + 8 + 4] = char(0xff); // the first id's offset points past the end
    std::string hugeCount = good;
    hugeCount[8] = hugeCount[9] = hugeCount[10] = char(0x7f);
    const struct {
        std::string bytes;
        const char* what;
    } broken[] = {{"", "empty"},
                  {good.substr(0, 20), "cut short"},
                  {"not a catalogue at all, just some text", "wrong magic"},
                  {outside, "string outside the file"},
                  {hugeCount, "count larger than the file"},
                  {good.substr(0, good.size() - 10), "strings cut off"}};
    for (const auto& b : broken) {
        app::MessageCatalogue c;
        std::string reason;
        EXPECT_FALSE(app::parseMoFile(b.bytes, c, &reason)) << b.what;
        EXPECT_FALSE(reason.empty()) << b.what;
    }
}

TEST(MessageCatalogue, FillsFormatsAndTranslatesComposedReasons) {
    app::MessageCatalogue ja;
    ja.entries = {
        {"not a Metasequoia document (first line: %s)", "Metasequoiaのドキュメントではありません(1行目: %s)"},
        {"cannot read member %s: %s", "アーカイブ内の %s を読めません: %s"},
        {"No such file or directory", "ファイルまたはフォルダがありません"},
        {"%s: %s", "%s: %s"},
        {"ノード (%s)", "ノード (%s)"}};
    EXPECT_EQ(app::trf(ja, "ノード (%s)", {"3"}), "ノード (3)");
    EXPECT_EQ(app::fillIn("%s - %s", {"a"}), "a - "); // too few arguments: the rest empty
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"not a Metasequoia document (first line: hello)",
         "Metasequoiaのドキュメントではありません(1行目: hello)"},
        {"No such file or directory", "ファイルまたはフォルダがありません"},
        {"cannot read member a.mqo: No such file or directory",
         "アーカイブ内の a.mqo を読めません: ファイルまたはフォルダがありません"},
        {"robot.gpb: No such file or directory", "robot.gpb: ファイルまたはフォルダがありません"},
        {"something nobody wrote down", "something nobody wrote down"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(app::translateReason(ja, c.in), c.out) << c.in;
}

// The string literals of a C++ source, adjacent ones joined, comments and character literals
// skipped.
std::vector<std::string> stringLiterals(const std::string& src) {
    std::vector<std::string> out;
    bool joinNext = false;
    for (size_t i = 0; i < src.size();) {
        const char c = src[i];
        if (src.compare(i, 2, "//") == 0) {
            i = src.find('\n', i);
            if (i == std::string::npos) break;
        } else if (src.compare(i, 2, "/*") == 0) {
            i = src.find("*/", i + 2);
            if (i == std::string::npos) break;
            i += 2;
        } else if (c == '\'') {
            for (++i; i < src.size() && src[i] != '\''; ++i)
                if (src[i] == '\\') ++i;
            ++i;
            joinNext = false;
        } else if (c == '"') {
            std::string text;
            for (++i; i < src.size() && src[i] != '"'; ++i) {
                if (src[i] == '\\' && i + 1 < src.size()) {
                    ++i;
                    text += src[i] == 'n' ? '\n' : src[i];
                } else {
                    text += src[i];
                }
            }
            ++i;
            if (joinNext && !out.empty())
                out.back() += text;
            else
                out.push_back(text);
            joinNext = true;
        } else {
            if (!std::isspace(static_cast<unsigned char>(c))) joinNext = false;
            ++i;
        }
    }
    return out;
}

// Hiragana, katakana, CJK ideographs and full-width forms: a text written for the window.
bool hasJapanese(const std::string& s) {
    for (size_t i = 0; i + 2 < s.size(); ++i) {
        const unsigned char a = s[i], b = s[i + 1];
        if (a == 0xe3 && b >= 0x80) return true;                // U+3000-U+3FFF
        if (a >= 0xe4 && a <= 0xe9) return true;                // U+4000-U+9FFF
        if (a == 0xef && (b == 0xbc || b == 0xbd)) return true; // U+FF00-U+FF7F
    }
    return false;
}

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

size_t holes(const std::string& s) {
    size_t n = 0;
    for (size_t at = s.find("%s"); at != std::string::npos; at = s.find("%s", at + 2)) ++n;
    return n;
}

std::string poQuoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

// Every text the window can show is a message id of both catalogues, translated (not empty, with
// as many "%s" as its id). The ids are the table of app/ui_text.h and every string literal with
// Japanese in it anywhere in the window's code (src/app, src/platform) and the option table's
// captions (src/pipeline).
TEST(MessageCatalogue, EveryWindowTextIsInBothCatalogues) {
    std::map<std::string, std::string> ids; // id -> where it was found
    for (const char* text : app::kAllUiTexts) ids.emplace(text, "src/app/ui_text.h");
    for (const char* folder : {"src/app", "src/platform", "src/pipeline"})
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(VARNHOLT_SOURCE_DIR) / folder)) {
            const std::string ext = entry.path().extension().string();
            if (ext != ".cpp" && ext != ".h") continue;
            for (const std::string& literal : stringLiterals(readText(entry.path())))
                if (hasJapanese(literal))
                    ids.emplace(literal, fs::relative(entry.path(), VARNHOLT_SOURCE_DIR).string());
        }
    ASSERT_GT(ids.size(), 100u) << "the sources were not found";
    std::map<std::string, app::MessageCatalogue> catalogues;
    for (const char* language : app::kCatalogueLanguages) {
        std::string reason;
        catalogues[language] = app::loadCatalogue(kBin, language, &reason);
        ASSERT_TRUE(reason.empty()) << reason;
    }
    for (const auto& [id, where] : ids) {
        for (const auto& [language, catalogue] : catalogues) {
            auto it = catalogue.entries.find(id);
            const std::string suggestion =
                language == std::string("ja") && hasJapanese(id) ? id : "<translation>";
            if (it == catalogue.entries.end()) {
                ADD_FAILURE() << "the text " << poQuoted(id) << " (" << where << ") has no entry in po/"
                              << language << ".po: add\n\nmsgid " << poQuoted(id) << "\nmsgstr "
                              << poQuoted(suggestion)
                              << "\n\n(with \"#, no-c-format\" above it when it holds \"%s\") to po/"
                              << language << ".po";
                continue;
            }
            EXPECT_FALSE(it->second.empty())
                << "po/" << language << ".po: msgstr of " << poQuoted(id) << " is empty";
            EXPECT_EQ(holes(it->second), holes(id))
                << "po/" << language << ".po: msgstr of " << poQuoted(id) << " has another number of %s";
            // The window's own Japanese texts are shown as they are written.
            if (language == std::string("ja") && hasJapanese(id)) {
                EXPECT_EQ(it->second, id) << "po/ja.po changes the text " << poQuoted(id);
            }
        }
    }
}

// The system's reasons for the failures a file operation meets (in the C locale's words, as the
// core gives them) are shown in Japanese too.
TEST(MessageCatalogue, SystemReasonsHaveJapaneseWords) {
    const app::MessageCatalogue ja = app::loadCatalogue(kBin, "ja");
    const app::MessageCatalogue en = app::loadCatalogue(kBin, "en");
    locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    ASSERT_NE(c, locale_t(0));
    for (int e : {ENOENT, EACCES, EPERM,  EISDIR, ENOTDIR, ENOSPC, EROFS, ENAMETOOLONG, ELOOP,  EIO,
                  ENOMEM, EFBIG,  EDQUOT, EMFILE, EEXIST,  EINVAL, EBUSY, EXDEV,        ESTALE, ENXIO}) {
        const std::string text = strerror_l(e, c);
        const std::string shown = app::tr(ja, text);
        EXPECT_NE(shown, text) << "po/ja.po has no Japanese for the system's \"" << text << "\"";
        EXPECT_TRUE(hasJapanese(shown)) << text << " -> " << shown;
        EXPECT_EQ(app::tr(en, text), text);
    }
    freelocale(c);
}

} // namespace
