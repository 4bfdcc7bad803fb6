// Saving a bundle together with its .material text (and any further files that belong to it,
// such as exported textures) as one set: see io/file_set_save.h. The template is read and every
// path checked before anything is written; on any failure none of the files that were there
// changes.
#pragma once

#include <string>
#include <vector>

#include "convert/converted_model.h"
#include "gpb/bundle.h"
#include "io/diagnostics.h"
#include "io/file_plan.h"
#include "io/file_set_save.h"

namespace gpb {

struct BundleSaveRequest {
    std::string bundlePath;
    bool withMaterial = true;
    std::string templatePath;          // read when withMaterial
    std::vector<io::FileToSave> extra; // saved in the same set (already claimed in plan)
    io::SaveSetOptions options;
    // The run's plan (io/file_plan.h), holding what the run reads: the bundle, the .material and
    // the template are added to it, and a bundle or .material that is a file the run reads or
    // another of its outputs is refused before anything is written. Null: a plan of this save.
    io::FilePlan* plan = nullptr;
    std::string owner; // the input the files belong to, for messages ("robot.mqo")
};

// Encodes bundle and saves it with its .material (gpb::materialPathFor of the bundle path).
// Refuses, before writing, a material path that is the bundle path itself (a bundle named
// "x.material"), an unreadable template (its one line, "Not found template <path>: <why>", is the
// result's reason) and a bundle over 4 GiB.
// diagnostics (when given) gets the writer's entries (children that name no node).
io::SaveSetResult saveBundleFiles(GpbBundle& bundle, const BundleSaveRequest& request,
                                  io::Diagnostics* diagnostics = nullptr);

// The files a save of model reads, for the run's plan: the document, the template (withMaterial),
// the animation description (animations) and every texture that was found.
std::vector<io::PlannedFile> filesASaveReads(const convert::ConvertedModel& model, bool withMaterial,
                                             const std::string& templatePath, bool animations);

// The size of the bundle buildBundle would make of model, without building it (animations not
// counted). Used to refuse, before anything is built, a bundle that its 32-bit positions cannot
// address.
uint64_t estimateBundleBytes(const convert::ConvertedModel& model);

// "" when the bundle of model fits, else why not (one line).
std::string bundleSizeProblem(const convert::ConvertedModel& model);

// The same from the document, before it is converted: every object with faces becomes a mesh
// with one part per material and its node names every material, so objects x materials alone can
// pass 4 GiB. "" when that lower bound fits.
std::string bundleSizeProblem(const mqo::MqoDocument& document);

} // namespace gpb
