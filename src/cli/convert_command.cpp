#include "cli/convert_command.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <unistd.h>

#include "cli/diagnostics_output.h"
#include "cli/progress.h"
#include "cli/stop_signals.h"
#include "convert/converted_model.h"
#include "gpb/animation_description.h"
#include "gpb/bundle_builder.h"
#include "gpb/bundle_save.h"
#include "gpb/material_file.h"
#include "gpb/texture_export.h"
#include "io/display_text.h"
#include "io/file_plan.h"
#include "io/file_set_save.h"
#include "io/parallel_for.h"
#include "mqo/mqo_file.h"

namespace cli {

namespace {

struct Job {
    std::string input;
    std::string output;
    bool keepMaterial = false; // --keep-material and the .material is there: the bundle alone
    bool readsReport = false;  // a texture it reads is the report's file
    std::string messages;      // lines for stderr, printed when the job ends
    bool ok = false;
    ReportEntry report; // for --report
};

bool hasKind(const io::Diagnostics& diagnostics, const char* kind) {
    for (const io::Diagnostic& entry : diagnostics.entries)
        if (entry.kind == kind) return true;
    return false;
}

void convertOne(Job& job, const ConvertArgs& args, const std::string& templatePath, Progress& progress,
                const StopSignals& stop, io::FilePlan& plan) {
    auto say = [&job](const std::string& file, const std::string& text) {
        job.messages += io::escapeControlCharacters("varnholt-cli: " + file + ": " + text) + "\n";
        if (job.report.error.empty()) job.report.error = text;
    };
    auto stopped = [&] {
        if (stop.requested()) say(job.input, "stopped by a signal");
        return stop.requested();
    };
    io::Diagnostics& diagnostics = job.report.diagnostics;
    // A save into the model's folder cut short by a kill is settled before it is read.
    for (const std::string& line : io::settleFolderOf(job.input))
        job.messages += io::escapeControlCharacters("varnholt-cli: " + line) + "\n";
    // Warnings come before the line that says why the input failed, if it did.
    auto tell = [&] { job.messages += diagnosticLines(job.input, diagnostics, args.quiet); };
    progress.step("reading " + io::escapeControlCharacters(job.input));
    mqo::MqoDocument document;
    mqo::LoadResult loaded = mqo::loadMqoFile(job.input, document);
    if (loaded.status == mqo::LoadStatus::cannotOpen) {
        say(job.input, "cannot open: " + loaded.reason);
        return;
    }
    if (loaded.status != mqo::LoadStatus::ok) {
        say(job.input, loaded.reason);
        return;
    }
    diagnostics = std::move(loaded.diagnostics);
    if (!args.keepPartial && hasKind(diagnostics, io::kind::kEndsInsideChunk)) {
        tell();
        say(job.input, "the document is damaged (it ends inside a chunk); nothing written "
                       "(--keep-partial converts what was read)");
        return;
    }
    if (stopped()) return;

    if (std::string problem = gpb::bundleSizeProblem(document); !problem.empty()) {
        say(job.input, problem);
        return;
    }
    progress.step("converting " + io::escapeControlCharacters(job.input));
    convert::ConvertedModel model;
    convert::convertDocument(model, args.scale, std::move(document), conversionOptions(args),
                             convert::loadTexturePathOnly, &diagnostics);
    document = {}; // the document is not needed any more; free it before building
    if (std::string problem = gpb::bundleSizeProblem(model); !problem.empty()) {
        say(job.input, problem);
        return;
    }
    if (stopped()) return;

    progress.step("writing " + io::escapeControlCharacters(job.output));
    gpb::GpbBundle bundle;
    gpb::PrintLine note = [&](std::string_view line) { say(job.input, std::string(line)); };
    convert::ConvertOptions buildOptions;
    if (args.animations) buildOptions.push_back("useanim");
    // Its lines (skipped channels, refused descriptions) are all in the diagnostics.
    gpb::buildBundle(std::move(model), bundle, buildOptions, {}, &diagnostics);
    job.report.statistics = bundleStatistics(bundle, model.parts.size());
    job.report.converted = true;
    // The textures found join the plan: none of them may be an output of this run.
    std::vector<io::PlannedFile> textureReads;
    for (const auto& texture : model.textures)
        if (texture && !texture->path.empty())
            textureReads.push_back({texture->path, "the texture", job.input});
    if (std::string refused = io::addToPlan(plan, textureReads, {}); !refused.empty()) {
        say(job.input, refused + "; nothing written");
        // The report is written after every job: it must not be written over this texture either.
        for (const io::PlannedFile& texture : textureReads)
            if (!args.reportPath.empty() && io::sameExistingFile(texture.path, args.reportPath))
                job.readsReport = true;
        return;
    }
    const bool withMaterial = args.material && !job.keepMaterial;
    std::unique_ptr<gpb::TextureExport> textures;
    if (withMaterial && args.texturesPng) {
        gpb::TextureExportOptions exportOptions;
        exportOptions.plan = &plan;
        exportOptions.owner = job.input;
        textures = gpb::exportTexturesAsPng(model, gpb::materialPathFor(job.output), bundle, &diagnostics,
                                            exportOptions);
    }
    if (withMaterial) gpb::reportTexturesTheEngineCannotLoad(bundle, diagnostics);
    if (withMaterial && !args.texturesPng)
        gpb::reportTexturesNotBesideMaterial(model, bundle, gpb::materialPathFor(job.output), diagnostics);
    model.clear();
    tell();
    if (args.strict && diagnostics.hasWarnings()) {
        say(job.input, "warnings with --strict: nothing written");
        return;
    }
    if (stopped()) return;

    gpb::BundleSaveRequest request;
    request.bundlePath = job.output;
    request.withMaterial = withMaterial;
    request.templatePath = templatePath;
    request.plan = &plan;
    request.owner = job.input;
    if (textures) request.extra = textures->files;
    request.options.stopRequested = [&stop] { return stop.requested(); };
    io::SaveSetResult saved = gpb::saveBundleFiles(bundle, request, note);
    for (const std::string& line : saved.recovered)
        job.messages += io::escapeControlCharacters("varnholt-cli: " + line) + "\n";
    if (saved.ok && job.keepMaterial && !args.quiet)
        job.messages += io::escapeControlCharacters("varnholt-cli: " + gpb::materialPathFor(job.output) +
                                                    ": kept as it is (--keep-material)") +
                        "\n";
    if (!saved.ok) {
        if (args.material && saved.path == templatePath)
            say(job.input, saved.reason);
        else
            say(saved.path, "cannot write: " + saved.reason);
        return;
    }
    job.ok = true;
}

// No exception leaves a job: whatever one throws (memory exhausted, a library's error) becomes
// that input's error, and the other jobs go on.
void runJob(Job& job, const ConvertArgs& args, const std::string& templatePath, Progress& progress,
            const StopSignals& stop, io::FilePlan& plan) {
    std::string failure;
    try {
        convertOne(job, args, templatePath, progress, stop, plan);
        return;
    } catch (const std::bad_alloc&) {
        failure = "out of memory";
    } catch (const std::exception& e) {
        failure = std::string("failed: ") + e.what();
    } catch (...) {
        failure = "failed: unknown error";
    }
    job.ok = false;
    job.messages += io::escapeControlCharacters("varnholt-cli: " + job.input + ": " + failure) + "\n";
}

} // namespace

int runConvert(const ConvertArgs& args) {
    std::vector<Job> jobs;
    for (const std::string& input : args.inputs) {
        Job job;
        job.input = input;
        job.output = args.output.empty() ? defaultOutputFor(input) : args.output;
        jobs.push_back(std::move(job));
    }
    // Every file the run reads and writes is planned before anything is written: an output that
    // is an input or another output (compared as files, not names) is refused. The report
    // belongs to the whole run; a bundle or .material to its input alone.
    io::FilePlan plan;
    std::string templatePath = args.templatePath.empty() ? gpb::defaultTemplatePath() : args.templatePath;
    std::vector<io::PlannedFile> reads;
    for (const Job& job : jobs) {
        reads.push_back({job.input, "the model", {}});
        if (args.animations)
            reads.push_back({gpb::animationPathFor(job.input), "the animation description", job.input});
    }
    if (args.material) reads.push_back({templatePath, "the template", {}});
    if (std::string refused = io::addToPlan(plan, reads, {}); !refused.empty()) {
        std::fprintf(stderr, "%s\n",
                     io::escapeControlCharacters("varnholt-cli: " + refused + "; nothing written").c_str());
        return 1;
    }
    std::vector<bool> refused(jobs.size(), false);
    for (size_t i = 0; i < jobs.size(); ++i) {
        Job& job = jobs[i];
        const std::string materialPath = gpb::materialPathFor(job.output);
        std::vector<io::PlannedFile> writes = {{job.output, "the bundle", job.input}};
        std::string why;
        if (args.material && (materialPath == job.output || io::sameExistingFile(materialPath, job.output)))
            why = "the output " + job.output +
                  " would be its own .material file; choose a name that does not end in \".material\"";
        job.keepMaterial = args.material && args.keepMaterial && io::fileKeyOf(materialPath) &&
                           io::fileKeyOf(materialPath)->name.empty();
        if (args.material && !job.keepMaterial) writes.push_back({materialPath, "the .material", job.input});
        if (why.empty()) why = io::addToPlan(plan, {}, writes);
        if (!why.empty()) {
            refused[i] = true;
            job.messages = io::escapeControlCharacters("varnholt-cli: " + job.input + ": " + why) + "\n";
            job.report.error = why;
        }
    }

    // The report is written whatever the jobs do: one that is any other file refuses the run.
    if (!args.reportPath.empty()) {
        if (std::string refused = io::addToPlan(plan, {}, {{args.reportPath, "the report", {}}});
            !refused.empty()) {
            std::fprintf(
                stderr, "%s\n",
                io::escapeControlCharacters("varnholt-cli: " + refused + "; nothing written").c_str());
            return 1;
        }
    }

    StopSignals stop;
    auto progress = std::make_unique<Progress>(jobs.size(), ::isatty(STDERR_FILENO) == 1);
    // -j N runs N jobs at once even on fewer cores; the reading and conversion inside each job
    // then share the cores that are left (none, usually) instead of starting threads of their own.
    io::parallelFor(
        jobs.size(),
        [&](size_t i, unsigned) {
            if (stop.requested()) return;
            Job& job = jobs[i];
            if (!refused[i]) runJob(job, args, templatePath, *progress, stop, plan);
            if (!job.messages.empty()) progress->print(job.messages);
            progress->finished();
        },
        io::Parallelism{static_cast<unsigned>(std::max(1, args.jobs)), true});
    progress.reset();
    stop.reraise();

    bool allOk = true;
    for (const Job& job : jobs) allOk = allOk && job.ok;
    if (!args.reportPath.empty()) {
        for (const Job& job : jobs)
            if (job.readsReport) {
                std::fprintf(stderr, "%s\n",
                             io::escapeControlCharacters("varnholt-cli: the report " + args.reportPath +
                                                         " would replace a texture of " + job.input +
                                                         "; not written")
                                 .c_str());
                return 1;
            }
        std::vector<ReportEntry> entries;
        for (Job& job : jobs) {
            job.report.input = job.input;
            job.report.output = job.output;
            job.report.ok = job.ok;
            entries.push_back(std::move(job.report));
        }
        io::WriteResult written = io::writeFileAtomic(args.reportPath, reportJson(entries));
        if (!written.ok) {
            std::fprintf(stderr, "varnholt-cli: %s: cannot write: %s\n", args.reportPath.c_str(),
                         written.reason.c_str());
            return 1;
        }
    }
    return allOk ? 0 : 1;
}

} // namespace cli
