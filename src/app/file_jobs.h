// The slow halves of opening and saving as plain functions, input in and result out, so they can
// run on a worker thread: they touch nothing but their input, their result and the progress they
// report. Applying a result to the application is the caller's business (on the main thread).
#pragma once

#include "app/bundle_view.h"
#include "app/message_catalogue.h"
#include "app/preview_lod.h"
#include "convert/converted_model.h"
#include "convert/preview_model.h"
#include "gpb/bundle.h"
#include "io/diagnostics.h"
#include "mqo/document.h"
#include "pipeline/conversion_settings.h"
#include "pipeline/model_open.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace app {

enum class JobStage : int { reading, converting, uploading, writing };

// Shared between a job and the frame loop that shows it. done/total are units of the current
// stage (objects converted, meshes uploaded); total 0 means the amount is not known.
struct JobProgress {
    std::atomic<int> stage{int(JobStage::reading)};
    std::atomic<uint32_t> done{0}, total{0};
    std::atomic<bool> cancel{false};

    void begin(JobStage s, uint32_t units) {
        done = 0;
        total = units;
        stage = int(s);
    }
};

struct OpenInput {
    std::string path;
    pipeline::ModelSettings settings;   // converted with these, handed on to the result
    convert::TextureLoader loadTexture; // called on the job's thread
};

struct OpenResult {
    bool cancelled = false;
    pipeline::ModelSettings settings; // the input's
    pipeline::OpenFailure failure = pipeline::OpenFailure::none;
    std::string reason;            // one line when it failed: reading, the size, an exception met
    convert::ConvertedModel model; // complete when failure is none
    mqo::MqoScene scene;           // the document's lights
    io::Diagnostics diagnostics;   // what reading and converting left out
    PreviewLod coarse;             // drawn while the view moves (empty for a small model)
    // Made here rather than in the frame that shows the model: for a big model each takes a
    // frame's time. The preview's `model` is left unset for the caller.
    convert::PreviewModel preview;
    view::Bounds3 box; // the model's box
    bool converted() const { return failure == pipeline::OpenFailure::none; }
};

// Reads and converts the document at input.path. Stops early (cancelled) when progress.cancel is
// set; never throws.
OpenResult runOpenJob(const OpenInput& input, JobProgress& progress);

struct BundleOpenInput {
    std::string path;
    convert::TextureLoader loadTexture; // called on the job's thread; empty: white
};

struct BundleOpenResult {
    std::vector<std::string> lines;     // the listing, in order
    std::unique_ptr<BundleScene> scene; // null when the file could not be read (reason says why)
    std::string reason;
};

// Settles a save into the bundle's folder that a kill cut short, then reads the bundle once: its
// listing and everything needed to draw it. Never throws.
BundleOpenResult runBundleOpenJob(const BundleOpenInput& input, JobProgress& progress);

struct SaveInput {
    std::shared_ptr<const convert::ConvertedModel> model; // shared with the window, never changed
    pipeline::ModelSettings modelSettings;                // what the model was converted with
    pipeline::OutputSettings output;                      // animations, .material, PNG textures, template
    std::string bundlePath;
    std::string keptMaterial; // the existing .material the user chose to keep (output.material is off)
    std::shared_ptr<const MessageCatalogue> texts; // the lines' language (as written when null)
};

struct SaveResult {
    bool ok = false;
    io::Diagnostics diagnostics;    // what building and writing met, shown first
    std::vector<std::string> lines; // then these: settled saves, why it failed (last), a kept .material
    bool warned() const { return diagnostics.hasWarnings(); }
};

// Builds the bundle of *input.model and writes it (and the .material when asked); never throws.
SaveResult runSaveJob(const SaveInput& input, JobProgress& progress);

} // namespace app
