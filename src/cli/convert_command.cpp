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
#include "gpb/bundle_builder.h"
#include "gpb/bundle_save.h"
#include "gpb/material_file.h"
#include "gpb/texture_export.h"
#include "io/display_text.h"
#include "io/parallel_for.h"
#include "mqo/mqo_file.h"

namespace cli {

namespace {

struct Job {
    std::string input;
    std::string output;
    std::string messages; // lines for stderr, printed when the job ends
    bool ok = false;
    ReportEntry report; // for --report
};

bool hasKind(const io::Diagnostics& diagnostics, const char* kind) {
    for (const io::Diagnostic& entry : diagnostics.entries)
        if (entry.kind == kind) return true;
    return false;
}

std::string sameFileKey(const std::string& path) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
    if (ec) p = std::filesystem::absolute(path, ec).lexically_normal();
    return p.string();
}

void convertOne(Job& job, const ConvertArgs& args, const std::string& templatePath, Progress& progress,
                const StopSignals& stop) {
    auto say = [&job](const std::string& file, const std::string& text) {
        job.messages += io::escapeControlCharacters("varnholt-cli: " + file + ": " + text) + "\n";
        if (job.report.error.empty()) job.report.error = text;
    };
    auto stopped = [&] {
        if (stop.requested()) say(job.input, "stopped by a signal");
        return stop.requested();
    };
    io::Diagnostics& diagnostics = job.report.diagnostics;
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
    std::unique_ptr<gpb::TextureExport> textures;
    if (args.material && args.texturesPng)
        textures = gpb::exportTexturesAsPng(model, gpb::materialPathFor(job.output), bundle, &diagnostics);
    if (args.material) gpb::reportTexturesTheEngineCannotLoad(bundle, diagnostics);
    model.clear();
    tell();
    if (args.strict && diagnostics.hasWarnings()) {
        say(job.input, "warnings with --strict: nothing written");
        return;
    }
    if (stopped()) return;

    gpb::BundleSaveRequest request;
    request.bundlePath = job.output;
    request.withMaterial = args.material;
    request.templatePath = templatePath;
    if (textures) request.extra = textures->files;
    request.options.stopRequested = [&stop] { return stop.requested(); };
    io::SaveSetResult saved = gpb::saveBundleFiles(bundle, request, note);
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
            const StopSignals& stop) {
    std::string failure;
    try {
        convertOne(job, args, templatePath, progress, stop);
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
    // Refuse outputs (the bundle and its material file) that would overwrite an input or another
    // input's result.
    std::map<std::string, std::string> inputs; // key -> input as given
    for (const Job& job : jobs) inputs.emplace(sameFileKey(job.input), job.input);
    std::string templatePath = args.templatePath.empty() ? gpb::defaultTemplatePath() : args.templatePath;
    if (args.material) inputs.emplace(sameFileKey(templatePath), templatePath);
    std::map<std::string, std::string> outputs; // key -> the input that writes it
    std::vector<bool> refused(jobs.size(), false);
    for (size_t i = 0; i < jobs.size(); ++i) {
        Job& job = jobs[i];
        std::vector<std::string> targets = {job.output};
        if (args.material) targets.push_back(gpb::materialPathFor(job.output));
        std::string why;
        if (targets.size() == 2 && sameFileKey(targets[0]) == sameFileKey(targets[1]))
            why = "the output " + targets[0] +
                  " would be its own .material file; choose a name that does not end "
                  "in \".material\"";
        for (const std::string& target : targets) {
            if (!why.empty()) break;
            std::string key = sameFileKey(target);
            if (auto in = inputs.find(key); in != inputs.end())
                why = "the output " + target + " would replace the input " + in->second;
            else if (auto out = outputs.find(key); out != outputs.end())
                why = "the output " + target + " is already the output of " + out->second;
            if (!why.empty()) break;
        }
        if (!why.empty()) {
            refused[i] = true;
            job.messages = io::escapeControlCharacters("varnholt-cli: " + job.input + ": " + why) + "\n";
            job.report.error = why;
            continue;
        }
        for (const std::string& target : targets) outputs.emplace(sameFileKey(target), job.input);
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
            if (!refused[i]) runJob(job, args, templatePath, *progress, stop);
            if (!job.messages.empty()) progress->print(job.messages);
            progress->finished();
        },
        io::Parallelism{static_cast<unsigned>(std::max(1, args.jobs)), true});
    progress.reset();
    stop.reraise();

    bool allOk = true;
    for (const Job& job : jobs) allOk = allOk && job.ok;
    if (!args.reportPath.empty()) {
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
