// Reads a .material file (the engine's Properties text) for showing a bundle: per top-level
// "material NAME : PARENT" block, the diffuse colour and the diffuse texture path, each inherited
// from the parent when the block does not set it.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gpb {

struct ReadMaterial {
    std::string name;
    std::optional<std::array<double, 4>> diffuseColor; // u_diffuseColor (alpha 1 when not given)
    std::string texturePath;                           // path of sampler u_diffuseTexture, as written
    // Every other value the block gives at its top level ("u_ambientColor" -> "0.1,0.1,0.1"), and
    // the defines of its technique's pass, each inherited likewise.
    std::map<std::string, std::string> values;
    std::optional<std::string> defines;
};

// The numbers of a value such as "0.1, 0.2,0.3" (as many as it holds, up to 4; none when it is
// no list of numbers).
std::vector<double> materialNumbers(std::string_view value);

// Every top-level material block of text that has a name, parents resolved (a parent must come
// earlier in the file, as the engine wants; chains are followed at most 32 deep). Comments (//
// and /* */) and blank lines are skipped; the file is read leniently: an unbalanced brace ends the
// block.
std::vector<ReadMaterial> readMaterials(std::string_view text);

// A .material file is text a person edits; nothing bigger is one (and /dev/zero or a huge file
// put in its place must not fill the memory).
constexpr uint64_t kMaxMaterialFileBytes = uint64_t(16) << 20;

// The materials of the .material file at path. False with the reason (the system's, "not a
// regular file (a named pipe)", or the cap) when it cannot be read; errorNumber is ENOENT when
// there is no such file.
bool readMaterialFile(const std::string& path, std::vector<ReadMaterial>& materials, std::string& reason,
                      int* errorNumber = nullptr);

// Where the engine finds a texture: the path as written, relative to the working folder first,
// then relative to the folder of the .material file. Backslashes are not separators. "" when
// neither names an existing regular file.
std::string findMaterialTexture(const std::string& texturePath, const std::string& materialFilePath);

} // namespace gpb
