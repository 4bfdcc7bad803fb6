#include "app/file_jobs.h"
#include "app/diagnostic_lines.h"
#include "app/ui_text.h"
#include "gpb/material_file.h"
#include "gpb/texture_export.h"

#include "gpb/bundle_builder.h"
#include "gpb/bundle_save.h"

#include <algorithm>
#include <exception>
#include <new>

namespace app {

namespace {

std::string lastPathPart(const std::string& path) {
    size_t sep = path.find_last_of("/\\");
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

std::string describe(const std::exception& e) {
    if (dynamic_cast<const std::bad_alloc*>(&e)) return "not enough memory";
    return e.what();
}

} // namespace

OpenResult runOpenJob(const OpenInput& input, JobProgress& progress) {
    OpenResult result;
    result.settings = input.settings;
    try {
        progress.begin(JobStage::reading, 0);
        mqo::MqoDocument document;
        result.load = mqo::loadMqoFile(input.path, document);
        if (result.load.status != mqo::LoadStatus::ok) return result;
        if (std::string problem = gpb::bundleSizeProblem(document); !problem.empty()) {
            result.converted = false;
            result.error = problem; // converting it would take many times that in memory
            return result;
        }
        if (progress.cancel) {
            result.cancelled = true;
            return result;
        }
        progress.begin(JobStage::converting, static_cast<uint32_t>(document.objects.size()));
        result.scene = document.scene;
        result.diagnostics = std::move(result.load.diagnostics);
        auto step = [&progress](size_t done, size_t) {
            progress.done = static_cast<uint32_t>(done);
            return !progress.cancel;
        };
        result.converted = convert::convertDocument(result.model, input.scale, document, input.options,
                                                    input.loadTexture, &result.diagnostics, step);
        // About a twentieth of the 1M-face document: fluid under software OpenGL.
        constexpr size_t kCoarseTriangles = 60000;
        if (result.converted && !progress.cancel)
            result.coarse = buildPreviewLod(result.model, kCoarseTriangles);
        if (!result.converted || progress.cancel) {
            result.cancelled = progress.cancel;
            result.model.clear();
        }
    } catch (const std::exception& e) {
        result.converted = false;
        result.model.clear();
        result.error = describe(e);
    }
    return result;
}

SaveResult runSaveJob(const SaveInput& input, JobProgress& progress) {
    SaveResult result;
    gpb::PrintLine print = [&result](std::string_view line) { result.lines.emplace_back(line); };
    try {
        progress.begin(JobStage::writing, 0);
        gpb::GpbBundle bundle;
        io::Diagnostics diagnostics;
        if (!input.model || !gpb::buildBundle(*input.model, bundle, input.options, print, &diagnostics))
            return result;
        if (progress.cancel) return result; // nothing written yet
        // The bundle and its .material are saved as a pair: on any failure neither file changes.
        gpb::BundleSaveRequest request;
        request.bundlePath = input.bundlePath;
        request.withMaterial = input.withMaterial;
        request.templatePath = input.templatePath;
        // Every file the save reads is known first: no output may replace one of them.
        io::FilePlan plan;
        const bool animations =
            std::find(input.options.begin(), input.options.end(), "useanim") != input.options.end();
        io::addToPlan(
            plan, gpb::filesASaveReads(*input.model, input.withMaterial, input.templatePath, animations), {});
        request.plan = &plan;
        // The PNG copies of the textures are saved in the same set.
        std::unique_ptr<gpb::TextureExport> textures;
        if (input.withMaterial && input.texturesPng) {
            gpb::TextureExportOptions exportOptions;
            exportOptions.plan = &plan;
            textures = gpb::exportTexturesAsPng(*input.model, gpb::materialPathFor(input.bundlePath), bundle,
                                                &diagnostics, exportOptions);
        }
        if (textures) request.extra = textures->files;
        if (input.withMaterial) gpb::reportTexturesTheEngineCannotLoad(bundle, diagnostics);
        // Without the PNG box, say which textures the engine will not find beside the .material.
        if (input.withMaterial && !input.texturesPng)
            gpb::reportTexturesNotBesideMaterial(*input.model, bundle, gpb::materialPathFor(input.bundlePath),
                                                 diagnostics);
        for (std::string& line : diagnosticLinesJa(lastPathPart(input.bundlePath), diagnostics))
            result.lines.push_back(std::move(line));
        result.warned = diagnostics.hasWarnings();
        io::SaveSetResult saved = gpb::saveBundleFiles(bundle, request, print);
        for (const std::string& line : saved.recovered) result.lines.push_back(line);
        if (!saved.ok) result.lines.push_back(lastPathPart(saved.path) + ": " + saved.reason);
        if (saved.ok && !input.keptMaterial.empty())
            result.lines.push_back(lastPathPart(input.keptMaterial) + ": " + kKeptMaterialLine);
        result.ok = saved.ok;
    } catch (const std::exception& e) {
        result.ok = false;
        result.lines.push_back(lastPathPart(input.bundlePath) + ": " + describe(e));
    }
    return result;
}

} // namespace app
