// Opening, converting again and saving off the frame loop. One job at a time runs on a worker
// thread while the frames go on: the view controls keep working, a progress bar names the stage,
// Esc or the cancel button stops an open (the previous model stays) and files dropped meanwhile
// wait their turn. A job owns what it reads (its input, a save's shared model), so nothing the
// window does meanwhile can change it. The result is applied on the main thread, the same way the
// synchronous open and save apply it.
#pragma once

#include "app/file_jobs.h"
#include "platform/gui.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace app {

struct App;
struct Data;

// One job's thread and what it shares with the frame loop.
struct JobSlot {
    JobProgress progress;
    std::atomic<bool> finished{false};
    OpenResult open;
    BundleOpenResult bundle;
    SaveResult save;
    std::thread thread;
};

struct BackgroundWork {
    // open: a document; reconvert: the shown one with new settings; bundle: a .gpb.
    enum class Kind { none, open, reconvert, bundle, save, upload };
    Kind kind = Kind::none;
    std::shared_ptr<JobSlot> job;                  // the running job
    std::vector<std::shared_ptr<JobSlot>> retired; // cancelled opens still ending
    std::deque<std::string> queued;                // dropped files waiting their turn
    std::string path;                              // the file being opened or saved
    uint64_t startMicros = 0;
    uint32_t uploadTotal = 0;    // meshes of the model being uploaded
    platform::PanelHandle panel; // stage text and cancel button, made on first use
    // Files and models smaller than this are opened and saved within the frame, as small work
    // takes less than a frame anyway.
    uint64_t inlineBelowBytes = uint64_t(4) << 20;

    BackgroundWork() = default;
    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;
    ~BackgroundWork(); // cancels and waits for every thread
};

// True while a job runs or a new model is still going up to the GPU.
bool workBusy(const Data& data);

// Opens path in the background (at once when it is small); while a job runs it is queued.
void requestOpen(App& app, Data& data, const std::string& path);
// Converts the shown model's file again with the panels' settings, in the background when it is
// large; the view stays (applyOpenResult). Does nothing without a model or while work runs.
// Cancelling it puts the panels back to the settings of the model shown.
void requestReconversion(App& app, Data& data);
// Asks for the bundle path and saves in the background (at once when the model is small).
// Ignored while a job runs.
void requestSave(App& app, Data& data);
// Stops the running open or reconversion; the model shown before it stays. A save stops before it writes if
// it has not started writing yet.
void cancelWork(App& app, Data& data);

// Once per frame before anything reads the model: applies a finished job, follows the upload,
// starts the next queued file, handles Esc and the cancel button, and disables the buttons that
// start work while any runs.
void updateWork(App& app, Data& data);
// The progress bar and stage text, when work runs.
void drawWork(App& app, Data& data);

} // namespace app
