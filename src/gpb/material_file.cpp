/*
 * Makes the text of a .material file: the template, then a block for each material, then the
 * skinning variants when the bundle has skin joints. materialFileText drives this and chooses
 * between classicBlock and litBlock by one flag of the bundle, so the two styles do not mix in one
 * file. Both append to the same string through line() and take the joint count as the switch
 * between plain and skinned. The template has to be read with readTemplate first, as
 * writeMaterialFile does before saving.
 */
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
    // Backslashes are not separators for std::filesystem on POSIX, so they are turned into slashes
    // before the path is taken apart.
    for (char& c : name)
        if (c == '\\') c = '/';
    // With an error code the call reports failure instead of throwing, and the name then goes on
    // as it is, only with its slashes changed.
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(name, ec);
    // Resolves "." and ".." by text alone, without looking at the disk: "tex\..\a.png" ends as
    // "a.png".
    if (!ec) name = full.lexically_normal().string();
    while (name.size() > 1 && name.back() == '/') name.pop_back();
    return io::localFileNameOf(name);
}

// Generated lines end in CR LF on every host.
void line(std::string& out, const std::string& text) {
    out += text;
    out += "\r\n";
}

} // namespace

// A texturePath that is set goes out unchanged; otherwise only the file name is kept and the
// folders of textureName are dropped.
std::string materialTexturePath(const GpbMaterial& material) {
    return material.texturePath.empty() ? textureFileName(material.textureName) : material.texturePath;
}

// The search starts from the executable's directory, not the current one, so the result does not
// hang on where the program was started.
std::string defaultTemplatePath(bool classic) {
    return io::dataFilePath(io::executableDir(), classic ? kClassicTemplateName : kLitTemplateName);
}

bool readTemplate(const std::string& path, std::string& text) {
    std::string reason;
    return readTemplate(path, text, reason);
}

// On failure text keeps its old content, because it is cleared only after the read has succeeded.
bool readTemplate(const std::string& path, std::string& text, std::string& reason) {
    io::ReadLimits limits;
    limits.maxBytes = kMaxTemplateBytes;
    io::FileBytes file = io::readWholeFile(path, limits);
    if (!file.ok()) {
        reason = "Not found template " + path + ": " + file.error;
        return false;
    }
    const std::string& raw = file.bytes;
    // Skips a UTF-8 byte order mark, which would otherwise end up at the start of the output. A
    // file shorter than three bytes compares unequal and starts at 0.
    size_t start = raw.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    text.clear();
    text.reserve(raw.size());
    for (size_t i = start; i < raw.size(); ++i) {
        // The text ends at the first NUL byte; whatever follows is ignored.
        if (raw[i] == '\0') break;
        // Dropping every CR turns CR LF into LF, so "a\r\nb" is kept as "a\nb".
        if (raw[i] != '\r') text += raw[i];
    }
    return true;
}

namespace {

// ";SKINNING;SKINNING_JOINT_COUNT <joints>" for a skinning variant, "" for a plain block.
std::string skinningDefines(uint32_t joints) {
    return joints > 0 ? ";SKINNING;SKINNING_JOINT_COUNT " + std::to_string(joints) : "";
}

// The block of today's classic output: the template's colours and a pass that compiles unlit.
// joints: the skinning variant's joint count (0: the plain block).
void classicBlock(std::string& out, const GpbMaterial& m, const std::string& name, uint32_t joints) {
    // Numbers are written in plain decimal: the engine's reader does not take exponent forms.
    auto g = [](double v) { return formatPlain(v); };
    // textureName alone decides the kind of block; a texturePath without it has no effect.
    bool textured = !m.textureName.empty();
    line(out, "material " + name + (textured ? ": Textured {" : ": Colored {"));
    line(out, "\tu_specularExponent = " + formatShortDecimal(m.specularExponent));
    if (textured) {
        line(out, "\tu_ambientColor = " + g(m.ambient.r) + "," + g(m.ambient.g) + "," + g(m.ambient.b));
        line(out, "\tsampler u_diffuseTexture {");
        line(out, "\t\tpath = " + materialTexturePath(m));
        line(out, "\t}");
    } else {
        // Only this branch writes the diffuse colour and its alpha; a textured block carries just
        // the ambient colour and the sampler.
        line(out, "\tu_diffuseColor = " + g(m.diffuse.r) + "," + g(m.diffuse.g) + "," + g(m.diffuse.b) +
                      ", " + g(m.diffuse.a));
        line(out, "\tu_ambientColor = " + g(m.ambient.r) + "," + g(m.ambient.g) + "," + g(m.ambient.b));
    }
    // Goes together with the SKINNING define below: both depend on joints being above 0, so a
    // plain block has neither.
    if (joints > 0) line(out, "\tu_matrixPalette = MATRIX_PALETTE");
    line(out, "\ttechnique {");
    line(out, "\t\tpass {");
    line(out, "\t\t\tdefines = SPECULAR;MODULATE_ALPHA" + skinningDefines(joints));
    line(out, "\t\t}");
    line(out, "\t}");
    line(out, "}");
}

// Limits a colour component to 0..1, so 1.2 is written as 1.
std::string unitValue(double v) {
    return formatPlain(std::clamp(v, 0.0, 1.0));
}

// A lit block names only the uniforms its pass compiles to, so the engine binds every one.
void litBlock(std::string& out, const GpbMaterial& m, const std::string& name, uint32_t joints) {
    auto g = [](double v) { return formatPlain(v); };
    auto rgb = [&](const std::array<double, 3>& c) { return g(c[0]) + "," + g(c[1]) + "," + g(c[2]); };
    const convert::MaterialShading& s = m.shading;
    const bool textured = !m.textureName.empty();
    // A material marked lit but without lights is written as unlit, so a light count of 0 never
    // gets into the defines.
    const bool lit = s.lit && !s.lights.empty();
    line(out, "material " + name + (textured ? ": Textured {" : ": Colored {"));
    std::string defines;
    if (lit) {
        line(out, "\tu_inverseTransposeWorldViewMatrix = INVERSE_TRANSPOSE_WORLD_VIEW_MATRIX");
        line(out, "\tu_ambientColor = " + rgb(s.ambient));
        for (size_t i = 0; i < s.lights.size(); ++i) {
            const convert::LightTerm& light = s.lights[i];
            // The direction is turned round below with 0.0 - x and not -x, because for x = 0 this
            // gives 0 where negation would give -0.
            const std::string index = "[" + std::to_string(i) + "]";
            // The engine takes the direction the light travels, in view space.
            line(out, "\tu_directionalLightDirection" + index + " = " + g(0.0 - light.towardsLight.x) + "," +
                          g(0.0 - light.towardsLight.y) + "," + g(0.0 - light.towardsLight.z));
            line(out, "\tu_directionalLightColor" + index + " = " + rgb(light.color));
        }
        // Must equal the number of indexed direction and colour lines written above, which run
        // from [0] to [count - 1].
        defines = "DIRECTIONAL_LIGHT_COUNT " + std::to_string(s.lights.size());
        // Specular is looked at only inside the lit case; an unlit block ignores the flag.
        if (s.specular) {
            line(out, "\tu_worldViewMatrix = WORLD_VIEW_MATRIX");
            line(out, "\tu_cameraPosition = CAMERA_VIEW_POSITION");
            line(out, "\tu_specularExponent = " + formatShortDecimal(s.specularExponent));
            defines += ";SPECULAR";
        }
    }
    const std::string color = unitValue(s.base.r) + "," + unitValue(s.base.g) + "," + unitValue(s.base.b) +
                              "," + unitValue(s.base.a);
    if (textured) {
        line(out, "\tu_modulateColor = " + color);
        line(out, "\tsampler u_diffuseTexture {");
        line(out, "\t\tpath = " + materialTexturePath(m));
        line(out, "\t}");
        // The separator is added only after an earlier define, so an unlit textured block gets
        // "MODULATE_COLOR" with no leading semicolon.
        defines += defines.empty() ? "MODULATE_COLOR" : ";MODULATE_COLOR";
    } else {
        line(out, "\tu_diffuseColor = " + color);
    }
    if (joints > 0) {
        line(out, "\tu_matrixPalette = MATRIX_PALETTE");
        // skinningDefines begins with a semicolon. When nothing precedes it, as in an unlit block
        // without texture, substr(1) removes it: 20 joints give "SKINNING;SKINNING_JOINT_COUNT
        // 20".
        defines += skinningDefines(joints).substr(defines.empty() ? 1 : 0);
    }
    line(out, "\ttechnique {");
    line(out, "\t\tpass {");
    line(out, "\t\t\tdefines = " + defines);
    line(out, "\t\t}");
    line(out, "\t}");
    line(out, "}");
}

} // namespace

std::string materialFileText(const GpbBundle& bundle, const std::string& templateText) {
    std::string out;
    line(out, templateText);
    // Each material, then with skinned nodes each material's skinning variant, which they name.
    const std::vector<std::string> skinnedNames =
        bundle.skinJoints > 0 ? skinnedMaterialNames(bundle.meshMaterialIds) : std::vector<std::string>();
    const size_t plain = bundle.materials.size();
    // Runs over the materials twice when there are variants. With 3 materials and 3 skinned names,
    // k = 4 takes material 1 and skinned name 1. Without materials the bound is 0, so the modulo
    // by plain is never reached; the min keeps k - plain inside skinnedNames.
    for (size_t k = 0; k < plain + std::min(plain, skinnedNames.size()); ++k) {
        const GpbMaterial& m = bundle.materials[k % plain];
        const bool skinned = k >= plain;
        const std::string& name = skinned ? skinnedNames[k - plain] : m.name;
        const uint32_t joints = skinned ? bundle.skinJoints : 0;
        if (bundle.classicMaterials)
            classicBlock(out, m, name, joints);
        else
            litBlock(out, m, name, joints);
    }
    return out;
}

// The template is read first, so when that fails the file at path is left as it was.
io::WriteResult writeMaterialFile(const GpbBundle& bundle, const std::string& templatePath,
                                  const std::string& path) {
    std::string templateText, reason;
    if (!readTemplate(templatePath, templateText, reason)) return {false, reason};
    return io::writeFileAtomic(path, materialFileText(bundle, templateText));
}

// "a/robot.gpb" gives "a/robot.material". A path already ending in ".material" gives itself, which
// saveBundleFiles has to refuse.
std::string materialPathFor(const std::string& bundlePath) {
    return io::withoutExtension(bundlePath) + ".material";
}

} // namespace gpb
