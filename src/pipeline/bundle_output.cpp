/*
 * Takes a converted model to files on disk in three steps that share one BuiltOutput:
 * buildBundleOf fills its bundle, addTextureCopies adds the PNG copies, and commitOutput saves
 * both. The steps run in that order, since the later two read what the earlier ones left in it.
 */
#include "pipeline/bundle_output.h"

#include "gpb/bundle_builder.h"
#include "gpb/bundle_save.h"
#include "gpb/material_file.h"

namespace pipeline {

bool buildBundleOf(const convert::ConvertedModel& model, const ConversionSettings& settings, BuiltOutput& out,
                   io::Diagnostics& diagnostics, std::string& reason) {
    // Checked before the builder runs, so a refused model leaves out.bundle as it was.
    if (std::string problem = gpb::bundleSizeProblem(model); !problem.empty()) {
        reason = problem;
        return false;
    }
    gpb::buildBundle(model, out.bundle, buildOptionsOf(settings.output), &diagnostics);
    return true;
}

bool buildBundleOf(convert::ConvertedModel&& model, const ConversionSettings& settings, BuiltOutput& out,
                   io::Diagnostics& diagnostics, std::string& reason) {
    if (std::string problem = gpb::bundleSizeProblem(model); !problem.empty()) {
        reason = problem;
        return false;
    }
    // The size check comes first because this call gives the meshes up. The materials and textures
    // stay, so addTextureCopies can still be given the same model.
    gpb::buildBundle(std::move(model), out.bundle, buildOptionsOf(settings.output), &diagnostics);
    return true;
}

void addTextureCopies(const convert::ConvertedModel& model, const OutputSettings& settings,
                      const OutputTarget& target, io::FilePlan* plan, BuiltOutput& out,
                      io::Diagnostics& diagnostics) {
    // Only the .material needs the texture files, so without one there is nothing to copy or warn
    // about.
    if (!target.withMaterial) return;
    if (settings.texturesPng) {
        gpb::TextureExportOptions exportOptions;
        exportOptions.plan = plan;
        exportOptions.owner = target.input;
        out.textures = gpb::exportTexturesAsPng(model, gpb::materialPathFor(target.bundlePath), out.bundle,
                                                &diagnostics, exportOptions);
    }
    gpb::reportTexturesTheEngineCannotLoad(out.bundle, diagnostics);
    // Without the copies, say which textures the engine will not find beside the .material.
    if (!settings.texturesPng)
        gpb::reportTexturesNotBesideMaterial(model, out.bundle, gpb::materialPathFor(target.bundlePath),
                                             diagnostics);
}

io::SaveSetResult commitOutput(BuiltOutput& out, const OutputTarget& target, io::FilePlan* plan,
                               const io::SaveSetOptions& options, io::Diagnostics& diagnostics) {
    gpb::BundleSaveRequest request;
    request.bundlePath = target.bundlePath;
    request.withMaterial = target.withMaterial;
    request.templatePath = target.templatePath;
    request.plan = plan;
    // The same owner under which the PNG copies were exported, so the plan sees one input behind
    // the whole set.
    request.owner = target.input;
    // textures is null when no copies were made; the set then holds no extra files.
    if (out.textures) request.extra = out.textures->files;
    request.options = options;
    return gpb::saveBundleFiles(out.bundle, request, &diagnostics);
}

} // namespace pipeline
