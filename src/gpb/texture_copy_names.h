// Names for the texture copies written beside a .material (names the user never typed). A copy
// never replaces a file that the .material being replaced did not name: a copy written last time
// is replaced (so exporting a model again does not pile up copies), any other file beside it
// (the user's own wood.png, another model's texture) keeps its name and the copy takes the next
// free one, wood_2.png. Names are claimed in the run's file plan, so two models of one batch whose
// different textures share a base name get different files.
#pragma once

#include <set>
#include <string>

#include "io/diagnostics.h"
#include "io/file_plan.h"

namespace gpb {

struct CopyNaming {
    std::string folder; // where the copies go: the .material's folder, ending in "/" ("" = here)
    std::set<io::FileKey> replaceable; // the files the existing .material names
    std::set<std::string> taken;       // names given to this model's copies, lower case
    std::set<std::string> namedBeside; // textures the .material names beside it as they are, lower case
    io::FilePlan* plan = nullptr;      // the run's plan (null: a plan of the copies alone)
    io::FilePlan ownPlan;
    std::string owner; // what the copies belong to, for messages ("robot.mqo")
};

// Reads the .material at materialPath, if there is one, for the files it names beside itself.
void prepareCopyNaming(CopyNaming& naming, const std::string& materialPath, io::FilePlan* plan,
                       const std::string& owner);

// The name for the copy of source (its own base name and suffix: "wood", ".png"): the first of
// base+suffix, base_2+suffix, ... that no other copy of this model took, that is no file beside
// the .material other than one it named, and that the plan has free; claimed in the plan. When the
// first name was passed over for a file that is not ours, says so in diagnostics (info).
std::string chooseCopyName(CopyNaming& naming, const std::string& base, const std::string& suffix,
                           const std::string& source, const std::string& material,
                           io::Diagnostics* diagnostics);

} // namespace gpb
