/*
 * Sorts a command line's words into options and operands in one pass, left to right. Each option
 * reaches the callback as soon as its value is known, so when a later word fails, earlier options
 * have already taken effect and earlier operands are already appended.
 */
#include "pipeline/argument_walk.h"

namespace pipeline {

namespace {

constexpr std::string_view kUnknown = "unknown option ";

} // namespace

bool walkArguments(const std::vector<std::string>& words, unsigned command, const OptionSeen& seen,
                   std::vector<std::string>& operands, std::string& error) {
    bool optionsEnded = false;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        // The size test makes an empty word and a lone "-" operands.
        if (optionsEnded || w.size() < 2 || w[0] != '-') {
            operands.push_back(w);
            continue;
        }
        if (w == "--") {
            optionsEnded = true;
            continue;
        }
        const OptionRow* found = nullptr;
        std::string value;
        bool attached = false;
        for (const OptionRow& row : optionTable()) {
            if (!(row.commands & command) || !row.word) continue;
            if (w == row.word || (row.alias && w == row.alias)) {
                found = &row;
                break;
            }
            // "-j4": a one-letter alias of an option with a value, its value joined to it.
            if (row.alias && row.type != OptionType::flag && w.size() > 2 && w[1] != '-' &&
                w.compare(0, 2, row.alias) == 0) {
                // For "-j4" the first two characters match the alias "-j" and the value becomes
                // "4".
                found = &row;
                value = w.substr(2);
                attached = true;
                break;
            }
        }
        if (!found) {
            error = std::string(kUnknown) + w;
            return false;
        }
        if (found->type == OptionType::flag) {
            value = found->flagValue ? found->flagValue : "yes";
        } else if (!attached) {
            if (i + 1 >= words.size()) {
                error = "option " + w + " needs a value";
                return false;
            }
            // The next word is the value even when it starts with '-': "--template --strict" gives
            // the value "--strict". Advancing i keeps it from being walked again.
            value = words[++i];
        }
        if (!seen(*found, value, error)) return false;
    }
    return true;
}

bool isUnknownOptionError(const std::string& error) {
    return error.compare(0, kUnknown.size(), kUnknown) == 0;
}

} // namespace pipeline
