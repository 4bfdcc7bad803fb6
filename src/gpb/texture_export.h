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
    std::vector<std::string> names;    // file names written into the materials, one per file
    std::vector<std::string> bytes;    // PNG content, one per file
    std::vector<io::FileToSave> files; // paths beside the .material; they view bytes
};

struct TextureExportOptions {
    io::FilePlan* plan = nullptr; // the run's plan, holding the textures read; null: the copies' own
    std::string owner;            // the input the copies belong to, for messages
    bool namesOnly = false;       // choose the names, encode nothing (no files)
};

// For each material of bundle (its materials are model's, in the same order) whose texture was
// found (model.textures[i]->path not empty): decodes the image (PNG, BMP, JPEG, TGA, ...) and
// encodes it as PNG (RGBA when it has any transparency, else RGB), named after the texture's own
// base name with ".png", "_2", "_3"... appended when two different images would take one name or
// the name is taken (gpb/texture_copy_names.h: claimed in plan, a file the existing .material did
// not name; plan must hold the textures read already), in the folder of materialPath; the material's
// textureName becomes that file name. Materials sharing one image share one file. A texture that is already a
// PNG file in that folder under that name is used as it is (the user's file is never replaced by a copy of
// itself). Textures not found (the conversion reported them) or not decoded (reported here) keep their name.
// The result owns the bytes its files view: keep it until the save is done.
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
void reportTexturesTheEngineCannotLoad(const GpbBundle& bundle, io::Diagnostics& diagnostics);

} // namespace gpb
