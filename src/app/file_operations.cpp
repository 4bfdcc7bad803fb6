// Open, clear and save: the flows behind the main panel's buttons, drops and the command line.
#include "app/file_operations.h"

#include "app/diagnostic_lines.h"
#include "app/dialog_texts.h"
#include "app/main_scene.h"
#include "app/model_loading.h"
#include "app/outcome_strip.h"
#include "app/panel_settings.h"
#include "app/replace_question.h"
#include "app/save_naming.h"
#include "app/ui_text.h"
#include "app/view_controls.h"
#include "convert/preview_model.h"
#include "gpb/bundle_builder.h"
#include "gpb/bundle_reader.h"
#include "gpb/bundle_save.h"
#include "gpb/material_file.h"
#include "io/data_files.h"
#include "io/file_set_save.h"
#include "io/path_names.h"
#include "mqo/mqo_file.h"
#include "pipeline/model_formats.h"
#include "view/preview_drawing.h"

#include <malloc.h>

namespace app {

using namespace platform;

void clearAll(App& app, Data& data) {
    // The log keeps everything since the window opened; the listing belongs to the shown bundle.
    data.listing = {};
    data.model.reset(); // a save job that shares it keeps it until the job ends
    data.previews.clear();
    data.coarse.clear();
    data.modelBox = {};
    // The kept pictures hold the model's GL buffers; the next frame records new ones.
    forgetStillPicture(app.still);
    clearViewer(data);
    // The model's blocks go back to the system, so memory returns to what it was before it.
    malloc_trim(0);
    setEnabled(*data.guis[kMainPanel], "bt_make", false);
}

OpenInput openInputFor(App& app, Data& data, const std::string& path) {
    OpenInput input;
    input.path = path;
    input.settings = readModelSettings(data);
    input.loadTexture =
        app.loadTexture ? app.loadTexture : convert::TextureLoader(convert::loadTexturePathOnly);
    return input;
}

void applyOpenResult(App& app, Data& data, const std::string& path, OpenResult& result, bool reconversion) {
    const char* failure = result.failure == pipeline::OpenFailure::cannotOpen  ? kMsgOpenFailed
                          : result.failure == pipeline::OpenFailure::notAModel ? kMsgLoadFailed
                          : !result.converted()                                ? kMsgFailed
                                                                               : nullptr;
    if (failure) {
        // The model on show stays: a file that cannot be read is no reason to lose it. After a
        // settings change the panels go back to what that model was converted with.
        if (reconversion) showModelSettings(data, data.shownSettings);
        postMessage(app, data, failure, io::fileNameOf(path), result.reason);
        return;
    }
    clearAll(app, data);
    result.preview.model = 0;
    data.model = std::make_shared<const convert::ConvertedModel>(std::move(result.model));
    data.previews.push_back(std::move(result.preview));
    data.coarse.push_back(std::move(result.coarse));
    data.shownSettings = result.settings;
    if (!reconversion) data.lastOpenFolder = folderOf(path);
    postMessage(app, data, result.diagnostics.hasWarnings() ? kMsgShownWithWarnings : kMsgShown,
                io::fileNameOf(path));
    for (const std::string& line : diagnosticLines(io::fileNameOf(path), result.diagnostics, *app.texts))
        printLine(app.platform, line);
    // A new model is framed when the view would not show it; a re-converted one keeps the view.
    modelChanged(app, data, !reconversion, &result.box);
    mqo::MqoDocument lights;
    lights.scene = result.scene;
    view::applyDocumentLights(lights, app.renderer);
    setEnabled(*data.guis[kMainPanel], "bt_make", true);
}

void openFile(App& app, Data& data, const std::string& path) {
    if (pipeline::isBundlePath(path)) {
        openBundleFile(app, data, path);
        return;
    }
    JobProgress progress;
    OpenResult result = runOpenJob(openInputFor(app, data, path), progress);
    applyOpenResult(app, data, path, result);
}

void openBundleFile(App& app, Data& data, const std::string& path) {
    JobProgress progress;
    BundleOpenResult result = runBundleOpenJob(bundleOpenInputFor(app, path), progress);
    applyBundleOpenResult(app, data, path, result);
}

BundleOpenInput bundleOpenInputFor(App& app, const std::string& path) {
    return {path, app.loadTexture};
}

void applyBundleOpenResult(App& app, Data& data, const std::string& path, BundleOpenResult& result) {
    // A bundle that cannot be read leaves the shown model.
    if (!result.scene) {
        // What could be listed before the reading stopped is still worth seeing.
        if (!result.lines.empty()) showListing(app, data, io::fileNameOf(path), std::move(result.lines));
        postMessage(app, data, kMsgOpenFailed, io::fileNameOf(path), result.reason);
        return;
    }
    clearAll(app, data);
    showListing(app, data, io::fileNameOf(path), std::move(result.lines));
    showBundle(app, data, std::move(result.scene)); // the bundle is also drawn, with its outline
    // A bundle of which nothing could be read failed to load; one that stopped early shows what
    // it has, with a warning.
    const BundleScene& shown = *data.viewer.scene;
    const char* outcome = shown.load.ok && shown.textureProblems.empty() ? kMsgShown
                          : shown.bundle.nodes.empty() && shown.bundle.meshes.empty() && !shown.load.ok
                              ? kMsgLoadFailed
                              : kMsgShownWithWarnings;
    postMessage(app, data, outcome, io::fileNameOf(path), shown.load.ok ? std::string() : shown.load.error);
}

std::optional<SaveInput> saveInputFor(App& app, Data& data, bool* cancelled) {
    if (cancelled) *cancelled = false;
    if (!data.model || !app.dialogs.saveFile) return std::nullopt;
    if (std::string problem = gpb::bundleSizeProblem(*data.model); !problem.empty()) {
        printLine(app.platform, translateReason(*app.texts, problem));
        return std::nullopt;
    }
    std::optional<std::string> path =
        app.dialogs.saveFile(saveDialogTitle(*app.texts), bundleSaveFilters(*app.texts),
                             bundleSaveSuggestion(data.model->sourcePath, data.lastSaveFolder));
    forgetReleasedKeys(app.platform.input);
    if (!path) {
        if (cancelled) *cancelled = true;
        return std::nullopt;
    }
    *path = withBundleExtension(*path);
    data.lastSaveFolder = folderOf(*path);
    SaveInput input;
    input.model = data.model;
    input.modelSettings = data.shownSettings;
    input.output = readOutputSettings(data, io::dataFilePath(app.executableDir, gpb::kLitTemplateName));
    input.bundlePath = *path;
    input.texts = app.texts;
    if (std::string refused = refusedOutputs(input); !refused.empty()) {
        printLine(app.platform, translateReason(*app.texts, refused));
        return std::nullopt;
    }
    const bool replace = confirmReplacing(app.dialogs, *app.texts, input);
    forgetReleasedKeys(app.platform.input);
    if (!replace) {
        if (cancelled) *cancelled = true;
        return std::nullopt;
    }
    return input;
}

bool applySaveResult(App& app, const SaveResult& result, const std::string& bundlePath) {
    for (const std::string& line :
         diagnosticLines(io::fileNameOf(bundlePath), result.diagnostics, *app.texts))
        printLine(app.platform, line);
    for (const std::string& line : result.lines) printLine(app.platform, line);
    return result.ok;
}

bool reportSaveResult(App& app, Data& data, const SaveResult& result, const std::string& bundlePath) {
    const char* text = result.ok ? (result.warned() ? kMsgWrittenWithWarnings : kMsgWritten) : kMsgFailed;
    // A failure's reason is its last line.
    postMessage(app, data, text, io::fileNameOf(bundlePath),
                result.ok || result.lines.empty() ? std::string() : result.lines.back());
    return applySaveResult(app, result, bundlePath);
}

} // namespace app
