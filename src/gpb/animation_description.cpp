#include "gpb/animation_description.h"

#include "gpb/animation_attributes.h"
#include "io/path_names.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <nlohmann/json.hpp>
#include <unordered_set>

#include "io/file_read.h"

namespace gpb {

namespace {

using nlohmann::json;

// Any read that finds a missing member or a value of the wrong type ends the whole reading.
struct ShapeError {
    std::string what; // what was expected, for the diagnostics
};

// The member key of an object; what a later failure names.
const json& member(const json& value, const char* key, std::string& context) {
    static const json null;
    if (!value.is_object()) throw ShapeError{"an object holding \"" + std::string(key) + "\""};
    context = key;
    auto it = value.find(key);
    return it == value.end() ? null : *it;
}

const json& array(const json& value, const std::string& context) {
    if (!value.is_array()) throw ShapeError{"\"" + context + "\" to be an array"};
    return value;
}

std::string text(const json& value, const std::string& context) {
    if (!value.is_string()) throw ShapeError{"\"" + context + "\" to be a string"};
    return value.get<std::string>();
}

double number(const json& value, const std::string& context) {
    if (!value.is_number()) throw ShapeError{"\"" + context + "\" to be a number"};
    return value.get<double>();
}

// Cut toward zero, then brought into the 32-bit range.
int32_t whole(double v) {
    v = std::trunc(v);
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Why the engine could not load channel, or "" when it can.
std::string channelProblem(const GpbChannel& channel, const std::unordered_set<std::string_view>& ids) {
    if (!ids.count(channel.targetId)) return "no node has this id";
    if (channel.keys.empty()) return "it has no keys";
    uint32_t count = valuesPerKey(channel.targetAttribute);
    if (count == 0)
        return "attribute " + std::to_string(channel.targetAttribute) + " is not an animation target";
    if (count != 7)
        return "attribute " + std::to_string(channel.targetAttribute) + " takes " + std::to_string(count) +
               " values per key, the description gives 7";
    // The engine reads key times as unsigned milliseconds and places every inner key at
    // (time - first) / (last - first) of the channel, in unsigned 32-bit arithmetic and then in
    // float, asserting when that lies outside [0, 1]: a key before the first or after the last.
    const uint32_t first = uint32_t(channel.keys.front().timeMs);
    const uint32_t span = uint32_t(channel.keys.back().timeMs) - first;
    for (size_t i = 1; i + 1 < channel.keys.size(); ++i) {
        const float at = float(uint32_t(channel.keys[i].timeMs) - first) / float(span);
        if (at >= 0.0f && at <= 1.0f) continue;
        const std::string key =
            "key " + std::to_string(i) + " (" + std::to_string(channel.keys[i].timeMs) + " ms)";
        if (span == 0 && channel.keys[i].timeMs == channel.keys.front().timeMs)
            return "its first, last and inner keys are all at " +
                   std::to_string(channel.keys.front().timeMs) + " ms";
        if (channel.keys[i].timeMs < channel.keys.front().timeMs)
            return key + " lies before the first key (" + std::to_string(channel.keys.front().timeMs) +
                   " ms)";
        return key + " lies after the last key (" + std::to_string(channel.keys.back().timeMs) + " ms)";
    }
    return "";
}

// Key times the engine loads and plays but that are likely a mistake: "" when they increase.
std::string keyOrderNote(const GpbChannel& channel) {
    const std::vector<GpbKey>& keys = channel.keys;
    for (size_t i = 1; i < keys.size(); ++i) {
        const std::string key = "key " + std::to_string(i) + " (" + std::to_string(keys[i].timeMs) + " ms)";
        if (keys[i].timeMs == keys[i - 1].timeMs)
            return key + " repeats the time of key " + std::to_string(i - 1);
        if (keys[i].timeMs < keys[i - 1].timeMs)
            return key + " comes before key " + std::to_string(i - 1) + " (" +
                   std::to_string(keys[i - 1].timeMs) + " ms); the engine plays the keys in the order given";
    }
    return "";
}

// How long the engine takes an animation to last: its longest channel, first to last key in
// unsigned 32-bit arithmetic.
uint64_t engineDurationMs(const GpbAnimation& animation) {
    uint64_t longest = 0;
    for (const GpbChannel& c : animation.channels)
        longest =
            std::max<uint64_t>(longest, uint32_t(c.keys.back().timeMs) - uint32_t(c.keys.front().timeMs));
    return longest;
}

// The identity transform in a channel's seven values: rotation (x y z w) then translation for
// rotate-translate (16), scale then rotation for scale-rotate (19); zeros for anything else.
std::array<double, 7> restValues(uint32_t attribute) {
    if (attribute == 16) return {0, 0, 0, 1, 0, 0, 0};
    if (attribute == 19) return {1, 1, 1, 0, 0, 0, 1};
    return {};
}

GpbChannel readChannel(const json& element) {
    GpbChannel channel;
    std::string context;
    channel.targetId = text(member(element, "target", context), context);
    const json& attr = member(element, "attr", context);
    channel.targetAttribute = attr.is_number() ? static_cast<uint32_t>(whole(attr.get<double>())) : 16u;
    for (const json& k : array(member(element, "keys", context), context)) {
        GpbKey key;
        key.timeMs = whole(number(member(k, "ms", context), context));
        const json& v = array(member(k, "v", context), context);
        // A key with fewer than seven values holds the attribute's rest pose instead.
        key.values = restValues(channel.targetAttribute);
        if (v.size() >= 7)
            for (size_t i = 0; i < 7; ++i) key.values[i] = number(v[i], "v");
        channel.keys.push_back(key);
    }
    for (const json& ip : array(member(element, "ips", context), context))
        channel.interpolations.push_back(ip.is_number() ? static_cast<uint32_t>(whole(ip.get<double>()))
                                                        : 1u);
    return channel;
}

// Calls seen(c) for each character of a JSON text outside its strings (the quotes included), until
// seen returns false; a pass over the text's structure without parsing it.
template <class Seen> void forEachOutsideStrings(std::string_view text, Seen seen) {
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (!seen(c)) {
            return;
        }
    }
}

// What parsing text would cost in memory, roughly: a parsed value takes 16 bytes and an array or
// object around 64 more, so a small text of nested empty arrays can take twenty times its size.
uint64_t parsedBytesEstimate(std::string_view text) {
    uint64_t containers = 0, separators = 0;
    forEachOutsideStrings(text, [&](char c) {
        if (c == '[' || c == '{') ++containers;
        if (c == ',' || c == ':') ++separators;
        return true;
    });
    return containers * 80 + separators * 16;
}

// Deepest nesting of arrays and objects, counted without parsing; stops once past limit.
int nestingDepth(std::string_view text, int limit) {
    int depth = 0, deepest = 0;
    forEachOutsideStrings(text, [&](char c) {
        if (c == '[' || c == '{') deepest = std::max(deepest, ++depth);
        if (c == ']' || c == '}') --depth;
        return deepest <= limit;
    });
    return deepest;
}

void refuse(std::string_view name, const char* why, io::Diagnostics* diagnostics) {
    if (diagnostics) {
        diagnostics->warning(io::kind::kAnimationUnreadable,
                             "animation description " + std::string(name) + " not read: " + why);
        diagnostics->entries.back().subject = std::string(name);
    }
}

// 1-based line and column of a byte offset in text.
std::pair<int64_t, int64_t> lineAndColumn(std::string_view text, size_t offset) {
    offset = std::min(offset, text.size());
    int64_t line = 1;
    size_t lineStart = 0;
    for (size_t i = 0; i < offset; ++i)
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    return {line, static_cast<int64_t>(offset - lineStart) + 1};
}

} // namespace

bool readAnimationDescription(const nlohmann::json& description, const std::vector<GpbNode>& nodes,
                              GpbAnimationSet& set, io::Diagnostics* diagnostics) {
    std::unordered_set<std::string_view> ids;
    for (const GpbNode& node : nodes) ids.insert(node.id);
    size_t animationNumber = 0;
    try {
        std::string context;
        for (const json& a : array(member(description, "animations", context), context)) {
            GpbAnimation animation;
            animation.id = text(member(a, "name", context), context);
            std::vector<std::string> skipped, notes;
            for (const json& c : array(member(a, "chs", context), context)) {
                GpbChannel channel = readChannel(c);
                std::string problem = channelProblem(channel, ids);
                if (problem.empty()) {
                    if (std::string note = keyOrderNote(channel); !note.empty())
                        notes.push_back("channel " + channel.targetId + " of " + animation.id + ": " + note);
                    animation.channels.push_back(std::move(channel));
                } else {
                    skipped.push_back("Skipped channel " + channel.targetId + " of " + animation.id + ": " +
                                      problem);
                }
            }
            // An animation that lasts 0 ms loads, but the engine asserts as soon as it plays.
            if (!animation.channels.empty() && engineDurationMs(animation) == 0) {
                notes.clear();
                for (const GpbChannel& channel : animation.channels)
                    skipped.push_back("Skipped channel " + channel.targetId + " of " + animation.id +
                                      ": the animation lasts 0 ms (all its keys are at one time), which the "
                                      "engine cannot play");
                animation.channels.clear();
            }
            // Lines only for animations that are kept; a dropped one leaves no trace.
            if (diagnostics) {
                for (const std::string& line : skipped) diagnostics->warning(io::kind::kChannelSkipped, line);
                for (const std::string& line : notes)
                    diagnostics->warning(io::kind::kAnimationKeyOrder, line);
            }
            set.list.push_back(std::move(animation));
            ++animationNumber;
        }
    } catch (const ShapeError& e) {
        if (diagnostics)
            diagnostics->warning(io::kind::kAnimationInvalid, "animation description: animation " +
                                                                  std::to_string(animationNumber) +
                                                                  " (counted from 0) needs " + e.what +
                                                                  "; it and the ones after it were left out");
        return false;
    }
    return true;
}

bool readAnimationText(std::string_view text, std::string_view name, const std::vector<GpbNode>& nodes,
                       GpbAnimationSet& set, io::Diagnostics* diagnostics) {
    if (text.size() > kMaxDescriptionBytes) {
        refuse(name, "it is larger than 64 MiB", diagnostics);
        return false;
    }
    if (nestingDepth(text, kMaxDescriptionDepth) > kMaxDescriptionDepth) {
        refuse(name, "it is nested deeper than 64 levels", diagnostics);
        return false;
    }
    if (parsedBytesEstimate(text) > kMaxDescriptionMemory) {
        refuse(name, "reading it would take more than 256 MiB of memory", diagnostics);
        return false;
    }
    json description;
    try {
        description = json::parse(text.begin(), text.end());
    } catch (const json::parse_error& e) {
        if (diagnostics) {
            // The error's byte is 1-based and points just past the character that failed.
            io::Diagnostic entry;
            entry.kind = io::kind::kAnimationInvalid;
            entry.subject = std::string(name);
            auto [line, column] = lineAndColumn(text, e.byte > 0 ? e.byte - 1 : 0);
            entry.line = line;
            entry.column = column;
            entry.text =
                "animation description " + std::string(name) + " is not valid JSON; no animations read";
            diagnostics->add(std::move(entry));
        }
        return false;
    } catch (const std::exception&) {
        if (diagnostics) {
            diagnostics->warning(io::kind::kAnimationInvalid, "animation description " + std::string(name) +
                                                                  " is not valid JSON; no animations read");
            diagnostics->entries.back().subject = std::string(name);
        }
        return false;
    }
    return readAnimationDescription(description, nodes, set, diagnostics);
}

bool readAnimationFile(const std::string& path, const std::vector<GpbNode>& nodes, GpbAnimationSet& set,
                       io::Diagnostics* diagnostics) {
    io::ReadLimits limits;
    limits.maxBytes = kMaxDescriptionBytes;
    io::FileBytes file = io::readWholeFile(path, limits);
    if (file.errorNumber == ENOENT || file.errorNumber == ENOTDIR) {
        if (diagnostics) {
            diagnostics->warning(io::kind::kAnimationMissing, "animation description " + path +
                                                                  " not found; the bundle has no animations");
            diagnostics->entries.back().subject = path;
        }
        return false;
    }
    if (file.errorNumber == EFBIG) {
        refuse(path, "it is larger than 64 MiB", diagnostics);
        return false;
    }
    if (!file.ok()) {
        if (diagnostics) {
            diagnostics->warning(io::kind::kAnimationUnreadable, "animation description " + path +
                                                                     " cannot be read (" + file.error +
                                                                     "); the bundle has no animations");
            diagnostics->entries.back().subject = path;
        }
        return false;
    }
    return readAnimationText(file.bytes, path, nodes, set, diagnostics);
}

std::string animationPathFor(const std::string& sourcePath) {
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(sourcePath, ec);
    std::string absolute = ec ? sourcePath : full.string();
    return io::withoutExtension(absolute) + ".json";
}

} // namespace gpb
