// Open, clear and save: the flows behind the main panel's buttons, drops and the command line.
#include "app/main_scene.h"
#include "app/preview_drawing.h"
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
    clearViewer(data);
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
    clearAll(app, data);

    mqo::MqoDocument document;
    mqo::LoadResult load = mqo::loadMqoFile(path, document);
    if (load.status == mqo::LoadStatus::cannotOpen) {
        postMessage(app, data, kMsgOpenFailed);
        printLine(app.platform, fileNameOf(path) + ": " + load.reason);
        return;
    }
    if (load.status == mqo::LoadStatus::badHeader) {
        postMessage(app, data, kMsgLoadFailed);
        printLine(app.platform, fileNameOf(path) + ": " + load.reason);
        return;
    }
    io::Diagnostics diagnostics = std::move(load.diagnostics);

    const Panel& input = *data.guis[kInputPanel];
    convert::ConvertOptions options;
    if (itemChecked(input, "cb_dblface")) options.push_back("addFaceForDouble");
    if (!itemChecked(input, "cb_mirror")) options.push_back("nomirror");
    int cutting = selectedIndex(input, "rb_cutting");
    options.push_back("cut" + std::string(cutting < 10 ? "0" : "") + std::to_string(cutting));

    static const double kScales[] = {10.0, 1.0, 0.1};
    int deci = selectedIndex(*data.guis[kMainPanel], "rb_deci");
    double scale = deci >= 0 && deci < 3 ? kScales[deci] : 1.0;

    convert::ConvertedModel model;
    convert::TextureLoader loader =
        app.loadTexture ? app.loadTexture : convert::TextureLoader(convert::loadTexturePathOnly);
    if (!convert::convertDocument(model, scale, document, options, loader, &diagnostics)) {
        postMessage(app, data, kMsgFailed);
        return;
    }
    convert::PreviewModel preview;
    convert::buildPreviewModel(model, preview);
    preview.model = int32_t(data.models.size());
    data.models.push_back(std::move(model));
    data.previews.push_back(std::move(preview));
    for (const io::DiagnosticGroup& group : io::groupByKind(diagnostics))
        printLine(app.platform, fileNameOf(path) + ": " + io::describeGroup(group));
    postMessage(app, data, kMsgShown);
    modelChanged(app, data, true);
    applyDocumentLights(document, app.renderer);
    setEnabled(*data.guis[kMainPanel], "bt_make", true);
}

void openBundleFile(App& app, Data& data, const std::string& path) {
    clearAll(app, data);
    std::string reason;
    if (!gpb::readBundleFile(path, printer(app), reason)) {
        postMessage(app, data, kMsgOpenFailed);
        printLine(app.platform, fileNameOf(path) + ": " + reason);
        return;
    }
    showBundle(app, data, path); // the listing stays; the bundle is also drawn, with its outline
}

bool saveBundle(App& app, Data& data) {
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
    std::optional<std::string> path = app.dialogs.saveFile(kSaveDialogTitle, bundleSaveFilters());
    if (!path) return false;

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
