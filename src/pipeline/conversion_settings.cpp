#include "pipeline/conversion_settings.h"

#include "gpb/material_file.h"

namespace pipeline {

convert::ConvertOptions optionWords(const ModelSettings& model, const OutputSettings& output) {
    convert::ConvertOptions words;
    if (model.doubleSided) words.push_back("addFaceForDouble");
    words.push_back("cut0" + std::to_string(int(model.split)));
    if (!model.mirror) words.push_back("nomirror");
    if (!model.skin) words.push_back("noskin");
    if (output.animations) words.push_back("useanim");
    if (output.classicMaterial) words.push_back("classicmaterial");
    return words;
}

std::string templatePathOf(const OutputSettings& output) {
    return output.templatePath.empty() ? gpb::defaultTemplatePath(output.classicMaterial)
                                       : output.templatePath;
}

} // namespace pipeline
