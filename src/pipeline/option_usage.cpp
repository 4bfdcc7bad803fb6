#include "pipeline/option_usage.h"

#include "pipeline/option_table.h"

namespace pipeline {

namespace {

bool listed(const OptionRow& row, unsigned all, unsigned none) {
    return row.word && (row.commands & all) == all && !(row.commands & none);
}

// Appends item to the last line of out (which ends at column) after a space, or on a new line
// that starts with indent spaces when it would pass width.
void append(std::string& out, size_t& column, const std::string& item, size_t indent, size_t width) {
    if (column > indent && column + 1 + item.size() > width) {
        out += "\n" + std::string(indent, ' ');
        column = indent;
    } else if (column > indent) {
        out += ' ';
        ++column;
    }
    out += item;
    column += item.size();
}

} // namespace

std::string optionSynopsis(const std::string& lead, unsigned command, size_t indent, size_t width) {
    std::string out = lead;
    size_t column = lead.size();
    for (const OptionRow& row : optionTable()) {
        if (!listed(row, command, 0)) continue;
        // An option with a value and a one-letter alias is shown short, as it is mostly typed.
        std::string item = "[" + std::string(row.alias && row.values ? row.alias : row.word);
        if (row.values) item += " " + std::string(row.values);
        append(out, column, item + "]", indent, width);
    }
    return out + "\n";
}

std::string optionList(unsigned all, unsigned none, size_t width) {
    constexpr size_t kHelpColumn = 34;
    std::string out;
    for (const OptionRow& row : optionTable()) {
        if (!listed(row, all, none)) continue;
        std::string left = "  ";
        if (row.alias) left += std::string(row.alias) + ", ";
        left += row.word;
        if (row.values) left += " " + std::string(row.values);
        out += left;
        if (left.size() + 2 > kHelpColumn)
            out += "\n" + std::string(kHelpColumn, ' ');
        else
            out += std::string(kHelpColumn - left.size(), ' ');
        std::string help = row.help;
        if (row.defaultValue) help += " (default " + std::string(row.defaultValue) + ")";
        size_t column = kHelpColumn;
        std::string line;
        for (size_t at = 0; at < help.size();) {
            size_t end = help.find(' ', at);
            if (end == std::string::npos) end = help.size();
            // The first word goes right at the column, without a space before it.
            if (line.empty()) {
                line = help.substr(at, end - at);
                column += line.size();
            } else {
                append(line, column, help.substr(at, end - at), kHelpColumn, width);
            }
            at = end + 1;
        }
        out += line + "\n";
    }
    return out;
}

} // namespace pipeline
