// The files one run reads and writes, known before anything is written. Every path that writes
// (the window's save, `convert`, `render`) makes a plan, checks it, then commits it, so a check
// made here holds for all of them.
#pragma once

#include <string>
#include <vector>

#include "io/file_set_save.h"
#include "pipeline/conversion_settings.h"

namespace pipeline {

struct OutputPlan {
    std::string input;               // the model file
    std::vector<std::string> reads;  // every file read: input, template, textures
    std::vector<std::string> writes; // every file written: bundle, .material, PNG copies, picture
    std::string bundlePath;          // "" when the run writes no bundle (render)
    std::string materialPath;        // "" without a .material
    std::string templatePath;        // read when materialPath is set
};

// The plan of converting input into bundlePath: reads the input (and the template with a
// .material), writes the bundle (and the .material). Textures join it once they are known
// (addBuiltFiles).
OutputPlan planConversion(const std::string& input, const std::string& bundlePath,
                          const OutputSettings& settings);

// The plan of drawing input into the picture at output.
OutputPlan planPicture(const std::string& input, const std::string& output);

// Checks the plans of one batch before anything is written: an output that is one of the
// batch's inputs, or an output of an earlier plan, or a bundle that would be its own .material.
// One entry per plan: "" when it may go ahead, else why not (one line). Later plans are checked
// against the earlier ones that went ahead.
std::vector<std::string> refuseCollisions(const std::vector<OutputPlan>& plans);

// Writes files (the plan's writes, with their content) as one set.
io::SaveSetResult commitFiles(const OutputPlan& plan, const std::vector<io::FileToSave>& files,
                              const io::SaveSetOptions& options = {});

} // namespace pipeline
