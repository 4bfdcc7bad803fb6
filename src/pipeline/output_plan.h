// The files one run reads and writes, known before anything is written (io/file_plan.h compares
// them as files). `convert` plans every input's outputs up front and the textures as they are
// found; the save of each output set checks its files again against the same plan. The window
// saves with a plan of that save alone.
#pragma once

#include <string>
#include <vector>

#include "convert/converted_model.h"
#include "io/file_plan.h"
#include "pipeline/conversion_settings.h"

namespace pipeline {

// Where one conversion's files go.
struct OutputTarget {
    std::string input;         // the model; named as the files' owner in messages
    std::string bundlePath;    // the .gpb
    std::string templatePath;  // read when withMaterial
    bool withMaterial = true;  // the .material is written (material on and not kept)
    bool keptMaterial = false; // keepMaterial found a .material there and leaves it as it is
};

// The target of converting input into bundlePath with settings (before planOutputs decides
// whether an existing .material is kept).
OutputTarget targetFor(const std::string& input, const std::string& bundlePath,
                       const OutputSettings& settings);

// What a run reads before any model is converted: the models, their animation descriptions (with
// animations) and the template (with a .material).
std::vector<io::PlannedFile> filesARunReads(const std::vector<std::string>& inputs,
                                            const OutputSettings& settings);

// Adds target's bundle and .material to plan. With keepMaterial and a .material already there,
// the target keeps it (withMaterial off, keptMaterial on) and it is not planned. "" when planned,
// else why not (nothing added).
std::string planOutputs(io::FilePlan& plan, OutputTarget& target, const OutputSettings& settings);

// Adds the textures model found to plan as reads of target.input: none may be an output of the
// run. "" or why not.
std::string planTextureReads(io::FilePlan& plan, const convert::ConvertedModel& model,
                             const std::string& owner);

} // namespace pipeline
