/*
 * Keeps a bundle within the size its 32-bit positions can address, and saves it with its .material
 * text as one set of files. The two bundleSizeProblem checks work from counts alone, one on the
 * source document and one on the converted model, so a hopeless save can be refused before a
 * bundle exists. saveBundleFiles then goes through path checks, template, exact measurement and
 * writing, in that order. filesASaveReads gives the input side of the plan those path checks use.
 */
#include "gpb/bundle_save.h"

#include <algorithm>
#include <limits>

#include "gpb/animation_description.h"
#include "gpb/bundle_writer.h"
#include "gpb/material_file.h"

namespace gpb {

namespace {

// The largest value a u32 holds, 4294967295. The checks refuse only sizes above it, so a bundle of
// exactly this many bytes passes.
constexpr uint64_t kMaxBundleBytes = std::numeric_limits<uint32_t>::max();

std::string gibText(uint64_t bytes) {
    // Adding 2^29, half of the 2^30 divisor, rounds to the nearest tenth. 5000000000 bytes give 47
    // tenths, printed as "4.7 GiB".
    uint64_t tenths = (bytes * 10 + (uint64_t(1) << 29)) >> 30;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " GiB";
}

} // namespace

// The sums follow the layout the encoder in bundle_writer.cpp writes, where each string takes a
// 4-byte length plus its text. A change to that layout has to be repeated here.
uint64_t estimateBundleBytes(const convert::ConvertedModel& model) {
    const uint64_t materials = model.materials.size();
    uint64_t materialIdBytes = 0;
    for (const convert::ConvertedMaterial& m : model.materials) materialIdBytes += 4 + m.name.size();
    uint64_t total = 11 + 4 + 3 * 64; // identifier, table count, root, scene, animation entries
    for (const convert::ConvertedPart& part : model.parts) {
        const uint64_t id = part.name.size() + 8; // a suffix may be added
        total += 12 + id;                         // table entry of the node
        total += 4 + 64 + 4 + 8 + 4 + 2 + 4 + id; // the node itself
        if (part.mesh.vertices.empty()) continue;
        total += 12 + id + 5;             // table entry of the mesh
        // The skin flag, the material count, then every material id. This list is repeated for
        // each part with vertices, so it grows with parts times materials.
        total += 1 + 4 + materialIdBytes; // the node's material list
        // 65536 vertices still fit 16-bit indices, as the highest index is then 65535.
        const uint64_t width = part.mesh.vertices.size() > 65536 ? 4 : 2;
        // Three vertex elements of 8 bytes, the vertex byte count, 8 floats per vertex, ten floats
        // of bounds, and a 12-byte header for a part per material, with or without triangles.
        total += 4 + 24 + 4 + uint64_t(part.mesh.vertices.size()) * 32 + 40 + 4 + materials * 12;
        for (const convert::MaterialGroup& group : part.materialGroups)
            if (group.material >= 0 && uint64_t(group.material) < materials)
                total += group.indices.size() * width;
    }
    return total;
}

std::string bundleSizeProblem(const convert::ConvertedModel& model) {
    uint64_t bytes = estimateBundleBytes(model);
    if (bytes <= kMaxBundleBytes) return "";
    return "the bundle would be about " + gibText(bytes) + " (" + std::to_string(model.parts.size()) +
           " objects, " + std::to_string(model.materials.size()) +
           " materials), more than the 4 GiB its 32-bit file positions can address";
}

std::string bundleSizeProblem(const mqo::MqoDocument& document) {
    uint64_t meshes = 0;
    for (const mqo::MqoObject& object : document.objects)
        if (!object.vertices.empty() && !object.faces.empty()) ++meshes;
    // Each mesh lists a part (12 bytes at least) and its node a material id per material; an id is
    // its name, shortened to under 2000 bytes at most, after a 4-byte length.
    uint64_t perMesh = 100;
    // A name longer than 1990 bytes counts as 1990, which keeps the sum a lower bound although ids
    // are shortened.
    for (const mqo::MqoMaterial& material : document.materials)
        perMesh += 12 + 4 + std::min<uint64_t>(material.name.size(), 1990);
    // 10000 meshes and 25000 materials with 10-byte names give 650100 bytes per mesh, 6501000000
    // in all, reported as 6.1 GiB.
    const uint64_t bytes = meshes * perMesh;
    if (bytes <= kMaxBundleBytes) return "";
    return "the bundle would be at least " + gibText(bytes) + " (" + std::to_string(meshes) +
           " objects with faces x " + std::to_string(document.materials.size()) +
           " materials), more than the 4 GiB its 32-bit file positions can address";
}

// Every refusal returns before saveFileSet is called. The bundle is not const because measuring
// and encoding store positions in its objects.
io::SaveSetResult saveBundleFiles(GpbBundle& bundle, const BundleSaveRequest& request,
                                  io::Diagnostics* diagnostics) {
    std::vector<io::FileToSave> files;
    std::string materialPath = materialPathFor(request.bundlePath);
    std::string materialText;
    const bool withMaterial = request.withMaterial;
    if (withMaterial) {
        // The text comparison works even when neither file exists yet; the second test is for two
        // different paths that lead to one existing file.
        if (materialPath == request.bundlePath || io::sameExistingFile(materialPath, request.bundlePath))
            return io::SaveSetResult::failed(
                request.bundlePath,
                "the bundle would be saved over its own .material file; choose a name that does not end "
                "in \".material\"");
    }
    {
        io::FilePlan ownPlan;
        // With the caller's plan the claims outlast this call; ownPlan is gone at the end of the
        // block.
        io::FilePlan& plan = request.plan ? *request.plan : ownPlan;
        std::vector<io::PlannedFile> reads, writes = {{request.bundlePath, "the bundle", request.owner}};
        if (withMaterial) {
            reads.push_back({request.templatePath, "the template", {}});
            writes.push_back({materialPath, "the .material", request.owner});
        }
        if (std::string refused = io::addToPlan(plan, reads, writes); !refused.empty())
            return io::SaveSetResult::failed(request.bundlePath, refused);
    }
    if (withMaterial) {
        std::string templateText, reason;
        // One line, the reason; the caller shows it.
        if (!readTemplate(request.templatePath, templateText, reason))
            return io::SaveSetResult::failed(request.templatePath, reason);
        materialText = materialFileText(bundle, templateText);
    }
    // Measured first (which reports the missing children), then written into the file
    // as it is encoded: the bundle's bytes are never all in memory at once.
    if (measureBundle(bundle, diagnostics) > kMaxBundleBytes)
        return io::SaveSetResult::failed(
            request.bundlePath,
            "the bundle is larger than 4 GiB, which its 32-bit file positions cannot address");
    // The lambda refers to the caller's bundle, so it must run before this function returns.
    // encodeBundleInto measures again by itself but without diagnostics, so missing children are
    // not reported twice.
    files.push_back(
        {request.bundlePath, {}, [&bundle](io::FileSink& sink) { return encodeBundleInto(bundle, sink); }});
    if (withMaterial) files.push_back({materialPath, materialText, {}});
    for (const io::FileToSave& f : request.extra) files.push_back(f);
    return io::saveFileSet(files, request.options);
}

std::vector<io::PlannedFile> filesASaveReads(const convert::ConvertedModel& model, bool withMaterial,
                                             const std::string& templatePath, bool animations) {
    std::vector<io::PlannedFile> reads;
    if (!model.sourcePath.empty()) reads.push_back({model.sourcePath, "the model"});
    if (withMaterial) reads.push_back({templatePath, "the template"});
    // The animation description's path is derived from the model's, so without a source path there
    // is none to list.
    if (animations && !model.sourcePath.empty())
        reads.push_back({animationPathFor(model.sourcePath), "the animation description"});
    // Entries may be null, and those with an empty path name no file to protect.
    for (const auto& texture : model.textures)
        if (texture && !texture->path.empty()) reads.push_back({texture->path, "the texture"});
    return reads;
}

} // namespace gpb
