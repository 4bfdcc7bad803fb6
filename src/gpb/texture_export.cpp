#include "gpb/texture_export.h"

#include "gpb/material_file.h"
#include "gpb/texture_copy_names.h"
#include "io/display_text.h"
#include "io/file_read.h"
#include "io/image_decode.h"
#include "io/image_header.h"
#include "io/path_names.h"

#include <stb_image_write.h>

#include <sys/stat.h>

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <algorithm>
#include <map>
#include <set>

namespace gpb {

namespace {

using io::fileNameOf;
using io::folderOf;
using io::lowerAscii;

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

bool engineLoadsExtension(const std::string& extension) {
    return extension == ".png" || extension == ".pvr" || extension == ".dds";
}

// The name without the blanks the engine trims from a .material value (C's isspace).
std::string trimmed(const std::string& name) {
    const char* const blanks = " \t\n\v\f\r";
    const size_t begin = name.find_first_not_of(blanks);
    if (begin == std::string::npos) return std::string();
    return name.substr(begin, name.find_last_not_of(blanks) + 1 - begin);
}

// A path the engine reads back from a .material line as it is: no control characters (a line
// break would end the line), nothing the engine trims, and short enough for its 2048-byte lines.
bool survivesMaterialLine(const std::string& path) {
    if (path.empty() || path.size() > kMaxMaterialPathBytes || trimmed(path) != path) return false;
    for (char c : path)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    return true;
}

// A file name for a copy: control characters replaced, trimmed as the engine trims.
std::string copyBaseName(const std::string& base) {
    std::string out = base;
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '_';
    out = trimmed(out);
    return out.empty() ? std::string("texture") : out;
}

std::string realPath(const std::string& path) {
    char* resolved = ::realpath(path.empty() ? "." : path.c_str(), nullptr);
    if (!resolved) return std::string();
    std::string out = resolved;
    std::free(resolved);
    return out;
}

} // namespace

std::string pathFromMaterialFolder(const std::string& folder, const std::string& source,
                                   const std::string& textureName) {
    if (!engineLoadsExtension(extensionOf(fileNameOf(source)))) return std::string();
    // The file lies in the .material's folder or below it (links resolved on both sides).
    const std::string realFolder = realPath(folder), realSource = realPath(source);
    if (!realFolder.empty() && !realSource.empty()) {
        const std::string prefix = realFolder == "/" ? realFolder : realFolder + "/";
        if (realSource.compare(0, prefix.size(), prefix) == 0) {
            std::string below = realSource.substr(prefix.size());
            if (survivesMaterialLine(below)) return below;
        }
    }
    // Or the document's own relative name leads to it from there (a layout kept by the game).
    std::string name = trimmed(textureName);
    for (char& c : name)
        if (c == '\\') c = '/';
    if (!survivesMaterialLine(name) || name[0] == '/' || name.find(':') != std::string::npos)
        return std::string();
    if (!engineLoadsExtension(extensionOf(fileNameOf(name)))) return std::string();
    return sameFile(folder + name, source) ? name : std::string();
}

namespace {

// Which file a texture is, however the document spells its name.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator<(const FileIdentity& other) const {
        return device != other.device ? device < other.device : inode < other.inode;
    }
};

// A .dds or .pvr file copied as it is: checked when it is chosen, read while the save writes it.
struct VerbatimCopy {
    std::string path;
    FileIdentity identity;
    uint64_t size = 0;
    io::ImageFormat format = io::ImageFormat::unknown;
};

// Opens the file of a verbatim copy; -1 with reason when it is not (or no longer) the file that was
// chosen: a regular file whose header is of the format its extension names, of the size seen.
int openVerbatimCopy(VerbatimCopy& copy, bool chosen, std::string& reason) {
    io::FileBytes failure;
    const int fd = io::openRegularFile(copy.path, failure);
    if (fd < 0) {
        reason = failure.error;
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        reason = std::strerror(errno);
        ::close(fd);
        return -1;
    }
    const FileIdentity identity{st.st_dev, st.st_ino};
    if (chosen && (identity.device != copy.identity.device || identity.inode != copy.identity.inode ||
                   uint64_t(st.st_size) != copy.size)) {
        reason = "the file changed while it was copied";
        ::close(fd);
        return -1;
    }
    const io::ImageHeader header = io::readImageHeader(
        [fd](uint64_t offset, char* data, size_t size) { return io::readAt(fd, offset, data, size); },
        copy.path);
    const char* expected = io::imageFormatName(copy.format);
    if (header.format != copy.format) {
        reason = header.format == io::ImageFormat::unknown
                     ? std::string("its content is not a ") + expected + " image"
                     : std::string("its content is a ") + io::imageFormatName(header.format) +
                           " image, not " + expected;
        ::close(fd);
        return -1;
    }
    if (!chosen && uint64_t(st.st_size) > kMaxCopiedTextureBytes) {
        reason =
            "it is larger than the " + io::byteCountText(kMaxCopiedTextureBytes) + " a copied texture may be";
        ::close(fd);
        return -1;
    }
    copy.identity = identity;
    copy.size = uint64_t(st.st_size);
    return fd;
}

// Writes the chosen file into sink a piece at a time: a big texture is never whole in memory.
bool streamVerbatimCopy(VerbatimCopy copy, io::FileSink& sink) {
    std::string reason;
    const int fd = openVerbatimCopy(copy, true, reason);
    if (fd < 0) {
        sink.fail("texture " + copy.path + ": " + reason);
        return false;
    }
    std::vector<char> piece(size_t(1) << 20);
    uint64_t done = 0;
    while (sink.ok()) {
        const ssize_t n = ::read(fd, piece.data(), piece.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            sink.fail("texture " + copy.path + ": " + std::strerror(errno));
            break;
        }
        if (n == 0) break;
        done += uint64_t(n);
        if (done > copy.size) break;
        sink.write(piece.data(), size_t(n));
    }
    ::close(fd);
    if (sink.ok() && done != copy.size)
        sink.fail("texture " + copy.path + ": the file changed while it was copied");
    return sink.ok();
}

void appendBytes(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

// The image at path as PNG bytes; false with a reason when it cannot be decoded or encoded.
bool encodePng(const std::string& path, std::string& png, std::string& reason) {
    io::DecodedImage decoded;
    if (!io::decodeImageFile(path, 0, decoded, reason)) return false;
    const int width = decoded.width, height = decoded.height;
    uint8_t* pixels = decoded.rgba.data();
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
    auto sourceOf = [&](size_t m) -> std::string {
        if (bundle.materials[m].textureName.empty()) return "";
        return m < model.textures.size() && model.textures[m] ? model.textures[m]->path : "";
    };

    // First the textures the engine finds from the .material's folder as they are: they are named
    // by that path, and no copy may take the name of one that lies beside the .material.
    std::map<std::string, std::string> pathOfSource; // found image -> the path the .material names
    for (size_t m = 0; m < count; ++m) {
        const std::string source = sourceOf(m);
        if (source.empty() || pathOfSource.count(source)) continue;
        std::string path = pathFromMaterialFolder(folder, source, bundle.materials[m].textureName);
        if (path.empty()) continue;
        if (path.find('/') == std::string::npos) naming.namedBeside.insert(lowerAscii(path));
        pathOfSource[source] = std::move(path);
    }

    // Then a copy beside the .material for every other texture that was found: PNG made from the
    // image, or the file itself when the engine loads its format but not from where it is. One copy
    // per file, however many names lead to it.
    std::map<FileIdentity, std::string> nameOfFile;
    std::vector<VerbatimCopy> verbatim; // per copy; path empty for a PNG
    std::vector<unsigned> permissions;  // per copy: its source's
    uint64_t copiedBytes = 0;
    for (size_t m = 0; m < count; ++m) {
        GpbMaterial& material = bundle.materials[m];
        const std::string source = sourceOf(m);
        if (source.empty()) continue; // reported as not found when it was converted
        if (auto known = pathOfSource.find(source); known != pathOfSource.end()) {
            material.texturePath = known->second;
            continue;
        }
        struct stat st {};
        if (::stat(source.c_str(), &st) == 0) {
            if (auto known = nameOfFile.find({st.st_dev, st.st_ino}); known != nameOfFile.end()) {
                pathOfSource[source] = known->second;
                material.texturePath = known->second;
                continue;
            }
        }
        const std::string extension = extensionOf(fileNameOf(source));
        const bool keepFormat = extension == ".pvr" || extension == ".dds";
        const std::string base = copyBaseName(baseNameOf(fileNameOf(source)));
        const std::string suffix = keepFormat ? extension : std::string(".png");
        std::string bytes, reason;
        VerbatimCopy copy;
        if (keepFormat) {
            copy.path = source;
            copy.format = extension == ".dds" ? io::ImageFormat::dds : io::ImageFormat::pvr;
        }
        bool made = true;
        if (keepFormat) {
            const int fd = openVerbatimCopy(copy, false, reason);
            made = fd >= 0;
            if (made) ::close(fd);
        } else if (!options.namesOnly) {
            made = encodePng(source, bytes, reason);
        }
        const uint64_t size = keepFormat ? copy.size : bytes.size();
        if (made && copiedBytes + size > kCopiedTexturesBudgetBytes) {
            made = false;
            reason = "the copies of this model's textures would pass " +
                     io::byteCountText(kCopiedTexturesBudgetBytes);
        }
        if (!made) {
            report(material.name, source,
                   "texture " + source + " could not be " + (keepFormat ? "copied" : "converted to PNG") +
                       " (" + reason + "); the .material keeps its name");
            pathOfSource[source] = "";
            continue;
        }
        copiedBytes += size;
        const std::string name = chooseCopyName(naming, base, suffix, source, material.name, diagnostics);
        pathOfSource[source] = name;
        if (st.st_ino != 0 || st.st_dev != 0) nameOfFile[{st.st_dev, st.st_ino}] = name;
        material.texturePath = name;
        result->names.push_back(name);
        result->bytes.push_back(std::move(bytes));
        verbatim.push_back(std::move(copy));
        permissions.push_back(st.st_mode & 0777);
    }
    for (size_t i = 0; i < result->names.size(); ++i) {
        io::FileToSave file;
        file.path = folder + result->names[i];
        if (verbatim[i].path.empty())
            file.bytes = result->bytes[i];
        else
            file.produce = [copy = verbatim[i]](io::FileSink& sink) {
                return streamVerbatimCopy(copy, sink);
            };
        if (permissions[i] != 0) file.permissionsAtMost = permissions[i];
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
        // A path chosen for the .material was checked to be one the engine loads.
        if (name.empty() || !material.texturePath.empty()) continue;
        const std::string file = fileNameOf(name);
        const std::string ext = extensionOf(file);
        io::Diagnostic entry;
        entry.material = material.name;
        entry.subject = name;
        // Written as it is, a control character (ESC, a form feed) is a name no file has, and
        // a line break would end the .material's line.
        const std::string written = materialTexturePath(material);
        if (std::any_of(written.begin(), written.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; })) {
            io::Diagnostic control = entry;
            control.kind = io::kind::kTextureNameUnusable;
            control.text = "texture " + io::escapeControlCharacters(written) +
                           ": the name holds control characters, which the engine cannot use (--textures "
                           "png writes copies with usable names)";
            diagnostics.add(std::move(control));
        }
        if (!engineLoadsExtension(ext)) {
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

void reportTexturesNotBesideMaterial(const convert::ConvertedModel& model, const GpbBundle& bundle,
                                     const std::string& materialPath, io::Diagnostics& diagnostics) {
    const std::string folder = folderOf(materialPath);
    const std::string materialFile = fileNameOf(materialPath);
    std::set<std::string> told;
    const size_t count = std::min(bundle.materials.size(), model.materials.size());
    for (size_t m = 0; m < count; ++m) {
        const GpbMaterial& material = bundle.materials[m];
        if (material.textureName.empty() || !material.texturePath.empty()) continue;
        const std::string source =
            m < model.textures.size() && model.textures[m] ? model.textures[m]->path : "";
        // Not found: reported as such. Another format: reported by reportTexturesTheEngineCannotLoad.
        if (source.empty() || !engineLoadsExtension(extensionOf(fileNameOf(source)))) continue;
        const std::string written = materialTexturePath(material);
        if (sameFile(folder + written, source) || !told.insert(source).second) continue;
        io::Diagnostic entry;
        entry.kind = io::kind::kTextureNotBeside;
        entry.material = material.name;
        entry.subject = written;
        entry.text = written + " is not beside " + materialFile +
                     "; the engine looks in the game's folder and beside the .material "
                     "(--textures png writes it there)";
        diagnostics.add(std::move(entry));
    }
}

} // namespace gpb
