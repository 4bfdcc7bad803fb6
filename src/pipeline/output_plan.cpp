#include "pipeline/output_plan.h"

#include <filesystem>
#include <map>

#include "gpb/material_file.h"

namespace pipeline {

namespace {

// Two spellings of one file give one key: links and "." / ".." resolved as far as they exist.
std::string sameFileKey(const std::string& path) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
    if (ec) p = std::filesystem::absolute(path, ec).lexically_normal();
    return p.string();
}

} // namespace

OutputPlan planConversion(const std::string& input, const std::string& bundlePath,
                          const OutputSettings& settings) {
    OutputPlan plan;
    plan.input = input;
    plan.reads.push_back(input);
    plan.bundlePath = bundlePath;
    plan.writes.push_back(bundlePath);
    if (settings.material) {
        plan.templatePath = templatePathOf(settings);
        plan.reads.push_back(plan.templatePath);
        plan.materialPath = gpb::materialPathFor(bundlePath);
        plan.writes.push_back(plan.materialPath);
    }
    return plan;
}

OutputPlan planPicture(const std::string& input, const std::string& output) {
    OutputPlan plan;
    plan.input = input;
    plan.reads.push_back(input);
    plan.writes.push_back(output);
    return plan;
}

std::vector<std::string> refuseCollisions(const std::vector<OutputPlan>& plans) {
    std::map<std::string, std::string> inputs; // key -> the file as given
    for (const OutputPlan& plan : plans) inputs.emplace(sameFileKey(plan.input), plan.input);
    for (const OutputPlan& plan : plans)
        for (const std::string& read : plan.reads) inputs.emplace(sameFileKey(read), read);
    std::map<std::string, std::string> outputs; // key -> the input whose plan writes it
    std::vector<std::string> refusals(plans.size());
    for (size_t i = 0; i < plans.size(); ++i) {
        const OutputPlan& plan = plans[i];
        std::string why;
        if (!plan.materialPath.empty() && sameFileKey(plan.bundlePath) == sameFileKey(plan.materialPath))
            why = "the output " + plan.bundlePath +
                  " would be its own .material file; choose a name that does not end "
                  "in \".material\"";
        for (const std::string& target : plan.writes) {
            if (!why.empty()) break;
            std::string key = sameFileKey(target);
            if (auto in = inputs.find(key); in != inputs.end())
                why = "the output " + target + " would replace the input " + in->second;
            else if (auto out = outputs.find(key); out != outputs.end())
                why = "the output " + target + " is already the output of " + out->second;
        }
        if (!why.empty()) {
            refusals[i] = why;
            continue;
        }
        for (const std::string& target : plan.writes) outputs.emplace(sameFileKey(target), plan.input);
    }
    return refusals;
}

io::SaveSetResult commitFiles(const OutputPlan&, const std::vector<io::FileToSave>& files,
                              const io::SaveSetOptions& options) {
    return io::saveFileSet(files, options);
}

} // namespace pipeline
