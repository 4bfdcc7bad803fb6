/*
 * Turns the settings structs into the options of the converter and the bundle builder, and applies
 * the classic preset.
 */
#include "pipeline/conversion_settings.h"

#include "gpb/material_file.h"

namespace pipeline {

// Scale, defaultMaterial, keepHidden, lathe and binaryVertices have no field here: openModel acts
// on them itself around the conversion.
convert::ConvertOptions convertOptionsOf(const ModelSettings& model) {
    convert::ConvertOptions options;
    options.addFaceForDouble = model.doubleSided;
    // Passed as a plain number, so SplitMode's values 0, 1 and 2 must keep their meaning.
    options.splitMode = int32_t(model.split);
    options.mirror = model.mirror;
    options.skin = model.skin;
    options.packTextures = model.packTextures;
    options.smoothByFacet = model.smoothByFacet;
    options.splitAroundHoles = model.splitAroundHoles;
    return options;
}

gpb::BuildOptions buildOptionsOf(const OutputSettings& output) {
    gpb::BuildOptions options;
    options.animations = output.animations;
    options.classicMaterials = output.classicMaterial;
    return options;
}

// Scale, doubleSided, split, mirror and defaultMaterial keep what the user chose.
void setClassic(ModelSettings& model) {
    model.smoothByFacet = false;
    model.splitAroundHoles = false;
    model.keepHidden = true;
    model.lathe = false;
    model.binaryVertices = false;
    model.skin = false; // earlier releases wrote no bones
    model.packTextures = false;
}

void setClassic(ConversionSettings& settings) {
    setClassic(settings.model);
    settings.output.classicMaterial = true;
}

std::string templatePathOf(const OutputSettings& output) {
    return output.templatePath.empty() ? gpb::defaultTemplatePath(output.classicMaterial)
                                       : output.templatePath;
}

} // namespace pipeline
