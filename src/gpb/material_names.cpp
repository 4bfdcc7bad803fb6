#include "gpb/material_names.h"

#include <unordered_map>
#include <unordered_set>

namespace gpb {

namespace {

// The engine reads the .material in lines of at most 2047 bytes, and the line
// "material <name>: Textured {" must stay whole; a cut name leaves room for a "_<n>" suffix.
constexpr size_t kMaxNameBytes = 2000;
constexpr size_t kCutNameBytes = kMaxNameBytes - 12;

bool forbidden(unsigned char c) {
    return c < 0x20 || c == 0x7F || c == '#' || c == ':' || c == '{' || c == '}' || c == '=' || c == '/';
}

bool usable(const std::string& name) {
    if (name.empty() || name.size() > kMaxNameBytes) return false;
    if (name.front() == ' ' || name.back() == ' ') return false;
    for (char c : name)
        if (forbidden(static_cast<unsigned char>(c))) return false;
    return true;
}

std::string leadingBytes(const std::string& text, size_t n) {
    if (text.size() <= n) return text;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return text.substr(0, n);
}

std::string repaired(const std::string& name) {
    std::string out = leadingBytes(name, kCutNameBytes);
    for (char& c : out)
        if (forbidden(static_cast<unsigned char>(c))) c = '_';
    for (size_t i = 0; i < out.size() && out[i] == ' '; ++i) out[i] = '_';
    for (size_t i = out.size(); i > 0 && out[i - 1] == ' '; --i) out[i - 1] = '_';
    return out.empty() ? std::string("material") : out;
}

// For a diagnostic: the name with control characters shown as "?" and cut short.
std::string shown(const std::string& name) {
    std::string out = leadingBytes(name, 80);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return out.size() < name.size() ? out + "..." : out;
}

} // namespace

std::vector<std::string> usableMaterialNames(const std::vector<std::string>& names,
                                             io::Diagnostics* diagnostics) {
    std::vector<std::string> out(names.size());
    std::unordered_set<std::string> taken;
    std::vector<bool> keep(names.size(), false);
    // Usable names first, so that no changed name takes one of them.
    for (size_t i = 0; i < names.size(); ++i)
        if (usable(names[i]) && taken.insert(names[i]).second) {
            out[i] = names[i];
            keep[i] = true;
        }
    // The next "_<n>" to try for each repaired name, so that thousands of equal names cost one
    // look-up each instead of a walk from "_2" every time.
    std::unordered_map<std::string, unsigned> nextSuffix;
    for (size_t i = 0; i < names.size(); ++i) {
        if (keep[i]) continue;
        const std::string base = repaired(names[i]);
        std::string name = base;
        if (taken.count(name)) {
            unsigned& n = nextSuffix.try_emplace(base, 2u).first->second;
            do name = base + "_" + std::to_string(n++);
            while (taken.count(name));
        }
        taken.insert(name);
        out[i] = name;
        if (diagnostics) {
            io::Diagnostic entry;
            entry.kind = io::kind::kMaterialRenamed;
            entry.material = shown(names[i]);
            entry.subject = name;
            entry.text = (usable(names[i]) ? "a second material has this name"
                                           : "the engine cannot find a material by this name") +
                         std::string("; it is written as ") + shown(name);
            diagnostics->add(std::move(entry));
        }
    }
    return out;
}

} // namespace gpb
