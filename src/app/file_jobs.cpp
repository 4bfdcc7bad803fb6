/*
 * Runs opening a document, opening a bundle and saving as jobs that turn an input into a result.
 * Each reports its stage through JobProgress and turns standard exceptions into a reason or a line
 * of its result. Opening a document and saving also watch the cancel flag: opening at many points,
 * saving once, just before it starts on the output files. A save builds the bundle in memory,
 * plans the files and then commits them together.
 */
#include "app/file_jobs.h"

#include "app/ui_text.h"
#include "gpb/bundle_save.h"
#include "io/file_plan.h"
#include "io/file_set_save.h"
#include "io/path_names.h"
#include "pipeline/bundle_output.h"
#include "pipeline/output_plan.h"
#include "view/model_bounds.h"

#include <algorithm>
#include <exception>
#include <new>

namespace app {

namespace {

std::string describe(const std::exception& e) {
    // bad_alloc's own what() is a library's wording, of no help to the user.
    if (dynamic_cast<const std::bad_alloc*>(&e)) return "not enough memory";
    return e.what();
}

} // namespace

OpenResult runOpenJob(const OpenInput& input, JobProgress& progress) {
    OpenResult result;
    // Copied before anything can fail, so the settings come back with a failed open too.
    result.settings = input.settings;
    try {
        pipeline::OpenRequest request;
        request.path = input.path;
        request.settings = input.settings;
        request.keepPartial = true; // the window shows what could be read, with the warning
        request.loadTexture = input.loadTexture;
        request.stop = [&progress] { return progress.cancel.load(); };
        request.onStage = [&progress](pipeline::OpenStage stage, size_t units) {
            // Stages other than reading are all shown as converting. begin also sets the count
            // back to 0.
            progress.begin(stage == pipeline::OpenStage::reading ? JobStage::reading : JobStage::converting,
                           static_cast<uint32_t>(units));
        };
        // The return value tells the conversion whether to go on: false once cancel is set.
        request.progress = [&progress](size_t done, size_t) {
            progress.done = static_cast<uint32_t>(done);
            return !progress.cancel;
        };
        pipeline::OpenedModel opened = pipeline::openModel(request);
        result.failure = opened.failure;
        result.reason = std::move(opened.reason);
        result.diagnostics = std::move(opened.diagnostics);
        result.scene = std::move(opened.scene);
        result.model = std::move(opened.model);
        // About a twentieth of the 1M-face document: fluid under software OpenGL.
        constexpr size_t kCoarseTriangles = 60000;
        // Skipped for a failed or cancelled open, whose model is dropped below anyway.
        if (result.converted() && !progress.cancel) {
            result.coarse = buildPreviewLod(result.model, kCoarseTriangles);
            convert::buildPreviewModel(result.model, result.preview);
            result.box = view::modelBounds(std::span(&result.model, 1));
        }
        // Checked again because a cancel may arrive while the preview is being built. Even a fully
        // converted model then counts as stopped and is cleared.
        if (progress.cancel) result.failure = pipeline::OpenFailure::stopped;
        if (!result.converted()) {
            result.cancelled = result.failure == pipeline::OpenFailure::stopped;
            result.model.clear();
        }
    } catch (const std::exception& e) {
        result.failure = pipeline::OpenFailure::error;
        // The exception may have come halfway, so no partly filled model is handed on.
        result.model.clear();
        result.reason = describe(e);
    }
    return result;
}

BundleOpenResult runBundleOpenJob(const BundleOpenInput& input, JobProgress& progress) {
    BundleOpenResult result;
    progress.begin(JobStage::reading, 0);
    try {
        result.scene = openBundleScene(input.path, input.loadTexture, result.lines, result.reason);
    } catch (const std::exception& e) {
        // A null scene is how the caller sees the failure; lines already listed stay in the
        // result.
        result.scene.reset();
        result.reason = describe(e);
    }
    return result;
}

SaveResult runSaveJob(const SaveInput& input, JobProgress& progress) {
    SaveResult result;
    // Stands in when the input has no catalogue. It is a local of the whole function because texts
    // may refer to it until the end.
    const MessageCatalogue written;
    const MessageCatalogue& texts = input.texts ? *input.texts : written;
    // Refers into the result, so what was noted before an early return still reaches the user.
    io::Diagnostics& diagnostics = result.diagnostics;
    try {
        progress.begin(JobStage::writing, 0);
        // No model gives ok false without any line.
        if (!input.model) return result;
        pipeline::BuiltOutput built;
        std::string problem;
        if (!pipeline::buildBundleOf(*input.model, {input.modelSettings, input.output, {}}, built,
                                     diagnostics, problem)) {
            result.lines.push_back(translateReason(texts, problem));
            return result;
        }
        // The last look at cancel: from here on the save runs to its end, so a cancel cannot
        // interrupt the writing.
        if (progress.cancel) return result; // nothing written yet
        const pipeline::OutputTarget target =
            pipeline::targetFor(input.model->sourcePath, input.bundlePath, input.output);
        // Every file the save reads is known first: no output may replace one of them.
        io::FilePlan plan;
        io::addToPlan(plan,
                      gpb::filesASaveReads(*input.model, target.withMaterial, target.templatePath,
                                           input.output.animations),
                      {});
        // Gets the same plan, which by now holds the files the save reads, so the copies are
        // planned with those known.
        pipeline::addTextureCopies(*input.model, input.output, target, &plan, built, diagnostics);
        // The bundle, its .material and the PNG copies are saved as a set: on any failure none of
        // the files changes.
        io::SaveSetResult saved = pipeline::commitOutput(built, target, &plan, {}, diagnostics);
        // Added before the failure line, so that the reason comes last.
        for (const std::string& line : saved.recovered) result.lines.push_back(line);
        if (!saved.ok)
            result.lines.push_back(io::fileNameOf(saved.path) + ": " + translateReason(texts, saved.reason));
        // Said only after a successful save; a failed one reports just its reason.
        if (saved.ok && !input.keptMaterial.empty())
            result.lines.push_back(io::fileNameOf(input.keptMaterial) + ": " + tr(texts, kKeptMaterialLine));
        result.ok = saved.ok;
    } catch (const std::exception& e) {
        result.ok = false;
        // An exception does not tell which file it concerns, so the line names the bundle.
        result.lines.push_back(io::fileNameOf(input.bundlePath) + ": " + translateReason(texts, describe(e)));
    }
    return result;
}

} // namespace app
