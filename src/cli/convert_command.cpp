#include "cli/convert_command.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <map>
#include <thread>
#include <unistd.h>

#include "cli/diagnostics_output.h"
#include "cli/progress.h"
#include "convert/converted_model.h"
#include "gpb/bundle_builder.h"
#include "gpb/bundle_writer.h"
#include "gpb/material_file.h"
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

void convertOne(Job& job, const ConvertArgs& args, const std::string& templatePath, Progress& progress) {
    auto say = [&job](const std::string& file, const std::string& text) {
        job.messages += "varnholt-cli: " + file + ": " + text + "\n";
        if (job.report.error.empty()) job.report.error = text;
    };
    io::Diagnostics& diagnostics = job.report.diagnostics;
    // Warnings come before the line that says why the input failed, if it did.
    auto tell = [&] { job.messages += diagnosticLines(job.input, diagnostics, args.quiet); };
    progress.step("reading " + job.input);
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

    progress.step("converting " + job.input);
    convert::ConvertedModel model;
    convert::convertDocument(model, args.scale, document, conversionOptions(args),
                             convert::loadTexturePathOnly, &diagnostics);
    document = {}; // the document is not needed any more; free it before building

    gpb::GpbBundle bundle;
    gpb::PrintLine note = [&](std::string_view line) { say(job.input, std::string(line)); };
    convert::ConvertOptions buildOptions;
    if (args.animations) buildOptions.push_back("useanim");
    // Its lines (skipped channels, refused descriptions) are all in the diagnostics.
    gpb::buildBundle(model, bundle, buildOptions, {}, &diagnostics);
    job.report.statistics = bundleStatistics(bundle, model.parts.size());
    job.report.converted = true;
    model.clear();
    tell();
    if (args.strict && diagnostics.hasWarnings()) {
        say(job.input, "warnings with --strict: nothing written");
        return;
    }

    progress.step("writing " + job.output);
    io::WriteResult written = gpb::writeBundle(bundle, job.output, note);
    if (!written.ok) {
        say(job.output, "cannot write: " + written.reason);
        return;
    }
    if (args.material) {
        std::string materialPath = gpb::materialPathFor(job.output);
        io::WriteResult m = gpb::writeMaterialFile(bundle, templatePath, materialPath, note);
        if (!m.ok) {
            say(materialPath, "cannot write: " + m.reason);
            return;
        }
    }
    job.ok = true;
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
    std::map<std::string, std::string> outputs; // key -> the input that writes it
    std::vector<bool> refused(jobs.size(), false);
    for (size_t i = 0; i < jobs.size(); ++i) {
        Job& job = jobs[i];
        std::vector<std::string> targets = {job.output};
        if (args.material) targets.push_back(gpb::materialPathFor(job.output));
        std::string why;
        for (const std::string& target : targets) {
            std::string key = sameFileKey(target);
            if (auto in = inputs.find(key); in != inputs.end())
                why = "the output " + target + " would replace the input " + in->second;
            else if (auto out = outputs.find(key); out != outputs.end())
                why = "the output " + target + " is already the output of " + out->second;
            if (!why.empty()) break;
        }
        if (!why.empty()) {
            refused[i] = true;
            job.messages = "varnholt-cli: " + job.input + ": " + why + "\n";
            job.report.error = why;
            continue;
        }
        for (const std::string& target : targets) outputs.emplace(sameFileKey(target), job.input);
    }

    std::string templatePath = args.templatePath.empty() ? gpb::defaultTemplatePath() : args.templatePath;
    Progress progress(jobs.size(), ::isatty(STDERR_FILENO) == 1);
    std::atomic<size_t> next{0};
    auto worker = [&] {
        for (size_t i; (i = next.fetch_add(1)) < jobs.size();) {
            Job& job = jobs[i];
            if (!refused[i]) convertOne(job, args, templatePath, progress);
            if (!job.messages.empty()) progress.print(job.messages);
            progress.finished();
        }
    };
    size_t threads = std::min<size_t>(size_t(args.jobs), jobs.size());
    std::vector<std::thread> pool;
    for (size_t t = 1; t < threads; ++t) pool.emplace_back(worker);
    worker();
    for (std::thread& t : pool) t.join();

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
