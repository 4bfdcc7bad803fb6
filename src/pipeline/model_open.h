// Opening a model: read the file with the reader of its format, check it, convert it with the
// settings. The window's open job, `convert` and `render` all go through openModel.
#pragma once

#include <functional>
#include <string>

#include "convert/converted_model.h"
#include "io/diagnostics.h"
#include "mqo/document.h"
#include "pipeline/conversion_settings.h"

namespace pipeline {

enum class OpenFailure {
    none,
    cannotOpen, // the file could not be read (reason: the system's text)
    notAModel,  // the content is no model of a format we read (reason says what was found)
    damaged,    // the document ends inside a chunk and keepPartial is off
    tooLarge,   // its bundle could not be addressed (reason says how large)
    stopped,    // request.stop or the progress asked to stop
    error,      // not set here: for callers whose job met an exception (memory exhausted, ...)
};

enum class OpenStage { reading, converting };

struct OpenRequest {
    std::string path;
    ModelSettings settings;
    bool keepPartial = false; // CheckSettings::keepPartial
    // A document whose bundle could not be addressed is refused before it is converted (tooLarge);
    // a caller that only draws the model (render) needs no bundle and turns this off.
    bool forBundle = true;
    convert::TextureLoader loadTexture; // called on the caller's thread; empty: white fallbacks
    std::function<bool()> stop;         // polled between the steps; true stops the open
    // Told as each step begins; units is the number of progress steps in it (objects), 0 unknown.
    std::function<void(OpenStage stage, size_t units)> onStage;
    convert::ConvertProgress progress; // after each object converted; false stops
};

struct OpenedModel {
    OpenFailure failure = OpenFailure::none;
    std::string reason;            // one line when failed (empty for stopped)
    convert::ConvertedModel model; // complete only when ok()
    mqo::MqoScene scene;           // the document's lights
    io::Diagnostics diagnostics;   // what reading and converting left out
    std::string companion;         // the .mqx read from beside the model, "" when none
    bool ok() const { return failure == OpenFailure::none; }
};

// Never fails silently: a failure names its kind and reason; the diagnostics so far are kept
// (a damaged document's tell where it ends). Exceptions (memory exhausted) pass to the caller.
OpenedModel openModel(const OpenRequest& request);

} // namespace pipeline
