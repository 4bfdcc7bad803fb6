#pragma once
// Names and folders the file dialogs start from, and the name a save ends with.
#include "platform/dialogs.h"

#include <string>

namespace app {

// The folder part of a path, without the last "/" ("" when there is none).
std::string folderOf(const std::string& path);

// Where the save dialog starts for a model read from sourcePath: the model's base name with
// ".gpb", in lastSaveFolder when one is known, else beside the model.
platform::FileSuggestion bundleSaveSuggestion(const std::string& sourcePath,
                                              const std::string& lastSaveFolder);

// A name typed without an extension gets ".gpb"; any other name stays as typed.
std::string withBundleExtension(const std::string& path);

} // namespace app
