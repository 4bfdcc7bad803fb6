// The window's message catalogues: the gettext files (.mo) that msgfmt makes from po/<lang>.po at
// build time, read into a table, and the choice of language from the environment. The window's
// own texts are written in Japanese in the code (app/ui_text.h): they are the message ids, which
// the Japanese catalogue holds as they are and the English one translates. Reasons that come from
// the converter core are English ids with a Japanese translation. Only the window uses this (the
// command line stays English), so it lives in the app rather than the core.
//
// Our own small reader rather than libintl: gettext() picks the language through setlocale, which
// needs the user's locale to be installed (en_US.UTF-8 often is not) and keeps global state.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace app {

struct MessageCatalogue {
    std::string language; // "ja" or "en"
    std::unordered_map<std::string, std::string> entries;
};

// The languages there are catalogues for; the first is the default.
inline constexpr const char* kCatalogueLanguages[] = {"ja", "en"};

// The language the environment asks for, as gettext reads it: the first entry of LANGUAGE (a
// colon list) that names one of ours; else the first of LC_ALL, LC_MESSAGES and LANG that is set
// decides: "en..." English, anything else (also "C", "C.UTF-8", "POSIX") Japanese. Empty values
// count as unset.
std::string chooseLanguage(const std::function<const char*(const char*)>& getenv);

// Reads a .mo file's bytes (either byte order); false with the reason when they are not one.
bool parseMoFile(std::string_view bytes, MessageCatalogue& out, std::string* reason = nullptr);

// Where the catalogue of `language` is for the executable in exeDir:
// locale/<language>/LC_MESSAGES/varnholt.mo under the data folder (io::dataFilePath).
std::string cataloguePath(const std::string& exeDir, const std::string& language);

// Loads the catalogue of `language`; an empty one (every text as written) when it cannot be read,
// with the reason.
MessageCatalogue loadCatalogue(const std::string& exeDir, const std::string& language,
                               std::string* reason = nullptr);

// The translation of msgid; msgid itself when the catalogue has none.
std::string tr(const MessageCatalogue& catalogue, std::string_view msgid);

// The translation of a format with "%s" in it, each "%s" in turn replaced by the next argument.
std::string trf(const MessageCatalogue& catalogue, std::string_view format,
                std::initializer_list<std::string_view> arguments);

// Replaces each "%s" of format, in order, by the next argument.
std::string fillIn(std::string_view format, std::initializer_list<std::string_view> arguments);

// A reason composed by the converter core in English ("cannot read member a.mqo: Read error"):
// the entry whose fixed parts match the whole text is used (the one with the most fixed text when
// several do), and each filled part is translated the same way. A text that matches nothing stays
// as it is.
std::string translateReason(const MessageCatalogue& catalogue, std::string_view text);

// Every translation in the catalogues of every language for the executable in exeDir: the texts
// the window can show, whose characters the font atlas must hold.
std::vector<std::string> catalogueTexts(const std::string& exeDir);

} // namespace app
