#include "cli/convert_command.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <unistd.h>

#include "cli/dependency_file.h"
#include "cli/diagnostics_output.h"
#include "cli/progress.h"
#include "cli/stop_signals.h"
#include "gpb/animation_description.h"
#include "gpb/material_file.h"
#include "io/display_text.h"
#include "io/file_plan.h"
#include "io/file_set_save.h"
#include "io/parallel_for.h"
#include "io/path_names.h"
#include "pipeline/bundle_output.h"
#include "pipeline/model_open.h"
#include "pipeline/output_plan.h"

namespace cli {

namespace {

struct Job {
    std::string input;
    std::string output;
    bool readsReport = false;       // a texture it reads is the report's file
    std::string messages;           // lines for stderr, printed when the job ends
    std::string wrote;              // the line on stdout that says what was written
    std::vector<std::string> reads; // every file the conversion read, for --depfile
    bool ok = false;
    ReportEntry report; // for --report
};

// "wrote out/robot.gpb, robot.material, 2 textures": the .material by its file name when it lies
// beside the bundle, as the copies do beside it.
std::string writtenLine(const std::string& bundle, const std::string& material, size_t textures) {
    std::string line = "wrote " + bundle;
    if (!material.empty()) {
        const bool beside = io::folderOf(material) == io::folderOf(bundle);
        line += ", " + (beside ? material.substr(io::folderOf(material).size()) : material);
    }
    if (textures > 0) line += ", " + std::to_string(textures) + (textures == 1 ? " texture" : " textures");
    return line;
}

void convertOne(Job& job, const ConvertArgs& args, pipeline::OutputTarget target, Progress& progress,
                StopSignals& stop, io::FilePlan& plan, io::SettledFolders& settled) {
    auto say = [&job](const std::string& file, const std::string& text) {
        job.messages += io::escapeControlCharacters("varnholt-cli: " + file + ": " + text) + "\n";
        if (job.report.error.empty()) job.report.error = text;
    };
    auto stopped = [&] {
        if (stop.requested()) say(job.input, "stopped by a signal");
        return stop.requested();
    };
    const pipeline::ConversionSettings& settings = args.settings;
    io::Diagnostics& diagnostics = job.report.diagnostics;
    // The diagnostics are told as they are found, each once: the warnings before the line that
    // says why the input failed, if it did, and the writer's after the save.
    size_t told = 0;
    auto tell = [&] {
        io::Diagnostics found;
        found.entries.assign(diagnostics.entries.begin() + static_cast<std::ptrdiff_t>(told),
                             diagnostics.entries.end());
        told = diagnostics.entries.size();
        job.messages += diagnosticLines(job.input, found, args.quiet);
    };

    pipeline::OpenRequest request;
    request.path = job.input;
    request.settings = settings.model;
    request.keepPartial = settings.checks.keepPartial;
    request.loadTexture = convert::loadTexturePathOnly;
    request.stop = [&stop] { return stop.requested(); };
    request.onStage = [&](pipeline::OpenStage stage, size_t) {
        progress.step((stage == pipeline::OpenStage::reading ? "reading " : "converting ") +
                      io::escapeControlCharacters(job.input));
    };
    pipeline::OpenedModel opened = pipeline::openModel(request);
    diagnostics = std::move(opened.diagnostics);
    switch (opened.failure) {
    case pipeline::OpenFailure::none:
        break;
    case pipeline::OpenFailure::cannotOpen:
        say(job.input, "cannot open: " + opened.reason);
        return;
    case pipeline::OpenFailure::damaged:
        tell();
        say(job.input, "the document is damaged (it ends inside a chunk); nothing written "
                       "(--keep-partial converts what was read)");
        return;
    case pipeline::OpenFailure::stopped:
        stopped();
        return;
    case pipeline::OpenFailure::notAModel:
    case pipeline::OpenFailure::tooLarge:
    case pipeline::OpenFailure::error:
        say(job.input, opened.reason);
        return;
    }
    convert::ConvertedModel& model = opened.model;
    if (stopped()) return;

    progress.step("writing " + io::escapeControlCharacters(job.output));
    pipeline::BuiltOutput built;
    std::string problem;
    if (!pipeline::buildBundleOf(std::move(model), settings, built, diagnostics, problem)) {
        say(job.input, problem);
        return;
    }
    job.report.statistics = bundleStatistics(built.bundle, model.parts.size());
    job.report.converted = true;
    // The textures found join the plan: none of them may be an output of this run.
    if (std::string refused = pipeline::planTextureReads(plan, model, job.input); !refused.empty()) {
        say(job.input, refused + "; nothing written");
        // The report is written after every job: it must not be written over this texture either.
        for (const convert::TextureHandle& texture : model.textures)
            if (texture && !texture->path.empty() && !args.reportPath.empty() &&
                io::sameExistingFile(texture->path, args.reportPath))
                job.readsReport = true;
        return;
    }
    pipeline::addTextureCopies(model, settings.output, target, &plan, built, diagnostics);
    job.reads.push_back(job.input);
    if (!opened.companion.empty()) job.reads.push_back(opened.companion);
    if (settings.output.animations) {
        const std::string description = gpb::animationPathFor(job.input);
        if (::access(description.c_str(), F_OK) == 0) job.reads.push_back(description);
    }
    if (target.withMaterial) job.reads.push_back(target.templatePath);
    for (const convert::TextureHandle& texture : model.textures)
        if (texture && !texture->path.empty())
            job.reads.push_back(std::filesystem::path(texture->path).lexically_normal().string());
    model.clear();
    tell();
    if (settings.checks.strict && diagnostics.hasWarnings()) {
        say(job.input, "warnings with --strict: nothing written");
        return;
    }
    if (stopped()) return;

    const size_t textureCopies = built.textures ? built.textures->files.size() : 0;
    io::SaveSetOptions options;
    options.stopRequested = [&stop] { return stop.requested(); };
    options.settled = &settled;
    io::SaveSetResult saved;
    {
        StopSignals::Commit commit(stop); // a signal now waits for the save to finish or undo itself
        saved = pipeline::commitOutput(built, target, &plan, options, diagnostics);
    }
    tell();
    for (const std::string& line : saved.recovered)
        job.messages += io::escapeControlCharacters("varnholt-cli: " + line) + "\n";
    if (saved.ok && target.keptMaterial && !args.quiet)
        job.messages += io::escapeControlCharacters("varnholt-cli: " + gpb::materialPathFor(job.output) +
                                                    ": kept as it is (--keep-material)") +
                        "\n";
    if (!saved.ok) {
        if (settings.output.material && saved.path == target.templatePath)
            say(job.input, saved.reason);
        else
            say(saved.path, "cannot write: " + saved.reason);
        return;
    }
    job.ok = true;
    if (!args.quiet)
        job.wrote =
            io::escapeControlCharacters(writtenLine(
                job.output, target.withMaterial ? gpb::materialPathFor(job.output) : "", textureCopies)) +
            "\n";
}

// No exception leaves a job: whatever one throws (memory exhausted, a library's error) becomes
// that input's error, and the other jobs go on.
void runJob(Job& job, const ConvertArgs& args, const pipeline::OutputTarget& target, Progress& progress,
            StopSignals& stop, io::FilePlan& plan, io::SettledFolders& settled) {
    std::string failure;
    try {
        convertOne(job, args, target, progress, stop, plan, settled);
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
    if (std::string refused =
            io::addToPlan(plan, pipeline::filesARunReads(args.inputs, args.settings.output), {});
        !refused.empty()) {
        std::fprintf(stderr, "%s\n",
                     io::escapeControlCharacters("varnholt-cli: " + refused + "; nothing written").c_str());
        return 1;
    }
    std::vector<pipeline::OutputTarget> targets;
    std::vector<bool> refused(jobs.size(), false);
    for (size_t i = 0; i < jobs.size(); ++i) {
        Job& job = jobs[i];
        targets.push_back(pipeline::targetFor(job.input, job.output, args.settings.output));
        if (std::string why = pipeline::planOutputs(plan, targets.back(), args.settings.output);
            !why.empty()) {
            refused[i] = true;
            job.messages = io::escapeControlCharacters("varnholt-cli: " + job.input + ": " + why) + "\n";
            job.report.error = why;
        }
    }

    if (!args.depfilePath.empty()) {
        if (std::string depfileRefused =
                io::addToPlan(plan, {}, {{args.depfilePath, "the dependency file", {}}});
            !depfileRefused.empty()) {
            std::fprintf(
                stderr, "%s\n",
                io::escapeControlCharacters("varnholt-cli: " + depfileRefused + "; nothing written").c_str());
            return 1;
        }
    }
    // The report is written whatever the jobs do: one that is any other file refuses the run.
    if (!args.reportPath.empty()) {
        if (std::string reportRefused = io::addToPlan(plan, {}, {{args.reportPath, "the report", {}}});
            !reportRefused.empty()) {
            std::fprintf(
                stderr, "%s\n",
                io::escapeControlCharacters("varnholt-cli: " + reportRefused + "; nothing written").c_str());
            return 1;
        }
    }

    StopSignals stop;
    io::SettledFolders settled; // each output folder is settled before the run's first save there
    auto progress = std::make_unique<Progress>(jobs.size(), ::isatty(STDERR_FILENO) == 1);
    // -j N runs N jobs at once even on fewer cores; the reading and conversion inside each job
    // then share the cores that are left (none, usually) instead of starting threads of their own.
    io::parallelFor(
        jobs.size(),
        [&](size_t i, unsigned) {
            if (stop.requested()) return;
            Job& job = jobs[i];
            if (!refused[i]) runJob(job, args, targets[i], *progress, stop, plan, settled);
            if (!job.messages.empty()) progress->print(job.messages);
            if (!job.wrote.empty()) progress->printOut(job.wrote);
            progress->finished();
        },
        io::Parallelism{static_cast<unsigned>(std::max(1, args.jobs)), true});
    progress.reset();
    stop.reraise();

    bool allOk = true;
    size_t converted = 0;
    for (const Job& job : jobs) {
        allOk = allOk && job.ok;
        converted += job.ok ? 1 : 0;
    }
    if (jobs.size() > 1 && !args.quiet) std::printf("converted %zu of %zu models\n", converted, jobs.size());
    // The dependency file names what every bundle was made from: written only when all were made.
    if (!args.depfilePath.empty() && allOk) {
        std::vector<DependencyRule> rules;
        for (const Job& job : jobs) rules.push_back({job.output, job.reads});
        std::string text, why;
        io::WriteResult written;
        if (dependencyFileText(rules, text, why)) {
            written = io::writeFileAtomic(args.depfilePath, text);
            why = written.reason;
        }
        if (!why.empty() || !written.ok) {
            std::fprintf(
                stderr, "%s\n",
                io::escapeControlCharacters("varnholt-cli: " + args.depfilePath + ": cannot write: " + why)
                    .c_str());
            allOk = false;
        }
    }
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
