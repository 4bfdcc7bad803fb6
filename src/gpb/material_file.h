// The .material text file written beside a bundle: the template text, then one block per
// material ("material <name>: Textured {" with a diffuse sampler, or "material <name>: Colored {"
// with a diffuse colour). UTF-8, every line ends with CR LF.
#pragma once

#include <cstdint>
#include <string>

#include "gpb/bundle.h"
#include "io/atomic_file.h"

namespace gpb {

// The sampler path a textured material's block names: its texturePath, else the file name part
// of its textureName (what follows the last "/" or "\" once made absolute).
std::string materialTexturePath(const GpbMaterial& material);

// The templates installed with the programs: the lit one the blocks of the lit output derive
// from, and the classic one of earlier releases.
inline constexpr const char* kLitTemplateName = "lit.material";
inline constexpr const char* kClassicTemplateName = "template.material";

// The template installed with the running executable (io::dataFilePath) for the lit output, or
// for the classic one.
std::string defaultTemplatePath(bool classic = false);

// Reads a template: a UTF-8 byte-order mark skipped, carriage returns dropped, the text ending at
// the first NUL. False when the file cannot be read.
bool readTemplate(const std::string& path, std::string& text);
// The same, with the reason on failure ("Not found template <path>: <why>"). Only a regular
// file of at most kMaxTemplateBytes is read, so a device or a huge file costs nothing.
bool readTemplate(const std::string& path, std::string& text, std::string& reason);
constexpr uint64_t kMaxTemplateBytes = uint64_t(16) << 20;

// The whole file for bundle, given the template's text as readTemplate returns it. A lit block
// (the default) draws the material as the modeller lights it with the engine's stock shaders:
// its directional lights and ambient, the highlight of its shader type, the texture times the
// colour, and only the uniforms its pass compiles to. bundle.classicMaterials writes the blocks
// of earlier releases instead (the template's colours, a pass the engine compiles unlit).
std::string materialFileText(const GpbBundle& bundle, const std::string& templateText);

// Writes the material file to path atomically. When the template cannot be read, writes nothing
// (an existing file stays) and fails with the one line "Not found template <path>: <why>".
io::WriteResult writeMaterialFile(const GpbBundle& bundle, const std::string& templatePath,
                                  const std::string& path);

// The material file's path for a bundle path: its extension replaced by ".material"
// (a name without extension gets ".material" appended).
std::string materialPathFor(const std::string& bundlePath);

} // namespace gpb
