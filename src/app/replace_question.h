// Before a save replaces files that are there, the window asks, naming every one of them (the
// bundle, the .material, the PNG copies of the textures): replace them all, keep the existing
// .material (save the bundle only), or cancel. Hand-edited .material files are common.
#pragma once

#include <string>
#include <vector>

#include "app/file_jobs.h"
#include "app/message_catalogue.h"
#include "platform/dialogs.h"

namespace app {

struct ReplacedFiles {
    std::vector<std::string> paths; // existing files the save would replace, bundle first
    std::string material;           // the existing .material among them, "" when none
};

// Why input may not be saved at all, before anything is asked: its bundle or .material would be a
// file the save reads (the model, the template, a texture). "" when it may.
std::string refusedOutputs(const SaveInput& input);

// What saving input would replace, as the folder is now.
ReplacedFiles filesTheSaveReplaces(const SaveInput& input);

// The question about them, in the window's words.
platform::ReplaceQuestion replaceQuestionFor(const ReplacedFiles& files, const MessageCatalogue& texts);

// Asks when the save replaces anything and applies the answer to input: false when the user
// cancelled; keeping the .material saves the bundle alone (no .material, no texture copies) and
// sets input.keptMaterial. An empty dialog slot replaces, as the command line does.
bool confirmReplacing(const platform::Dialogs& dialogs, const MessageCatalogue& texts, SaveInput& input);

} // namespace app
