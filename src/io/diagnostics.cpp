/*
 * Collects problems as entries in the order they are found, merges them into one group per kind,
 * and turns a group into a line of text. groupByKind sums the counts and keeps the first entry of
 * a kind. describeGroup then shows that entry's text, with its place from describePlace.
 */
#include "io/diagnostics.h"

#include <unordered_map>

namespace io {

// Severity stays at Diagnostic's default, which is warning.
void Diagnostics::warning(std::string kindName, std::string text) {
    Diagnostic entry;
    entry.kind = std::move(kindName);
    entry.text = std::move(text);
    add(std::move(entry));
}

void Diagnostics::info(std::string kindName, std::string text) {
    Diagnostic entry;
    entry.kind = std::move(kindName);
    entry.severity = Severity::info;
    entry.text = std::move(text);
    add(std::move(entry));
}

bool Diagnostics::hasWarnings() const {
    for (const Diagnostic& entry : entries)
        if (entry.severity == Severity::warning) return true;
    return false;
}

std::vector<DiagnosticGroup> groupByKind(const Diagnostics& diagnostics) {
    std::vector<DiagnosticGroup> groups;
    std::unordered_map<std::string, size_t> index;
    for (const Diagnostic& entry : diagnostics.entries) {
        // emplace changes nothing for a kind already seen, so it then gives the position of the
        // existing group. Positions stay valid when groups grows, where pointers might not.
        auto [it, added] = index.emplace(entry.kind, groups.size());
        if (added) {
            DiagnosticGroup group;
            group.first = entry;
            group.severity = entry.severity;
            groups.push_back(std::move(group));
        }
        DiagnosticGroup& group = groups[it->second];
        // Runs for the entry that opened the group too, as count starts at 0: entries counting 3
        // and 1 give 4.
        group.count += entry.count;
        if (entry.severity == Severity::warning) group.severity = Severity::warning;
    }
    return groups;
}

std::string describePlace(const Diagnostic& entry) {
    std::string out;
    auto part = [&out](const std::string& text) {
        if (!out.empty()) out += ", ";
        out += text;
    };
    if (!entry.object.empty()) part("object \"" + entry.object + "\"");
    if (!entry.material.empty()) part("material \"" + entry.material + "\"");
    // Face 0 is a real face, hence >= 0 here, while lines and columns start at 1.
    if (entry.face >= 0) part("face " + std::to_string(entry.face));
    if (entry.line > 0) {
        std::string at = "line " + std::to_string(entry.line);
        if (entry.column > 0) at += ", column " + std::to_string(entry.column);
        part(at);
    }
    return out;
}

std::string describeGroup(const DiagnosticGroup& group) {
    std::string out = group.first.text;
    const std::string place = describePlace(group.first);
    if (group.count > 1 && !place.empty())
        out += " (" + std::to_string(group.count) + " in all; first at " + place + ")";
    else if (group.count > 1)
        out += " (" + std::to_string(group.count) + " in all)";
    else if (!place.empty())
        out += " (" + place + ")";
    return out;
}

} // namespace io
