/*
 * Appends one rule after another to a single text, escaping each name as it goes. The first name
 * that cannot be written ends the work with false, and the text then holds an unfinished rule that
 * must not be used.
 */
#include "cli/dependency_file.h"

#include <set>

#include "io/display_text.h"

namespace cli {

namespace {

bool appendEscaped(std::string& out, const std::string& name, std::string& error) {
    for (const char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Tested as unsigned: where char is signed, UTF-8 bytes from 0x80 up would be negative and
        // count as control characters.
        if (u < 0x20 || u == 0x7F) {
            error = "the dependency file cannot name " + io::escapeControlCharacters(name) +
                    ": it holds a control character";
            return false;
        }
        if (c == ' ' || c == '#') out += '\\';
        if (c == '$') out += '$';
        out += c;
    }
    return true;
}

} // namespace

bool dependencyFileText(const std::vector<DependencyRule>& rules, std::string& text, std::string& error) {
    text.clear();
    for (const DependencyRule& rule : rules) {
        if (!appendEscaped(text, rule.target, error)) return false;
        text += ':';
        std::set<std::string> named;
        for (const std::string& file : rule.prerequisites) {
            if (file.empty() || !named.insert(file).second) continue;
            text += " \\\n  ";
            if (!appendEscaped(text, file, error)) return false;
        }
        text += '\n';
    }
    return true;
}

} // namespace cli
