#include "pipeline/conversion_settings.h"

#include "gpb/material_file.h"

namespace pipeline {

convert::ConvertOptions convertOptionsOf(const ModelSettings& model) {
    convert::ConvertOptions options;
    options.addFaceForDouble = model.doubleSided;
    options.splitMode = int32_t(model.split);
    options.mirror = model.mirror;
    options.skin = model.skin;
    return options;
}

gpb::BuildOptions buildOptionsOf(const OutputSettings& output) {
    gpb::BuildOptions options;
    options.animations = output.animations;
    options.classicMaterials = output.classicMaterial;
    return options;
}

std::string templatePathOf(const OutputSettings& output) {
    return output.templatePath.empty() ? gpb::defaultTemplatePath(output.classicMaterial)
                                       : output.templatePath;
}

} // namespace pipeline
