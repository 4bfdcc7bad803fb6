/*
 * Chooses a language from the environment, reads its compiled gettext catalogue into a map and
 * looks texts up there. A text without a usable translation comes back unchanged, so a catalogue
 * that failed to load still gives readable output. Formats are translated before their arguments
 * are filled in (trf), while translateReason works backwards from a finished sentence: it finds
 * the format that fits, recovers the arguments and fills them into the translated format.
 */
#include "app/message_catalogue.h"

#include "io/data_files.h"
#include "io/file_read.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace app {

namespace {

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// "en", "en_GB.UTF-8", "en@quot" ask for English; "ja..." for Japanese; anything else nothing.
const char* languageOf(std::string_view locale) {
    for (const char* language : kCatalogueLanguages) {
        const size_t n = std::strlen(language);
        // The character after the code must end it, so "eng" is not taken for "en". The size test
        // comes first and keeps locale[n] inside the view.
        if (startsWith(locale, language) &&
            (locale.size() == n || locale[n] == '_' || locale[n] == '.' || locale[n] == '@'))
            return language;
    }
    return nullptr;
}

uint32_t readWord(std::string_view bytes, size_t at, bool swap) {
    uint32_t v = 0;
    // Copied because a word in the file may lie at an unaligned offset. The caller must have
    // checked that four bytes exist at that position.
    std::memcpy(&v, bytes.data() + at, 4);
    return swap ? __builtin_bswap32(v) : v;
}

// Splits a format at its "%s" markers.
std::vector<std::string_view> fixedParts(std::string_view format) {
    std::vector<std::string_view> parts;
    size_t from = 0;
    for (size_t at = format.find("%s"); at != std::string_view::npos; at = format.find("%s", from)) {
        parts.push_back(format.substr(from, at - from));
        from = at + 2;
    }
    // The tail is added even when empty, so n markers give n + 1 parts and front() and back() are
    // valid: "%s: %s" gives "", ": " and "".
    parts.push_back(format.substr(from));
    return parts;
}

// Matches text against the fixed parts; the filled parts go to holes. The last hole takes the
// longest text, the others the shortest.
bool matchParts(const std::vector<std::string_view>& parts, std::string_view text,
                std::vector<std::string_view>& holes) {
    holes.clear();
    if (!startsWith(text, parts.front())) return false;
    if (parts.size() == 1) return text.size() == parts.front().size();
    const std::string_view last = parts.back();
    // The size test stops the first and last part from sharing characters: "ab%sba" must not match
    // "aba".
    if (text.size() < parts.front().size() + last.size() || text.substr(text.size() - last.size()) != last)
        return false;
    std::string_view rest =
        text.substr(parts.front().size(), text.size() - parts.front().size() - last.size());
    // Each middle part is taken at its first occurrence, so "%s: %s" splits "a: b: c" into "a" and
    // "b: c". An empty middle part, from two adjacent markers, gives no place to split and is
    // refused. The holes are views into text and live only as long as it does.
    for (size_t i = 1; i + 1 < parts.size(); ++i) {
        const size_t at = rest.find(parts[i]);
        if (at == std::string_view::npos || parts[i].empty()) return false;
        holes.push_back(rest.substr(0, at));
        rest.remove_prefix(at + parts[i].size());
    }
    holes.push_back(rest);
    return true;
}

} // namespace

std::string chooseLanguage(const std::function<const char*(const char*)>& getenv) {
    // The first entry with a catalogue wins, so "de:ja" gives Japanese. If no entry fits, the
    // locale variables below are asked.
    if (const char* list = getenv("LANGUAGE"); list && *list) {
        std::string_view rest = list;
        while (!rest.empty()) {
            const size_t colon = rest.find(':');
            if (const char* language = languageOf(rest.substr(0, colon))) return language;
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        }
    }
    // The first variable that is set and not empty decides alone. LC_ALL=de_DE gives the default
    // language even when LANG names a supported one.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = getenv(name);
        if (!value || !*value) continue;
        const char* language = languageOf(value);
        return language ? language : kCatalogueLanguages[0];
    }
    return kCatalogueLanguages[0];
}

bool parseMoFile(std::string_view bytes, MessageCatalogue& out, std::string* reason) {
    auto fail = [reason](const char* why) {
        if (reason) *reason = why;
        return false;
    };
    if (bytes.size() < 28) return fail("too short for a message catalogue");
    uint32_t magic = 0;
    std::memcpy(&magic, bytes.data(), 4);
    // The magic number read in reverse means the file was written in the other byte order, so each
    // later word is swapped.
    const bool swap = magic == 0xde120495u;
    if (magic != 0x950412deu && !swap) return fail("not a message catalogue (.mo)");
    const uint32_t count = readWord(bytes, 8, swap);
    const uint32_t originals = readWord(bytes, 12, swap), translations = readWord(bytes, 16, swap);
    // Each string takes 8 bytes in both tables, hence the division by 16. Testing count first also
    // keeps the subtractions from wrapping below zero.
    if (count > bytes.size() / 16 || originals > bytes.size() - size_t(count) * 8 ||
        translations > bytes.size() - size_t(count) * 8)
        return fail("message catalogue tables outside the file");
    auto string = [&](uint32_t table, uint32_t i, std::string_view& s) {
        const uint32_t length = readWord(bytes, table + size_t(i) * 8, swap);
        const uint32_t offset = readWord(bytes, table + size_t(i) * 8 + 4, swap);
        // The offset is tested first so that the subtraction cannot wrap. Using >= demands one
        // byte beyond the string, the place of its terminating NUL.
        if (offset > bytes.size() || length >= bytes.size() - offset) return false;
        s = bytes.substr(offset, length);
        return true;
    };
    out.entries.clear();
    out.entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        std::string_view id, text;
        if (!string(originals, i, id) || !string(translations, i, text))
            return fail("message catalogue string outside the file");
        if (id.empty()) continue; // the header
        // Plural forms are stored one after another with NULs between them; only the first is
        // kept.
        out.entries.emplace(std::string(id), std::string(text.substr(0, text.find('\0'))));
    }
    return true;
}

std::string cataloguePath(const std::string& exeDir, const std::string& language) {
    return io::dataFilePath(exeDir, "locale/" + language + "/LC_MESSAGES/varnholt.mo");
}

MessageCatalogue loadCatalogue(const std::string& exeDir, const std::string& language, std::string* reason) {
    MessageCatalogue catalogue;
    catalogue.language = language;
    const std::string path = cataloguePath(exeDir, language);
    io::FileBytes file = io::readWholeFile(path);
    if (!file.ok()) {
        if (reason) *reason = path + ": " + file.error;
        return catalogue;
    }
    std::string why;
    if (!parseMoFile(file.bytes, catalogue, &why)) {
        // Parsing may stop after some entries were stored; clearing them avoids a half-translated
        // interface.
        catalogue.entries.clear();
        if (reason) *reason = path + ": " + why;
    }
    return catalogue;
}

std::string tr(const MessageCatalogue& catalogue, std::string_view msgid) {
    auto it = catalogue.entries.find(std::string(msgid));
    return it == catalogue.entries.end() || it->second.empty() ? std::string(msgid) : it->second;
}

std::string translateReason(const MessageCatalogue& catalogue, std::string_view text) {
    if (auto it = catalogue.entries.find(std::string(text)); it != catalogue.entries.end())
        return it->second.empty() ? std::string(text) : it->second;
    // The entry with the most fixed text wins, so the result does not depend on the table's order.
    std::vector<std::string_view> holes, bestHoles;
    const std::string* best = nullptr;
    size_t bestFixed = 0;
    for (const auto& [id, translation] : catalogue.entries) {
        if (id.find("%s") == std::string::npos || translation.empty()) continue;
        const std::vector<std::string_view> parts = fixedParts(id);
        if (!matchParts(parts, text, holes)) continue;
        if (fixedParts(translation).size() != parts.size()) continue; // a translation that lost a %s
        // Counts the characters outside the markers: "%s: %s" has length 6 and two markers, which
        // leaves 2. Equal counts are settled by the smaller id.
        const size_t fixed = id.size() - 2 * (parts.size() - 1);
        if (!best || fixed > bestFixed || (fixed == bestFixed && id < *best)) {
            best = &id;
            bestFixed = fixed;
            bestHoles = holes;
        }
    }
    if (best) {
        const std::vector<std::string_view> parts = fixedParts(catalogue.entries.at(*best));
        std::string out;
        // Holes go back in the order of the markers, so a translation must keep its arguments in
        // the original order. Each hole is translated too, because a reason may be nested within
        // another sentence.
        for (size_t i = 0; i < bestHoles.size(); ++i)
            out += std::string(parts[i]) + translateReason(catalogue, bestHoles[i]);
        out += parts.back();
        return out;
    }
    return std::string(text);
}

std::string fillIn(std::string_view format, std::initializer_list<std::string_view> arguments) {
    std::string out;
    auto arg = arguments.begin();
    size_t from = 0;
    for (size_t at = format.find("%s"); at != std::string_view::npos; at = format.find("%s", from)) {
        out += format.substr(from, at - from);
        // Markers beyond the arguments become empty and surplus arguments are dropped. Only the
        // format is searched, so a "%s" inside an argument, such as a file name, stays as it is.
        if (arg != arguments.end()) out += *arg++;
        from = at + 2;
    }
    out += format.substr(from);
    return out;
}

std::string trf(const MessageCatalogue& catalogue, std::string_view format,
                std::initializer_list<std::string_view> arguments) {
    return fillIn(tr(catalogue, format), arguments);
}

std::vector<std::string> catalogueTexts(const std::string& exeDir) {
    std::vector<std::string> texts;
    for (const char* language : kCatalogueLanguages) {
        // A catalogue that cannot be loaded has no entries and adds nothing here.
        const MessageCatalogue catalogue = loadCatalogue(exeDir, language);
        for (const auto& [id, text] : catalogue.entries) texts.push_back(text);
    }
    return texts;
}

} // namespace app
