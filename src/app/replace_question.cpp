/*
 * Works out which files a save would write and compares them with two things: the files the save
 * reads, through an io::FilePlan, and what is on the disk now. confirmReplacing joins the second
 * check to the dialog: it collects the existing files, builds the question and changes the input
 * to fit the answer, so the save has to use that same input afterwards.
 */
#include "app/replace_question.h"

#include <sys/stat.h>

#include <algorithm>

#include "app/ui_text.h"
#include "gpb/bundle_save.h"
#include "gpb/material_file.h"
#include "gpb/texture_export.h"

namespace app {

namespace {

// lstat does not follow links, so a symbolic link counts as existing even when its target is gone.
// A failed call for whatever reason counts as not there.
bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

} // namespace

std::string refusedOutputs(const SaveInput& input) {
    if (!input.model) return "";
    const pipeline::OutputSettings& output = input.output;
    std::vector<io::PlannedFile> writes = {{input.bundlePath, "the bundle"}};
    if (output.material) writes.push_back({gpb::materialPathFor(input.bundlePath), "the .material"});
    io::FilePlan plan;
    return io::addToPlan(
        plan, gpb::filesASaveReads(*input.model, output.material, output.templatePath, output.animations),
        writes);
}

ReplacedFiles filesTheSaveReplaces(const SaveInput& input) {
    ReplacedFiles files;
    if (exists(input.bundlePath)) files.paths.push_back(input.bundlePath);
    // Texture copies are only looked for together with a .material, since their paths are planned
    // from its path.
    if (!input.output.material) return files;
    const std::string material = gpb::materialPathFor(input.bundlePath);
    if (exists(material)) {
        files.paths.push_back(material);
        files.material = material;
    }
    if (input.output.texturesPng && input.model)
        for (const std::string& copy : gpb::plannedTextureCopies(*input.model, material))
            if (exists(copy)) files.paths.push_back(copy);
    return files;
}

platform::ReplaceQuestion replaceQuestionFor(const ReplacedFiles& files, const MessageCatalogue& texts) {
    platform::ReplaceQuestion q;
    q.title = tr(texts, kReplaceTitle);
    q.text = tr(texts, kReplaceText);
    q.files = files.paths;
    q.replaceAllCaption = tr(texts, kReplaceAll);
    if (!files.material.empty()) q.keepMaterialCaption = tr(texts, kReplaceKeepMaterial);
    q.cancelCaption = tr(texts, kReplaceCancel);
    return q;
}

bool confirmReplacing(const platform::Dialogs& dialogs, const MessageCatalogue& texts, SaveInput& input) {
    const ReplacedFiles files = filesTheSaveReplaces(input);
    if (files.paths.empty() || !dialogs.confirmReplace) return true;
    switch (dialogs.confirmReplace(replaceQuestionFor(files, texts))) {
    case platform::ReplaceChoice::replaceAll:
        return true;
    case platform::ReplaceChoice::keepMaterial:
        if (files.material.empty()) return false; // not offered
        input.output.material = false;
        // Cleared along with the .material, so asking filesTheSaveReplaces again with this input
        // would list the bundle at most.
        input.output.texturesPng = false;
        input.keptMaterial = files.material;
        return true;
    case platform::ReplaceChoice::cancel:
        break;
    }
    return false;
}

} // namespace app
