// Open, clear and save: the flows behind the main panel's buttons, drops and the command line.
#include "app/main_scene.h"
#include "app/model_loading.h"
#include "app/preview_drawing.h"
#include "app/save_naming.h"
#include "app/ui_text.h"
#include "app/view_controls.h"
#include "convert/preview_model.h"
#include "gpb/bundle_builder.h"
#include "gpb/bundle_reader.h"
#include "gpb/bundle_save.h"
#include "io/data_files.h"
#include "mqo/mqo_file.h"

namespace app {

using namespace platform;

std::string fileExtension(const std::string& path) {
    size_t dot = path.rfind('.');
    size_t sep = path.find_last_of("/\\");
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return "";
    std::string ext = path.substr(dot + 1);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return ext;
}

// The file name a reason line starts with: the last part of the path, so that the reason fits on
// screen beside the panels.
static std::string fileNameOf(const std::string& path) {
    size_t sep = path.find_last_of("/\\");
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

void clearAll(App& app, Data& data) {
    clearPrint(app.platform);
    data.models.clear();
    data.previews.clear();
    data.modelBox = {};
    setEnabled(*data.guis[kMainPanel], "bt_make", false);
}

static gpb::PrintLine printer(App& app) {
    Platform* p = &app.platform;
    return [p](std::string_view line) { printLine(*p, std::string(line)); };
}

void openFile(App& app, Data& data, const std::string& path) {
    if (fileExtension(path) == "gpb") {
        openBundleFile(app, data, path);
        return;
    }
    const InputSettings settings = readInputSettings(data);
    LoadedModel loaded = loadModel(path, settings, app.loadTexture);
    if (!loaded.ok) {
        // The model on show stays: a file that cannot be read is no reason to lose it.
        clearPrint(app.platform);
        postMessage(app, data, loaded.message);
        if (!loaded.reason.empty()) printLine(app.platform, fileNameOf(path) + ": " + loaded.reason);
        return;
    }
    clearAll(app, data);
    for (const io::DiagnosticGroup& group : io::groupByKind(loaded.diagnostics))
        printLine(app.platform, fileNameOf(path) + ": " + io::describeGroup(group));
    showLoadedModel(app, data, std::move(loaded), settings);
    data.lastOpenFolder = folderOf(path);
    postMessage(app, data, kMsgShown);
    modelChanged(app, data, true);
}

void openBundleFile(App& app, Data& data, const std::string& path) {
    // The listing is collected first: a bundle that cannot be read leaves the shown model.
    std::vector<std::string> lines;
    std::string reason;
    const bool ok = gpb::readBundleFile(
        path, [&lines](std::string_view line) { lines.emplace_back(line); }, reason);
    if (ok)
        clearAll(app, data);
    else
        clearPrint(app.platform);
    for (const std::string& line : lines) printLine(app.platform, line);
    if (!ok) {
        postMessage(app, data, kMsgOpenFailed);
        printLine(app.platform, fileNameOf(path) + ": " + reason);
    }
}

bool saveBundle(App& app, Data& data, bool* cancelled) {
    if (cancelled) *cancelled = false;
    if (data.models.empty()) return false;
    const Panel& output = *data.guis[kOutputPanel];
    convert::ConvertOptions options;
    if (itemChecked(output, "cb_anim")) options.push_back("useanim");

    if (std::string problem = gpb::bundleSizeProblem(data.models.front()); !problem.empty()) {
        printLine(app.platform, problem);
        return false;
    }
    gpb::GpbBundle bundle;
    if (!gpb::buildBundle(data.models.front(), bundle, options, printer(app))) return false;
    const bool withMaterial = itemChecked(output, "cb_material");

    if (!app.dialogs.saveFile) return false;
    std::optional<std::string> path =
        app.dialogs.saveFile(kSaveDialogTitle, bundleSaveFilters(),
                             bundleSaveSuggestion(data.models.front().sourcePath, data.lastSaveFolder));
    if (!path) {
        if (cancelled) *cancelled = true;
        return false;
    }
    *path = withBundleExtension(*path);
    data.lastSaveFolder = folderOf(*path);

    // The bundle and its .material are saved as a pair: on any failure neither file changes.
    gpb::BundleSaveRequest request;
    request.bundlePath = *path;
    request.withMaterial = withMaterial;
    request.templatePath = io::dataFilePath(app.executableDir, "template.material");
    io::SaveSetResult saved = gpb::saveBundleFiles(bundle, request, printer(app));
    if (!saved.ok) printLine(app.platform, fileNameOf(saved.path) + ": " + saved.reason);
    return saved.ok;
}

} // namespace app
