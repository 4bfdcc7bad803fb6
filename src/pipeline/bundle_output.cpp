#include "pipeline/bundle_output.h"

#include "gpb/bundle_builder.h"
#include "gpb/bundle_save.h"
#include "gpb/material_file.h"

namespace pipeline {

bool buildOutput(const convert::ConvertedModel& model, const ModelSettings& modelSettings,
                 const OutputSettings& settings, const std::string& bundlePath, BuiltOutput& out,
                 io::Diagnostics& diagnostics, const gpb::PrintLine& print, std::string& reason) {
    if (std::string problem = gpb::bundleSizeProblem(model); !problem.empty()) {
        reason = problem;
        return false;
    }
    gpb::buildBundle(model, out.bundle, optionWords(modelSettings, settings), print, &diagnostics);
    if (settings.material && settings.texturesPng)
        out.textures =
            gpb::exportTexturesAsPng(model, gpb::materialPathFor(bundlePath), out.bundle, &diagnostics);
    if (settings.material) gpb::reportTexturesTheEngineCannotLoad(out.bundle, diagnostics);
    return true;
}

void addBuiltFiles(OutputPlan& plan, const convert::ConvertedModel& model, const BuiltOutput& out) {
    for (const convert::TextureHandle& texture : model.textures)
        if (texture && !texture->path.empty()) plan.reads.push_back(texture->path);
    if (out.textures)
        for (const io::FileToSave& file : out.textures->files) plan.writes.push_back(file.path);
}

io::SaveSetResult commitOutput(BuiltOutput& out, const OutputPlan& plan, const io::SaveSetOptions& options,
                               const gpb::PrintLine& print) {
    gpb::BundleSaveRequest request;
    request.bundlePath = plan.bundlePath;
    request.withMaterial = !plan.materialPath.empty();
    request.templatePath = plan.templatePath;
    if (out.textures) request.extra = out.textures->files;
    request.options = options;
    return gpb::saveBundleFiles(out.bundle, request, print);
}

} // namespace pipeline
