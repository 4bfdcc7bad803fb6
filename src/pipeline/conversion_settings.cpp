#include "pipeline/conversion_settings.h"

#include "gpb/material_file.h"

namespace pipeline {

convert::ConvertOptions optionWords(const ModelSettings& model, const OutputSettings& output) {
    convert::ConvertOptions words;
    if (model.doubleSided) words.push_back("addFaceForDouble");
    words.push_back("cut0" + std::to_string(int(model.split)));
    if (!model.mirror) words.push_back("nomirror");
    if (!model.skin) words.push_back("noskin");
    if (model.smoothByFacet) words.push_back("facet");
    if (model.splitAroundHoles) words.push_back("holes");
    if (output.animations) words.push_back("useanim");
    return words;
}

void setClassic(ModelSettings& model) {
    model.smoothByFacet = false;
    model.splitAroundHoles = false;
    model.keepHidden = true;
    model.binaryVertices = false;
    model.skin = false; // earlier releases wrote no bones
}

void setClassic(ConversionSettings& settings) {
    setClassic(settings.model);
}

std::string templatePathOf(const OutputSettings& output) {
    return output.templatePath.empty() ? gpb::defaultTemplatePath() : output.templatePath;
}

} // namespace pipeline
