/*
 * Runs opens, conversions and saves either within the frame or on a worker thread, chosen by size.
 * A request function copies its input into a thread, and begin records the job and disables the
 * work buttons. updateWork polls the job's finished flag once per frame, joins the thread, applies
 * the result on the calling thread and then starts queued files. An open that leaves a model shown
 * passes through an upload phase, which has no job and ends when the renderer holds the meshes.
 * BackgroundWork::kind is the single busy marker, so each path has to return it to none through
 * finish.
 */
#include "app/background_work.h"

#include "app/file_operations.h"
#include "app/main_scene.h"
#include "app/panel_settings.h"
#include "app/ui_text.h"
#include "io/path_names.h"
#include "pipeline/model_formats.h"
#include "platform/progress_bar.h"

#include <SDL2/SDL_keycode.h>

#include <sys/stat.h>

#include <algorithm>

namespace app {

using namespace platform;

namespace {

// The buttons that start work (or would pull the model from under a running save).
const char* const kWorkButtons[] = {"bt_open", "bt_clear", "bt_make"};

// A missing path or one that is not a regular file counts as 0 bytes, so it takes the inline route
// and its open runs within the frame.
uint64_t fileSize(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? uint64_t(st.st_size) : 0;
}

// Counts vertex and index data only, with 4 bytes per index; textures do not weigh in the choice
// between an inline and a threaded save.
uint64_t modelBytes(const convert::ConvertedModel& model) {
    uint64_t bytes = 0;
    for (const convert::ConvertedPart& part : model.parts)
        bytes += part.mesh.vertices.size() * sizeof(convert::PartVertex) + part.mesh.indices.size() * 4;
    return bytes;
}

// The thread holds its own share of the slot, so the slot outlives a caller that lets go early.
// The release store comes after run has written its results; whoever reads finished as true with
// acquire order sees them complete. Nothing may be written to the slot by the thread after that
// store.
template <class Run> std::shared_ptr<JobSlot> startThread(Run run) {
    auto slot = std::make_shared<JobSlot>();
    slot->thread = std::thread([slot, run]() mutable {
        run(*slot);
        slot->finished.store(true, std::memory_order_release);
    });
    return slot;
}

// Joins only threads that have set their flag, so the frame does not wait for a cancelled job that
// is still working.
void joinFinished(std::vector<std::shared_ptr<JobSlot>>& slots) {
    std::erase_if(slots, [](const std::shared_ptr<JobSlot>& s) {
        if (!s->finished.load(std::memory_order_acquire)) return false;
        if (s->thread.joinable()) s->thread.join();
        return true;
    });
}

void setWorkButtons(Data& data, bool enabled) {
    Panel& main = *data.guis[kMainPanel];
    for (const char* name : kWorkButtons) setEnabled(main, name, enabled);
    // Saving needs a model, so this button stays off when none is shown, even with no work
    // running.
    if (enabled) setEnabled(main, "bt_make", data.model != nullptr);
}

// The job is already running when it arrives here. The caller must have checked that nothing else
// is busy, because w.job is overwritten.
void begin(App& app, Data& data, BackgroundWork::Kind kind, const std::string& path,
           std::shared_ptr<JobSlot> job) {
    BackgroundWork& w = data.work;
    w.kind = kind;
    w.path = path;
    w.job = std::move(job);
    w.startMicros = nowMicros();
    if (!w.panel) {
        w.panel = createPanel(app.platform, tr(*app.texts, kWorkPanelTitle));
        addText(*w.panel, "tx_stage", "", true);
        addButton(*w.panel, "bt_cancel", tr(*app.texts, kCancelCaption), true);
    }
    setWorkButtons(data, false);
}

// Drops only this reference to the job. A caller that still needs the slot or the kind must take
// them out first, as updateWork and cancelWork do.
void finish(Data& data) {
    BackgroundWork& w = data.work;
    w.kind = BackgroundWork::Kind::none;
    w.job.reset();
    if (w.panel) showPanel(*w.panel, false);
    setWorkButtons(data, true);
}

// Meshes of the shown model, and how many of them are on the GPU already.
std::pair<uint32_t, uint32_t> uploadCounts(const App& app, const Data& data) {
    uint32_t total = 0, done = 0;
    for (const convert::ConvertedModel& model : shownModels(data)) {
        for (const convert::MeshHandle& mesh : model.meshes) {
            // Meshes with nothing to draw are left out of both counts, so they cannot hold up the
            // end of the upload.
            if (!mesh || mesh->vertices.empty() || mesh->indices.empty()) continue;
            ++total;
            done += app.renderer.meshUploaded(*mesh);
        }
    }
    return {done, total};
}

// The kinds whose result can simply be dropped, which decides how cancelWork treats them and
// whether the cancel button is enabled.
bool opening(BackgroundWork::Kind kind) {
    using Kind = BackgroundWork::Kind;
    return kind == Kind::open || kind == Kind::reconvert || kind == Kind::bundle;
}

// A small file is finished on return and kind is still none, so the queue loop in updateWork can
// go straight on to the next one.
void startOpen(App& app, Data& data, const std::string& path) {
    const bool small = fileSize(path) < data.work.inlineBelowBytes;
    if (pipeline::isBundlePath(path)) {
        if (small) {
            openBundleFile(app, data, path);
            return;
        }
        BundleOpenInput input = bundleOpenInputFor(app, path);
        begin(app, data, BackgroundWork::Kind::bundle, path,
              startThread([input](JobSlot& slot) { slot.bundle = runBundleOpenJob(input, slot.progress); }));
        return;
    }
    if (small) {
        openFile(app, data, path);
        return;
    }
    OpenInput input = openInputFor(app, data, path);
    begin(app, data, BackgroundWork::Kind::open, path,
          startThread([input](JobSlot& slot) { slot.open = runOpenJob(input, slot.progress); }));
}

} // namespace

// Destroying a joinable std::thread ends the program, so the running job joins the retired ones
// and each is told to stop and then waited for.
BackgroundWork::~BackgroundWork() {
    if (job) retired.push_back(job);
    for (auto& slot : retired) {
        slot->progress.cancel = true;
        if (slot->thread.joinable()) slot->thread.join();
    }
}

bool workBusy(const Data& data) {
    return data.work.kind != BackgroundWork::Kind::none;
}

void requestOpen(App& app, Data& data, const std::string& path) {
    if (workBusy(data)) {
        data.work.queued.push_back(path);
        return;
    }
    startOpen(app, data, path);
}

void requestReconversion(App& app, Data& data) {
    if (!data.model || workBusy(data)) return;
    // A copy, so the path stays valid if applying the result replaces data.model.
    const std::string path = data.model->sourcePath;
    OpenInput input = openInputFor(app, data, path);
    if (fileSize(path) < data.work.inlineBelowBytes) {
        JobProgress progress;
        OpenResult result = runOpenJob(input, progress);
        applyOpenResult(app, data, path, result, true);
        return;
    }
    begin(app, data, BackgroundWork::Kind::reconvert, path,
          startThread([input](JobSlot& slot) { slot.open = runOpenJob(input, slot.progress); }));
}

void requestSave(App& app, Data& data) {
    if (workBusy(data)) return;
    bool cancelled = false;
    std::optional<SaveInput> input = saveInputFor(app, data, &cancelled);
    if (!input) {
        if (!cancelled) postMessage(app, data, kMsgFailed); // a cancelled dialog is no failure
        return;
    }
    if (modelBytes(*input->model) < data.work.inlineBelowBytes) {
        JobProgress progress;
        const SaveResult saved = runSaveJob(*input, progress);
        reportSaveResult(app, data, saved, input->bundlePath);
        return;
    }
    SaveInput job = *input;
    begin(app, data, BackgroundWork::Kind::save, input->bundlePath,
          startThread([job](JobSlot& slot) { slot.save = runSaveJob(job, slot.progress); }));
}

// An open is let go at once: its slot moves to retired for a later join, and the files waiting
// behind it are dropped too. A save only gets the flag and stays busy until updateWork sees it
// end. An upload has no job, so neither branch applies.
void cancelWork(App& app, Data& data) {
    BackgroundWork& w = data.work;
    if (opening(w.kind) && w.job) {
        // The thread ends on its own soon; its result is dropped. The panels go back to what the
        // shown model was converted with, or the next frame would start the reconversion again.
        if (w.kind == BackgroundWork::Kind::reconvert) showModelSettings(data, data.shownSettings);
        w.job->progress.cancel = true;
        w.retired.push_back(w.job);
        w.queued.clear();
        finish(data);
        (void)app;
    } else if (w.kind == BackgroundWork::Kind::save && w.job) {
        w.job->progress.cancel = true; // the save reports when it has ended
    }
}

void updateWork(App& app, Data& data) {
    BackgroundWork& w = data.work;
    joinFinished(w.retired);
    Panel* panel = w.panel.get();
    if (workBusy(data) &&
        (keyDown(app.platform.input, SDLK_ESCAPE) || (panel && buttonPushed(*panel, "bt_cancel"))))
        cancelWork(app, data);

    if (w.job && w.job->finished.load(std::memory_order_acquire)) {
        // Setting the flag is the thread's last step, so this join hardly waits.
        w.job->thread.join();
        std::shared_ptr<JobSlot> job = std::move(w.job);
        const std::string path = w.path;
        if (w.kind == BackgroundWork::Kind::bundle) {
            finish(data);
            applyBundleOpenResult(app, data, path, job->bundle);
        } else if (w.kind == BackgroundWork::Kind::open || w.kind == BackgroundWork::Kind::reconvert) {
            // Read before finish, which sets the kind back to none.
            const bool reconversion = w.kind == BackgroundWork::Kind::reconvert;
            finish(data);
            if (!job->open.cancelled) {
                applyOpenResult(app, data, path, job->open, reconversion);
                // Busy again without a job, so the buttons go back off. If the shown meshes are
                // all on the GPU already, the check below ends this phase in the same call.
                if (data.model) {
                    // The meshes go up over the next frames (see the renderer's upload budget).
                    w.kind = BackgroundWork::Kind::upload;
                    w.uploadTotal = uploadCounts(app, data).second;
                    setWorkButtons(data, false);
                }
            }
        } else if (w.kind == BackgroundWork::Kind::save) {
            finish(data);
            reportSaveResult(app, data, job->save, path);
        }
    }

    if (w.kind == BackgroundWork::Kind::upload) {
        auto [done, total] = uploadCounts(app, data);
        if (done >= total) finish(data);
    }

    // Small files are opened one after another in this frame; the first large one makes the work
    // busy and ends the loop.
    while (!workBusy(data) && !w.queued.empty()) {
        std::string next = std::move(w.queued.front());
        w.queued.pop_front();
        startOpen(app, data, next);
    }
}

void drawWork(App& app, Data& data) {
    BackgroundWork& w = data.work;
    if (!workBusy(data)) return;
    Platform& p = app.platform;
    JobStage stage = JobStage::uploading;
    uint32_t done = 0, total = 0;
    if (w.kind == BackgroundWork::Kind::upload) {
        std::tie(done, total) = uploadCounts(app, data);
    } else if (w.job) {
        stage = JobStage(w.job->progress.stage.load());
        done = w.job->progress.done;
        total = w.job->progress.total;
    }
    // Indexed by JobStage, so the order must follow its enumerators.
    static const char* const kStageTexts[] = {kStageReading, kStageConverting, kStageUploading,
                                              kStageWriting};
    std::string text = tr(*app.texts, kStageTexts[int(stage)]) + "  " + io::fileNameOf(w.path);
    if (total > 0) text += "  " + std::to_string(done) + " / " + std::to_string(total);

    const float W = float(clientWidth(p)), H = float(clientHeight(p));
    // Cut to whole pixels: a window 801 wide gives a bar at 160 that is 480 wide.
    const Rect bar{float(int(W * 0.2f)), float(int(H * 0.5f)), float(int(W * 0.6f)), 18.0f};
    const double seconds = double(nowMicros() - w.startMicros) * 1e-6;
    // With 3 of 12 done the fraction is 0.25; an unknown total passes -1 instead, which also
    // avoids dividing by zero.
    drawProgressBar(p, bar, total > 0 ? float(done) / float(total) : -1.0f, seconds);
    if (w.panel) {
        setText(*w.panel, "tx_stage", text);
        // The button is off during a save, but Esc still reaches cancelWork and asks the save to
        // stop.
        setEnabled(*w.panel, "bt_cancel", opening(w.kind));
        showPanel(*w.panel, true);
        const Rect r = panelRect(p, *w.panel);
        movePanel(*w.panel, float(int((W - r.w) / 2)), bar.y + bar.h + 8.0f);
    }
}

} // namespace app
