// Animations come from a JSON description beside the source document:
//   { "animations": [ { "name": s, "chs": [ { "target": s, "attr": n, "keys": [ { "ms": n,
//     "v": [7 numbers] } ], "ips": [n...] } ] } ] }
// A key whose "v" has fewer than seven numbers holds the identity pose of its attribute.
// Reading stops at the first element that is missing or of the wrong type; the animations
// completed before it stay, the one being read is dropped whole.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "gpb/bundle.h"
#include "io/diagnostics.h"

namespace gpb {

constexpr size_t kMaxDescriptionBytes = size_t(64) << 20;
constexpr int kMaxDescriptionDepth = 64;
constexpr uint64_t kMaxDescriptionMemory = uint64_t(256) << 20;

// Appends the animations of description to set and returns true; false when the description
// does not have the shape above. A channel the engine could not load is left out with the line
// "Skipped channel <target> of <animation>: <reason>": a target that is no id of nodes, a
// channel without keys, an attribute that does not take 7 values per key, or an inner key that
// lies before the channel's first key or after its last (the engine asserts on those). When the
// channels that remain all start and end at one time, the animation lasts 0 ms, which the engine
// asserts on as soon as it plays: all of them are skipped so. The animation itself stays, with the
// channels that remain. Repeated or out-of-order key times that the engine loads and plays are
// kept, with a warning (animation-key-order). diagnostics, when given, gets those lines
// (animation-channel-skipped, one entry per channel) and, on false, what was wrong.
bool readAnimationDescription(const nlohmann::json& description, const std::vector<GpbNode>& nodes,
                              GpbAnimationSet& set, io::Diagnostics* diagnostics = nullptr);

// Parses text, then reads it as above. Text over 64 MiB or nested deeper than 64 levels is
// refused (animation-description-unreadable: "animation description <name> not read: <why>"), and
// so is text whose parsed form would take more than 256 MiB (millions of tiny arrays). Text that is
// no JSON at all gives no animation; diagnostics, when given, gets the JSON error's position.
bool readAnimationText(std::string_view text, std::string_view name, const std::vector<GpbNode>& nodes,
                       GpbAnimationSet& set, io::Diagnostics* diagnostics = nullptr);

// Reads the file at path; a file that cannot be opened gives no animation (but an entry in
// diagnostics: missing or unreadable).
bool readAnimationFile(const std::string& path, const std::vector<GpbNode>& nodes, GpbAnimationSet& set,
                       io::Diagnostics* diagnostics = nullptr);

// The description's path for a source document: same folder (made absolute) and base name,
// extension ".json".
std::string animationPathFor(const std::string& sourcePath);

} // namespace gpb
