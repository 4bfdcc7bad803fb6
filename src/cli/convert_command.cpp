#include "cli/convert_command.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>
#include <unistd.h>

#include "cli/diagnostics_output.h"
#include "cli/progress.h"
#include "cli/stop_signals.h"
#include "io/display_text.h"
#include "pipeline/bundle_output.h"
#include "pipeline/model_open.h"
#include "pipeline/output_plan.h"

namespace cli {

namespace {

struct Job {
    std::string input;
    std::string output;
    std::string messages; // lines for stderr, printed when the job ends
    bool ok = false;
    ReportEntry report; // for --report
};

void convertOne(Job& job, const ConvertArgs& args, const pipeline::OutputPlan& planned, Progress& progress,
                const StopSignals& stop) {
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
    // Warnings come before the line that says why the input failed, if it did.
    auto tell = [&] { job.messages += diagnosticLines(job.input, diagnostics, args.quiet); };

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
    // Its lines (skipped channels, refused descriptions) are all in the diagnostics.
    if (!pipeline::buildOutput(model, settings.model, settings.output, job.output, built, diagnostics, {},
                               problem)) {
        say(job.input, problem);
        return;
    }
    job.report.statistics = bundleStatistics(built.bundle, model.parts.size());
    job.report.converted = true;
    pipeline::OutputPlan plan = planned;
    pipeline::addBuiltFiles(plan, model, built);
    model.clear();
    tell();
    if (settings.checks.strict && diagnostics.hasWarnings()) {
        say(job.input, "warnings with --strict: nothing written");
        return;
    }
    if (stopped()) return;

    io::SaveSetOptions options;
    options.stopRequested = [&stop] { return stop.requested(); };
    gpb::PrintLine note = [&](std::string_view line) { say(job.input, std::string(line)); };
    io::SaveSetResult saved = pipeline::commitOutput(built, plan, options, note);
    if (!saved.ok) {
        if (!plan.materialPath.empty() && saved.path == plan.templatePath)
            say(job.input, saved.reason);
        else
            say(saved.path, "cannot write: " + saved.reason);
        return;
    }
    job.ok = true;
}

// No exception leaves a job: whatever one throws (memory exhausted, a library's error) becomes
// that input's error, and the other jobs go on.
void runJob(Job& job, const ConvertArgs& args, const pipeline::OutputPlan& plan, Progress& progress,
            const StopSignals& stop) {
    std::string failure;
    try {
        convertOne(job, args, plan, progress, stop);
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
    std::vector<pipeline::OutputPlan> plans;
    for (const Job& job : jobs)
        plans.push_back(pipeline::planConversion(job.input, job.output, args.settings.output));
    const std::vector<std::string> refusals = pipeline::refuseCollisions(plans);
    for (size_t i = 0; i < jobs.size(); ++i) {
        if (refusals[i].empty()) continue;
        jobs[i].messages =
            io::escapeControlCharacters("varnholt-cli: " + jobs[i].input + ": " + refusals[i]) + "\n";
        jobs[i].report.error = refusals[i];
    }

    StopSignals stop;
    auto progress = std::make_unique<Progress>(jobs.size(), ::isatty(STDERR_FILENO) == 1);
    std::atomic<size_t> next{0};
    auto worker = [&] {
        for (size_t i; !stop.requested() && (i = next.fetch_add(1)) < jobs.size();) {
            Job& job = jobs[i];
            if (refusals[i].empty()) runJob(job, args, plans[i], *progress, stop);
            if (!job.messages.empty()) progress->print(job.messages);
            progress->finished();
        }
    };
    size_t threads = std::min<size_t>(size_t(args.jobs), jobs.size());
    std::vector<std::thread> pool;
    for (size_t t = 1; t < threads; ++t) pool.emplace_back(worker);
    worker();
    for (std::thread& t : pool) t.join();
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
