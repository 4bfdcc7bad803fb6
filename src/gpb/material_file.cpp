#include "gpb/material_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <unistd.h>

#include "gpb/number_format.h"
#include "gpb/skin_builder.h"
#include "io/data_files.h"
#include "io/file_read.h"
#include "io/path_names.h"

namespace gpb {

namespace {

// The file name of a texture name: what follows its last "/" or "\" once made absolute.
std::string textureFileName(const std::string& textureName) {
    std::string name = textureName;
    for (char& c : name)
        if (c == '\\') c = '/';
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(name, ec);
    if (!ec) name = full.lexically_normal().string();
    while (name.size() > 1 && name.back() == '/') name.pop_back();
    return io::localFileNameOf(name);
}

void line(std::string& out, const std::string& text) {
    out += text;
    out += "\r\n";
}

} // namespace

std::string materialTexturePath(const GpbMaterial& material) {
    return material.texturePath.empty() ? textureFileName(material.textureName) : material.texturePath;
}

std::string defaultTemplatePath() {
    return io::dataFilePath(io::executableDir(), "template.material");
}

bool readTemplate(const std::string& path, std::string& text) {
    std::string reason;
    return readTemplate(path, text, reason);
}

bool readTemplate(const std::string& path, std::string& text, std::string& reason) {
    io::ReadLimits limits;
    limits.maxBytes = kMaxTemplateBytes;
    io::FileBytes file = io::readWholeFile(path, limits);
    if (!file.ok()) {
        reason = "Not found template " + path + ": " + file.error;
        return false;
    }
    const std::string& raw = file.bytes;
    size_t start = raw.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    text.clear();
    text.reserve(raw.size());
    for (size_t i = start; i < raw.size(); ++i) {
        if (raw[i] == '\0') break;
        if (raw[i] != '\r') text += raw[i];
    }
    return true;
}

std::string materialFileText(const GpbBundle& bundle, const std::string& templateText) {
    std::string out;
    line(out, templateText);
    // Numbers are written in plain decimal: the engine's reader does not take exponent forms.
    auto g = [](double v) { return formatPlain(v); };
    // Each material, then with skinned nodes each material's skinning variant, which they name.
    const std::vector<std::string> skinnedNames =
        bundle.skinJoints > 0 ? skinnedMaterialNames(bundle.meshMaterialIds) : std::vector<std::string>();
    const size_t plain = bundle.materials.size();
    for (size_t k = 0; k < plain + std::min(plain, skinnedNames.size()); ++k) {
        const GpbMaterial& m = bundle.materials[k % plain];
        const bool skinned = k >= plain;
        bool textured = !m.textureName.empty();
        line(out, "material " + (skinned ? skinnedNames[k - plain] : m.name) +
                      (textured ? ": Textured {" : ": Colored {"));
        line(out, "\tu_specularExponent = " + formatShortDecimal(m.specularExponent));
        if (textured) {
            line(out, "\tu_ambientColor = " + g(m.ambient.r) + "," + g(m.ambient.g) + "," + g(m.ambient.b));
            line(out, "\tsampler u_diffuseTexture {");
            line(out, "\t\tpath = " + materialTexturePath(m));
            line(out, "\t}");
        } else {
            line(out, "\tu_diffuseColor = " + g(m.diffuse.r) + "," + g(m.diffuse.g) + "," + g(m.diffuse.b) +
                          ", " + g(m.diffuse.a));
            line(out, "\tu_ambientColor = " + g(m.ambient.r) + "," + g(m.ambient.g) + "," + g(m.ambient.b));
        }
        if (skinned) line(out, "\tu_matrixPalette = MATRIX_PALETTE");
        line(out, "\ttechnique {");
        line(out, "\t\tpass {");
        line(out, "\t\t\tdefines = SPECULAR;MODULATE_ALPHA" +
                      (skinned ? ";SKINNING;SKINNING_JOINT_COUNT " + std::to_string(bundle.skinJoints) : ""));
        line(out, "\t\t}");
        line(out, "\t}");
        line(out, "}");
    }
    return out;
}

io::WriteResult writeMaterialFile(const GpbBundle& bundle, const std::string& templatePath,
                                  const std::string& path) {
    std::string templateText, reason;
    if (!readTemplate(templatePath, templateText, reason)) return {false, reason};
    return io::writeFileAtomic(path, materialFileText(bundle, templateText));
}

std::string materialPathFor(const std::string& bundlePath) {
    return io::withoutExtension(bundlePath) + ".material";
}

} // namespace gpb
