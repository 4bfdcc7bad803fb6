// Textures the engine can load: the engine creates textures from .png, .pvr and .dds files only,
// looked up relative to the game's folder and then to the .material's folder. This writes every
// texture that was found as a PNG beside the .material and points the materials at those files,
// and tells which textures the .material names in a form the engine stops on.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "convert/converted_model.h"
#include "gpb/bundle.h"
#include "io/diagnostics.h"
#include "io/file_plan.h"
#include "io/file_set_save.h"

namespace gpb {

// PNG files to save in the same set as the bundle and its .material.
struct TextureExport {
    std::vector<std::string> names; // file names written into the materials, one per file
    std::vector<std::string> bytes; // PNG content, one per file ("" for a .dds/.pvr copy)
    // Paths beside the .material; they view bytes, or a .dds/.pvr copy reads its source while it
    // is saved (and fails the save when that is no longer the file that was checked).
    std::vector<io::FileToSave> files;
};

struct TextureExportOptions {
    io::FilePlan* plan = nullptr; // the run's plan, holding the textures read; null: the copies' own
    std::string owner;            // the input the copies belong to, for messages
    bool namesOnly = false;       // choose the names, encode nothing (no files)
};

// For each material of bundle (its materials are model's, in the same order) whose texture was
// found (model.textures[i]->path not empty), decides what the .material at materialPath names
// (GpbMaterial::texturePath):
//  - a .png, .pvr or .dds file that the engine finds from the .material's folder is named by that
//    path and not copied: it lies in that folder or below it, or the document's own relative name
//    (trimmed, "\" read as "/") leads to it from there;
//  - any other texture is copied beside the .material: decoded (PNG, BMP, JPEG, TGA, ...) and
//    encoded as PNG (RGBA when it has any transparency, else RGB), or a .pvr/.dds file copied as
//    it is when its header says it is one (streamed into the save; not copied, and reported,
//    otherwise); never readable by more than its source (io::FileToSave::permissionsAtMost); one
//    copy per file (device and inode), however the names spell it; all within
//    kCopiedTexturesBudgetBytes; named after the texture's own base name, with "_2", "_3"... appended when
//    two different images would take one name or the name is taken (gpb/texture_copy_names.h: claimed in
//    plan, a file the existing .material did not name, a texture named beside it; plan must hold the textures
//    read already).
// Materials sharing one image share one file. Textures not found (the conversion reported them)
// or not read (reported here) keep the name the document gives. The result owns the bytes its files
// view: keep it until the save is done.
std::unique_ptr<TextureExport> exportTexturesAsPng(const convert::ConvertedModel& model,
                                                   const std::string& materialPath, GpbBundle& bundle,
                                                   io::Diagnostics* diagnostics,
                                                   const TextureExportOptions& options = {});

// The paths exportTexturesAsPng would write for model beside materialPath, as things are now,
// without decoding any image (an image that turns out not to decode is listed all the same).
std::vector<std::string> plannedTextureCopies(const convert::ConvertedModel& model,
                                              const std::string& materialPath);

// Adds a warning for each textured material whose .material path the engine cannot load: a file
// type other than .png, .pvr and .dds, or a name written as an absolute path (only its file name
// goes into the .material, found only when the image lies beside it).
// The relative path from folder (ending with "/") under which the engine finds source, a file
// found for the document's textureName; "" when the engine would not load it from there (see
// exportTexturesAsPng).
std::string pathFromMaterialFolder(const std::string& folder, const std::string& source,
                                   const std::string& textureName);

// Largest .pvr/.dds file copied beside the .material.
constexpr uint64_t kMaxCopiedTextureBytes = uint64_t(512) << 20;
// What the copies of one model's textures may take together (the PNG ones are held in memory until
// the save): a copy that would pass it is not written, reported, and its material keeps its name.
constexpr uint64_t kCopiedTexturesBudgetBytes = uint64_t(1) << 30;
// Longest path written into a .material line (the engine reads lines of up to 2047 bytes).
constexpr size_t kMaxMaterialPathBytes = 1900;

void reportTexturesTheEngineCannotLoad(const GpbBundle& bundle, io::Diagnostics& diagnostics);

// For the .material written with the texture names as the document gives them (textures kept where they are):
// adds a warning for each texture that was found, in a format the engine loads, but that the
// name the .material gives does not reach from its folder, so that the engine finds it only if
// the game's folder holds it ("robot.png is not beside robot.material; ...").
void reportTexturesNotBesideMaterial(const convert::ConvertedModel& model, const GpbBundle& bundle,
                                     const std::string& materialPath, io::Diagnostics& diagnostics);

} // namespace gpb
