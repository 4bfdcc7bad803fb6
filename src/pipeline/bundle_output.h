// From a converted model to the files of one run: build the bundle (and the PNG copies of its
// textures when asked), then plan and commit the files as one set.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "convert/converted_model.h"
#include "gpb/bundle.h"
#include "gpb/texture_export.h"
#include "io/diagnostics.h"
#include "io/file_set_save.h"
#include "pipeline/conversion_settings.h"
#include "pipeline/output_plan.h"

namespace pipeline {

struct BuiltOutput {
    gpb::GpbBundle bundle;
    std::unique_ptr<gpb::TextureExport> textures; // the PNG copies, when asked and any was found
};

// Builds the bundle of model with settings.output into out (which must be fresh), then, when the
// .material is written, the PNG copies of the textures beside it (texturesPng) and the warnings
// about textures the engine cannot load. False with reason when the bundle would be too large to
// address (nothing built). print gets the builder's own lines (skipped animation channels).
bool buildOutput(const convert::ConvertedModel& model, const ModelSettings& modelSettings,
                 const OutputSettings& settings, const std::string& bundlePath, BuiltOutput& out,
                 io::Diagnostics& diagnostics, const gpb::PrintLine& print, std::string& reason);

// Adds what the built output reads and writes beyond the plan's start: the textures' source files
// and their PNG copies.
void addBuiltFiles(OutputPlan& plan, const convert::ConvertedModel& model, const BuiltOutput& out);

// Writes the bundle, its .material (from the plan's template) and the PNG copies as one set: on
// any failure none of the files that were there changes. print gets "Not found template" when the
// template cannot be read.
io::SaveSetResult commitOutput(BuiltOutput& out, const OutputPlan& plan, const io::SaveSetOptions& options,
                               const gpb::PrintLine& print);

} // namespace pipeline
