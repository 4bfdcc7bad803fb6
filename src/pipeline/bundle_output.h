// From a converted model to the files of one output set: build the bundle, make the PNG copies of
// its textures when asked, then commit the bundle, its .material and the copies as one set.
#pragma once

#include <memory>
#include <string>

#include "convert/converted_model.h"
#include "gpb/bundle.h"
#include "gpb/texture_export.h"
#include "io/diagnostics.h"
#include "io/file_plan.h"
#include "io/file_set_save.h"
#include "pipeline/conversion_settings.h"
#include "pipeline/output_plan.h"

namespace pipeline {

struct BuiltOutput {
    gpb::GpbBundle bundle;
    std::unique_ptr<gpb::TextureExport> textures; // the PNG copies, when asked and any was found
};

// Builds the bundle of model into out.bundle (which must be empty). False with reason when the
// bundle would be too large to address (nothing built). What the builder meets (renamed ids,
// skipped animation channels, ...) is added to diagnostics.
bool buildBundleOf(const convert::ConvertedModel& model, const ConversionSettings& settings, BuiltOutput& out,
                   io::Diagnostics& diagnostics, std::string& reason);
// The same for a caller that needs the model's meshes no more: each part's mesh is freed once it
// is in the bundle (gpb::buildBundle); the materials, textures and parts' nodes are kept.
bool buildBundleOf(convert::ConvertedModel&& model, const ConversionSettings& settings, BuiltOutput& out,
                   io::Diagnostics& diagnostics, std::string& reason);

// With a .material: the PNG copies of the textures beside it (texturesPng; names claimed in plan,
// which must hold the textures read; null: the copies' own plan) and the warnings about textures
// the engine cannot load.
void addTextureCopies(const convert::ConvertedModel& model, const OutputSettings& settings,
                      const OutputTarget& target, io::FilePlan* plan, BuiltOutput& out,
                      io::Diagnostics& diagnostics);

// Writes the bundle, its .material (from the target's template) and the PNG copies as one set,
// checked against plan (null: a plan of this save): on any failure none of the files that were
// there changes (an unreadable template fails with "Not found template <path>: <why>"). The
// writer's entries (children that name no node) are added to diagnostics.
io::SaveSetResult commitOutput(BuiltOutput& out, const OutputTarget& target, io::FilePlan* plan,
                               const io::SaveSetOptions& options, io::Diagnostics& diagnostics);

} // namespace pipeline
