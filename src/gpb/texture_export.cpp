#include "gpb/texture_export.h"

#include "gpb/texture_copy_names.h"
#include "io/image_size.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <set>

namespace gpb {

namespace {

std::string lowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// After the last "/" or "\".
std::string fileNameOf(const std::string& path) {
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string folderOf(const std::string& path) {
    const size_t cut = path.rfind('/');
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string extensionOf(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : lowerAscii(name.substr(dot));
}

std::string baseNameOf(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

void appendBytes(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

// The image at path as PNG bytes; false with a reason when it cannot be decoded or encoded.
bool encodePng(const std::string& path, std::string& png, std::string& reason) {
    if (!io::imageSizeAcceptable(path, &reason)) return false;
    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels = stbi_load(path.c_str(), &width, &height, &channels, 4);
    if (!pixels) {
        const char* why = stbi_failure_reason();
        reason = why ? why : "unknown image format";
        return false;
    }
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    bool transparent = false;
    for (size_t i = 0; i < count && !transparent; ++i) transparent = pixels[i * 4 + 3] != 255;
    int components = 4;
    if (!transparent) {
        // Opaque: RGB, packed in place.
        for (size_t i = 0; i < count; ++i)
            for (int c = 0; c < 3; ++c) pixels[i * 3 + c] = pixels[i * 4 + c];
        components = 3;
    }
    png.clear();
    const int ok =
        stbi_write_png_to_func(appendBytes, &png, width, height, components, pixels, width * components);
    stbi_image_free(pixels);
    if (!ok || png.empty()) {
        reason = "the PNG could not be encoded";
        return false;
    }
    return true;
}

} // namespace

std::unique_ptr<TextureExport> exportTexturesAsPng(const convert::ConvertedModel& model,
                                                   const std::string& materialPath, GpbBundle& bundle,
                                                   io::Diagnostics* diagnostics,
                                                   const TextureExportOptions& options) {
    io::FilePlan* plan = options.plan;
    auto result = std::make_unique<TextureExport>();
    const std::string folder = folderOf(materialPath);
    CopyNaming naming;
    prepareCopyNaming(naming, materialPath, plan, options.owner);
    if (!plan) {
        // Without a run's plan (which holds them already) the images read are this one's.
        std::vector<io::PlannedFile> sources;
        for (const auto& texture : model.textures)
            if (texture && !texture->path.empty()) sources.push_back({texture->path, "the texture"});
        io::addToPlan(naming.ownPlan, sources, {});
    }
    std::map<std::string, std::string> nameOfSource; // resolved image path -> file name used
    std::set<std::string> takenNames;                // lower case: file systems may fold case
    auto report = [&](const std::string& material, const std::string& subject, const std::string& text) {
        if (!diagnostics) return;
        io::Diagnostic entry;
        entry.kind = io::kind::kTextureNotWritten;
        entry.material = material;
        entry.subject = subject;
        entry.text = text;
        diagnostics->add(std::move(entry));
    };
    const size_t count = std::min(bundle.materials.size(), model.materials.size());
    for (size_t m = 0; m < count; ++m) {
        GpbMaterial& material = bundle.materials[m];
        if (material.textureName.empty()) continue;
        const std::string source =
            m < model.textures.size() && model.textures[m] ? model.textures[m]->path : "";
        if (source.empty()) continue; // reported as not found when it was converted
        if (auto known = nameOfSource.find(source); known != nameOfSource.end()) {
            material.textureName = known->second;
            continue;
        }
        const std::string base = baseNameOf(fileNameOf(source));
        std::string name = base + ".png";
        // The user's own PNG beside the .material is named as it is, not copied onto itself.
        if (extensionOf(fileNameOf(source)) == ".png" && sameFile(source, folder + fileNameOf(source)) &&
            !takenNames.count(lowerAscii(fileNameOf(source)))) {
            name = fileNameOf(source);
            takenNames.insert(lowerAscii(name));
            naming.taken.insert(lowerAscii(name));
            nameOfSource[source] = name;
            material.textureName = name;
            continue;
        }
        std::string png, reason;
        if (!options.namesOnly && !encodePng(source, png, reason)) {
            report(material.name, source,
                   "texture " + source + " could not be converted to PNG (" + reason +
                       "); the .material keeps its name");
            nameOfSource[source] = material.textureName;
            continue;
        }
        name = chooseCopyName(naming, base, ".png", source, material.name, diagnostics);
        nameOfSource[source] = name;
        material.textureName = name;
        result->names.push_back(name);
        result->bytes.push_back(std::move(png));
    }
    for (size_t i = 0; i < result->names.size(); ++i) {
        io::FileToSave file;
        file.path = folder + result->names[i];
        file.bytes = result->bytes[i];
        result->files.push_back(std::move(file));
    }
    return result;
}

std::vector<std::string> plannedTextureCopies(const convert::ConvertedModel& model,
                                              const std::string& materialPath) {
    GpbBundle bundle;
    for (const convert::ConvertedMaterial& m : model.materials) {
        GpbMaterial material;
        material.name = m.name;
        material.textureName = m.textureName;
        bundle.materials.push_back(std::move(material));
    }
    TextureExportOptions options;
    options.namesOnly = true;
    std::vector<std::string> paths;
    const std::unique_ptr<TextureExport> copies =
        exportTexturesAsPng(model, materialPath, bundle, nullptr, options);
    for (const io::FileToSave& file : copies->files) paths.push_back(file.path);
    return paths;
}

void reportTexturesTheEngineCannotLoad(const GpbBundle& bundle, io::Diagnostics& diagnostics) {
    for (const GpbMaterial& material : bundle.materials) {
        const std::string& name = material.textureName;
        if (name.empty()) continue;
        const std::string file = fileNameOf(name);
        const std::string ext = extensionOf(file);
        io::Diagnostic entry;
        entry.material = material.name;
        entry.subject = name;
        if (ext != ".png" && ext != ".pvr" && ext != ".dds") {
            entry.kind = io::kind::kTextureFormat;
            entry.text = "texture " + file +
                         ": the engine loads only .png, .pvr and .dds textures and stops on "
                         "this one (--textures png writes PNG copies)";
            diagnostics.add(std::move(entry));
        } else if (name.find(':') == 1 || name[0] == '/' || name[0] == '\\') {
            entry.kind = io::kind::kTextureAbsolutePath;
            entry.text = "texture " + name + " is an absolute path; the .material names only " + file +
                         ", which the engine finds only beside the .material or in the game's folder";
            diagnostics.add(std::move(entry));
        }
    }
}

} // namespace gpb
