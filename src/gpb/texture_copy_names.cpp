#include "gpb/texture_copy_names.h"

#include <sys/stat.h>

#include "gpb/material_read.h"
#include "io/file_read.h"
#include "io/path_names.h"

namespace gpb {

namespace {

// A .material larger than this is nothing we wrote; none of its names count.
constexpr uint64_t kMaxMaterialBytes = 64ull << 20;

std::string lowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

} // namespace

void prepareCopyNaming(CopyNaming& naming, const std::string& materialPath, io::FilePlan* plan,
                       const std::string& owner) {
    naming.folder = io::folderOf(materialPath);
    naming.plan = plan;
    naming.owner = owner;
    io::ReadLimits limits;
    limits.maxBytes = kMaxMaterialBytes;
    struct stat st {};
    if (::stat(materialPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    io::FileBytes text = io::readWholeFile(materialPath, limits);
    if (!text.ok()) return;
    for (const ReadMaterial& m : readMaterials(text.bytes)) {
        if (m.texturePath.empty()) continue;
        // The engine's second look-up, the one that finds copies beside the .material.
        if (std::optional<io::FileKey> key = io::fileKeyOf(naming.folder + m.texturePath);
            key && key->name.empty())
            naming.replaceable.insert(*key);
    }
}

std::string chooseCopyName(CopyNaming& naming, const std::string& base, const std::string& suffix,
                           const std::string& source, const std::string& material,
                           io::Diagnostics* diagnostics) {
    io::FilePlan& plan = naming.plan ? *naming.plan : naming.ownPlan;
    const std::string role = "the PNG copy of " + source;
    std::string passedOver; // why the first name was not taken
    for (unsigned n = 1;; ++n) {
        const std::string name = n == 1 ? base + suffix : base + "_" + std::to_string(n) + suffix;
        if (naming.taken.count(lowerAscii(name))) continue;
        if (naming.namedBeside.count(lowerAscii(name))) {
            if (n == 1) passedOver = name + " there is a texture the .material names as it is";
            continue;
        }
        const std::string path = naming.folder + name;
        std::optional<io::FileKey> key = io::fileKeyOf(path);
        // A folder that cannot be identified (it does not exist): no name there can be told apart
        // from another, and the save of the set fails on the folder anyway.
        if (!key) return name;
        const bool exists = key->name.empty();
        if (exists && !naming.replaceable.count(*key)) {
            if (n == 1) passedOver = name + " there is a file the .material did not name";
            continue;
        }
        if (!io::claimInPlan(plan, {path, role, naming.owner})) {
            if (n == 1) passedOver = name + " is another file of this run";
            continue;
        }
        naming.taken.insert(lowerAscii(name));
        if (!passedOver.empty() && diagnostics) {
            io::Diagnostic entry;
            entry.kind = io::kind::kTextureCopyRenamed;
            entry.severity = io::Severity::info;
            entry.material = material;
            entry.subject = name;
            entry.text = "texture " + source + " written as " + name + ": " + passedOver;
            diagnostics->add(std::move(entry));
        }
        return name;
    }
}

} // namespace gpb
