// The slow halves of opening and saving as plain functions, input in and result out, so they can
// run on a worker thread: they touch nothing but their input, their result and the progress they
// report. Applying a result to the application is the caller's business (on the main thread).
#pragma once

#include "app/input_settings.h"
#include "app/preview_lod.h"
#include "convert/converted_model.h"
#include "gpb/bundle.h"
#include "io/diagnostics.h"
#include "mqo/mqo_file.h"

#include <atomic>
#include <cstdint>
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
    InputSettings settings; // what scale and options were made from, handed on to the result
    double scale = 1.0;
    convert::ConvertOptions options;
    convert::TextureLoader loadTexture; // called on the job's thread
};

struct OpenResult {
    bool cancelled = false;
    InputSettings settings; // the input's
    mqo::LoadResult load;   // status, reason and warnings of reading
    bool converted = false; // the model is complete
    convert::ConvertedModel model;
    mqo::MqoScene scene;         // the document's lights
    io::Diagnostics diagnostics; // what reading and converting left out
    PreviewLod coarse;           // drawn while the view moves (empty for a small model)
    std::string error;           // an exception met on the way (out of memory, ...)
};

// Reads and converts the document at input.path. Stops early (cancelled) when progress.cancel is
// set; never throws.
OpenResult runOpenJob(const OpenInput& input, JobProgress& progress);

struct SaveInput {
    const convert::ConvertedModel* model = nullptr; // must outlive the job and stay unchanged
    convert::ConvertOptions options;                // "useanim"
    bool withMaterial = true;
    bool texturesPng = true; // cb_texpng: textures the engine would not find are copied beside the .material
    std::string bundlePath;
    std::string templatePath;
    std::string keptMaterial; // the existing .material the user chose to keep (withMaterial is off)
};

struct SaveResult {
    bool ok = false;
    bool warned = false;            // the diagnostics had warnings (their lines are in lines)
    std::vector<std::string> lines; // for the text area, in order
};

// Builds the bundle of *input.model and writes it (and the .material when asked); never throws.
SaveResult runSaveJob(const SaveInput& input, JobProgress& progress);

} // namespace app
