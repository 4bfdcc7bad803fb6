/*
 * Works out which files a run reads and writes and enters them in a shared io::FilePlan, so that
 * clashes surface as a message before anything is written. A target starts in targetFor from the
 * settings alone; planOutputs then settles its .material flags and plans its writes. Textures join
 * later through planTextureReads, once a converted model names them.
 */
#include "pipeline/output_plan.h"

#include "gpb/animation_description.h"
#include "gpb/material_file.h"

namespace pipeline {

OutputTarget targetFor(const std::string& input, const std::string& bundlePath,
                       const OutputSettings& settings) {
    OutputTarget target;
    target.input = input;
    target.bundlePath = bundlePath;
    target.templatePath = templatePathOf(settings);
    target.withMaterial = settings.material;
    return target;
}

std::vector<io::PlannedFile> filesARunReads(const std::vector<std::string>& inputs,
                                            const OutputSettings& settings) {
    std::vector<io::PlannedFile> reads;
    for (const std::string& input : inputs) {
        reads.push_back({input, "the model", {}});
        // The description carries its model as owner, since its path is derived and the user never
        // typed it.
        if (settings.animations)
            reads.push_back({gpb::animationPathFor(input), "the animation description", input});
    }
    if (settings.material) reads.push_back({templatePathOf(settings), "the template", {}});
    return reads;
}

std::string planOutputs(io::FilePlan& plan, OutputTarget& target, const OutputSettings& settings) {
    const std::string materialPath = gpb::materialPathFor(target.bundlePath);
    // Comparing text catches equal spellings; sameExistingFile catches two paths that lead to one
    // file on disk. Neither matters when no .material is wanted.
    if (settings.material &&
        (materialPath == target.bundlePath || io::sameExistingFile(materialPath, target.bundlePath)))
        return "the output " + target.bundlePath +
               " would be its own .material file; choose a name that does not end in \".material\"";
    std::optional<io::FileKey> existing = io::fileKeyOf(materialPath);
    // A key with an empty name is taken as a .material that already exists.
    target.keptMaterial = settings.material && settings.keepMaterial && existing && existing->name.empty();
    target.withMaterial = settings.material && !target.keptMaterial;
    std::vector<io::PlannedFile> writes = {{target.bundlePath, "the bundle", target.input}};
    if (target.withMaterial) writes.push_back({materialPath, "the .material", target.input});
    // The target's flags are already set here, even if the plan refuses.
    return io::addToPlan(plan, {}, writes);
}

std::string planTextureReads(io::FilePlan& plan, const convert::ConvertedModel& model,
                             const std::string& owner) {
    std::vector<io::PlannedFile> reads;
    // Null handles and textures without a path have no file to plan.
    for (const convert::TextureHandle& texture : model.textures)
        if (texture && !texture->path.empty()) reads.push_back({texture->path, "the texture", owner});
    return io::addToPlan(plan, reads, {});
}

} // namespace pipeline
